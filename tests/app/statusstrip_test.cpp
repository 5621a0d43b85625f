// The status strip as a user meets it: every state of a connection, in each language, driven
// through the assembled client, shows every label's text whole at the window's own size.
// And every control draws in the program's one typeface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "core/langtext.h"
#include "helperclient/helperlink.h"
#include "linefixture.h"
#include "platform/notices.h"
#include "platform/sim/simras.h"
#include "ui/elidelabel.h"

namespace zenrun::testing {
namespace {

// The demo's longest line names: type 1 dials with the account, type 2 asks the back-end's
// IP check first.
QString striplines() {
    return QStringLiteral("[华东]\n") +
           lineentry(QStringLiteral("Shanghai Telecom 1"), QStringLiteral("10.1.0.1"),
                     QStringLiteral("98%,1,1")) +
           lineentry(QStringLiteral("Guangzhou Telecom"), QStringLiteral("10.1.0.2"),
                     QStringLiteral("95%,1,2"));
}

struct StatusStrip : ClientFixture, ::testing::WithParamInterface<int> {
    void SetUp() override {
        lineList = striplines();
        username = QStringLiteral("demo");
        state.ui.language = languageFromIndex(GetParam());
        start();
        state.options.minimizeToTray = false;  // the window stays out of the tray
        // What the login writes, with the demo back-end's account text and a long address.
        const int l = GetParam();
        form().userLabel->setText(langtext(languageFromIndex(l), QStringLiteral("UserName："),
                                           QStringLiteral("用户名：")) +
                                  QStringLiteral("demo  ") +
                                  (l == 2   ? QStringLiteral("Expires: 2027-12-31")
                                   : l == 3 ? QStringLiteral("到期時間：2027-12-31")
                                            : QStringLiteral("到期时间：2027-12-31")));
        form().localIpLabel->setText(langtext(languageFromIndex(l), QStringLiteral("Local IP："),
                                              QStringLiteral("本地IP为：")) +
                                     QStringLiteral("255.255.255.255"));
        form().statusLabel->setText(langtext(languageFromIndex(l), QStringLiteral("Disconnected"),
                                             QStringLiteral("未连接")));
    }

    void pick(const QString& line) {
        form().lineCombo->setCurrentIndex(form().lineCombo->findText(line));
        ASSERT_EQ(form().lineCombo->currentText(), line);
    }

    // Every label of the strip shows its whole text, as tall as a line of it.
    void expectWhole(const QString& state) {
        QApplication::processEvents();  // the strip lays out the new texts
        const ElideLabel* labels[] = {form().statusLabel,  form().protocolLabel,
                                      form().trafficLabel, form().lineLabel,
                                      form().userLabel,    form().localIpLabel};
        for (const ElideLabel* l : labels) {
            const std::string what = state.toStdString() + ": " + l->objectName().toStdString();
            EXPECT_FALSE(l->isElided())
                << what << " shows \"" << l->shownText().toStdString() << "\" of \""
                << l->text().toStdString() << "\" in " << l->width() << " px";
            EXPECT_GE(l->height(), l->fontMetrics().height()) << what;
            EXPECT_TRUE(form().statusStrip->contentsRect().contains(l->geometry())) << what;
            EXPECT_TRUE(l->isVisible()) << what;
        }
        states << state;
    }

    QStringList states;
};

TEST_P(StatusStrip, EveryStateShowsEveryTextWhole) {
    MainWindow& f = form();
    pick(QStringLiteral("Shanghai Telecom 1"));
    expectWhole(QStringLiteral("idle"));
    f.l2tpRadio->click();
    expectWhole(QStringLiteral("L2TP chosen"));
    f.pptpRadio->click();

    f.connectButton->click();
    expectWhole(QStringLiteral("connecting"));
    sim.clock.advance(3000);
    ASSERT_TRUE(state.link.connected) << f.statusLabel->text().toStdString();
    // Four billion bytes each way, a hundred hours online.
    sim.ras.setTraffic(state.link.handle, 4294967295u, 4294967295u);
    state.link.connectTime = state.link.connectTime.addSecs(-(100 * 3600 + 61));
    sim.clock.advance(4000);
    EXPECT_TRUE(f.trafficLabel->text().contains(QStringLiteral("4294967KB/4294967KB")))
        << f.trafficLabel->text().toStdString();
    expectWhole(QStringLiteral("connected"));

    sim.ras.dropLink(state.link.handle);
    sim.clock.advance(1);
    ASSERT_FALSE(state.link.connected);
    expectWhole(QStringLiteral("dropped"));

    // Refused dials, with the traffic of the dropped link still shown beside them.
    for (RasReason reason :
         {RasReason::NoKernelPpp, RasReason::NeedsRoot, RasReason::PppdMissing,
          RasReason::PptpMissing, RasReason::Xl2tpdMissing, RasReason::RefusedValue,
          RasReason::EntryUnwritable, RasReason::EntryMissing, RasReason::ProgramFailed}) {
        sim.ras.failNextConnect(633, QString(), reason);
        f.connectButton->click();
        expectWhole(QStringLiteral("refused, reason %1").arg(static_cast<int>(reason)));
    }

    // The root helper missing, and polkit's no, as the platform tells them.
    HelperLink helper(QDBusConnection(QStringLiteral("zenrun-no-bus")), sim.platform.notices);
    sim.platform.notices->show(helper.unreachableText());
    expectWhole(QStringLiteral("helper unreachable"));
    sim.platform.notices->show(helper.notAuthorizedText());
    expectWhole(QStringLiteral("not authorised"));
    sim.platform.notices->show(helper.notAnsweringText());
    expectWhole(QStringLiteral("helper not answering"));
    // The DNS news with the settings' longest pair of servers.
    sim.platform.notices->news(
        sim.platform.notices
            ->text(QStringLiteral("The Zenrun service put back the DNS servers of %1: %2"),
                   QStringLiteral("Zenrun 服务已恢复 %1 的 DNS 服务器：%2"))
            .arg(QStringLiteral("ppp0"), QStringLiteral("114.114.114.119, 114.114.115.119")));
    expectWhole(QStringLiteral("dns put back"));

    // Every entry of the dial error table.
    for (std::uint16_t code : {930, 691, 619, 756, 650}) {
        sim.ras.setScript(SimRas::failsWith(code));
        f.connectButton->click();
        sim.clock.advance(2000);
        EXPECT_TRUE(f.statusLabel->text().contains(QString::number(code)));
        expectWhole(QStringLiteral("dial error %1").arg(code));
    }
    sim.ras.setScript(SimRas::staysDialling());
    f.connectButton->click();
    sim.clock.advance(13000);
    expectWhole(QStringLiteral("no link after 13 s"));

    sim.ras.setScript(SimRas::connectsAfter());
    f.connectButton->click();
    sim.clock.advance(3000);
    ASSERT_TRUE(state.link.connected);
    f.disconnectButton->click();
    expectWhole(QStringLiteral("disconnected"));

    // The back-end's IP check does not answer.
    pick(QStringLiteral("Guangzhou Telecom"));
    f.connectButton->click();
    EXPECT_FALSE(state.link.connected);
    expectWhole(QStringLiteral("IP check unanswered"));

    // The first L2TP dial of this computer: the strip while the dial-up service restarts.
    pick(QStringLiteral("Shanghai Telecom 1"));
    f.l2tpRadio->click();
    sim.services.addProcess(41, QStringLiteral("xl2tpd"), sim.services.dialUpHost().marker);
    auto during = sim.clock.createTimer(3000);
    during->setHandler([&] {
        during->setEnabled(false);
        expectWhole(QStringLiteral("L2TP setting up"));
    });
    during->setEnabled(true);
    f.connectButton->click();
    EXPECT_TRUE(states.contains(QStringLiteral("L2TP setting up")));
}

INSTANTIATE_TEST_SUITE_P(Languages, StatusStrip, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 2   ? std::string("English")
                                    : info.param == 3 ? std::string("Traditional")
                                                      : std::string("Simplified");
                         });

TEST_F(ClientFixture, EveryControlDrawsInTheOneTypeface) {
    start();
    const QString face = QFontInfo(QApplication::font()).family();
    const QWidget* controls[] = {form().lineTable, form().connectButton,  form().statusLabel,
                                 form().lineCombo, form().lineGroup,      form().lineSearchEdit,
                                 form().menuBar(), form().encryptionCheck};
    for (const QWidget* w : controls)
        EXPECT_EQ(QFontInfo(w->font()).family(), face) << w->objectName().toStdString();
    EXPECT_EQ(QFontInfo(form().lineTable->viewport()->font()).family(), face);
}

}  // namespace
}  // namespace zenrun::testing
