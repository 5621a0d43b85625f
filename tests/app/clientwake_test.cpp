// Sleep and network changes in the assembled client on the simulated platform: a link that
// died meanwhile is ended (and redialled) at once, worded as the link watch words a drop; a
// live link, a dial under way and an idle client are left as they are; delays measured
// before the change are greyed until measured again.
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "linefixture.h"
#include "lines/lineorder.h"

namespace zenrun::testing {
namespace {

struct ClientWake : ClientFixture {
    void SetUp() override { start(); }
    void TearDown() override { sim.icmp.releaseAll(); }
    QString status() { return form().statusLabel->text(); }
    void connectUp() {
        form().connectButton->click();
        sim.clock.advance(3000);
        ASSERT_TRUE(state.link.connected) << status().toStdString();
        sim.clock.advance(1000);  // the post-connect balloon has been shown
    }
    // The link dies without the dial-up service telling anyone (pppd still waits for its
    // echo replies).
    void dieSilently() {
        sim.ras.onLinkEnded = nullptr;
        sim.ras.dropLink(state.link.handle);
    }
    void fire(SystemChange change) {
        change == SystemChange::Resumed ? sim.systemEvents.resume()
                                        : sim.systemEvents.networkChanged();
    }
    struct Seen {
        QString status, title, text;
        bool operator==(const Seen&) const = default;
    };
    Seen lastDrop() {
        if (sim.dialogs.balloons.empty()) return {status(), {}, {}};
        const auto& b = sim.dialogs.balloons.back();
        return {status(), b.title, b.text};
    }
};

const SystemChange kChanges[] = {SystemChange::Resumed, SystemChange::NetworkChanged};

TEST_F(ClientWake, ADeadLinkIsEndedAtOnceWithTheTextsOfADrop) {
    // How the link watch's own tick words the same death.
    state.options.redialEnabled = false;
    connectUp();
    const auto shown = sim.dialogs.balloons.size();
    dieSilently();
    sim.clock.advance(20000);
    ASSERT_EQ(sim.dialogs.balloons.size(), shown + 1);
    const Seen drop = lastDrop();
    EXPECT_EQ(drop, (Seen{"已断开连接", "断开提示", "已经断开连接"}));
    form().disconnectButton->click();

    for (const bool redial : {false, true}) {
        for (SystemChange change : kChanges) {
            SCOPED_TRACE(std::string(redial ? "redial" : "no redial") +
                         (change == SystemChange::Resumed ? " resume" : " network"));
            state.options.redialEnabled = redial;
            connectUp();
            const int handle = state.link.handle;
            const int redials = state.link.redialCount;
            const auto balloons = sim.dialogs.balloons.size();
            dieSilently();
            fire(change);  // no time passes
            ASSERT_EQ(sim.dialogs.balloons.size(), balloons + 1);
            if (!redial) {
                EXPECT_EQ(lastDrop(), drop);
                EXPECT_FALSE(state.link.connected);
                EXPECT_TRUE(form().connectButton->isEnabled()) << "idle layout";
                EXPECT_EQ(state.link.handle, 0);
                EXPECT_EQ(state.link.redialCount, redials);
            } else {
                // The redial's own "connecting" text follows the drop's at once.
                const auto& b = sim.dialogs.balloons.back();
                EXPECT_EQ((Seen{drop.status, b.title, b.text}), drop);
                EXPECT_EQ(state.link.redialCount, redials + 1);
                EXPECT_NE(state.link.handle, handle);
                EXPECT_TRUE(form().dialStatusTimer->enabled()) << "the redial is dialling";
                sim.clock.advance(3000);
                EXPECT_TRUE(state.link.connected) << status().toStdString();
            }
            form().disconnectButton->click();
        }
    }
}

TEST_F(ClientWake, ALiveLinkADialUnderWayAndAnIdleClientStayAsTheyAre) {
    for (SystemChange change : kChanges) fire(change);
    EXPECT_TRUE(sim.dialogs.balloons.empty());
    EXPECT_FALSE(sim.ras.calls().join(',').contains(QLatin1String("connectEx")));

    form().connectButton->click();
    sim.clock.advance(500);
    const QString dialling = status();
    for (SystemChange change : kChanges) fire(change);
    EXPECT_EQ(status(), dialling);
    EXPECT_TRUE(form().dialStatusTimer->enabled());
    EXPECT_TRUE(form().dialCheckTimer->enabled());
    sim.clock.advance(3500);
    ASSERT_TRUE(state.link.connected);
    const auto shown = sim.dialogs.balloons.size();  // the post-connect notice

    const int handle = state.link.handle;
    sim.ras.clearCalls();
    for (SystemChange change : kChanges) fire(change);
    EXPECT_TRUE(state.link.connected);
    EXPECT_EQ(state.link.handle, handle);
    EXPECT_EQ(status(), QStringLiteral("连接成功"));
    EXPECT_EQ(sim.dialogs.balloons.size(), shown);
    for (const QString& call : sim.ras.calls())
        EXPECT_FALSE(call.startsWith(QLatin1String("hangUp")) ||
                     call.startsWith(QLatin1String("connectEx")))
            << call.toStdString();
    EXPECT_TRUE(form().redialTimer->enabled());
}

// A dial error that arrived just before the change is worded now, and as itself: the
// look at the dial must not replace it with "no such connection".
TEST_F(ClientWake, ADialErrorSeenAtTheChangeKeepsItsOwnText) {
    sim.ras.setScriptFor(QStringLiteral("10.1.0.1"), SimRas::failsWith(691, 1500));
    form().connectButton->click();
    sim.clock.advance(1600);
    sim.systemEvents.resume();
    EXPECT_EQ(status(), QStringLiteral("错误：691 用户名和密码无法验证"));
    EXPECT_TRUE(form().connectButton->isEnabled());
    sim.clock.advance(20000);
    EXPECT_EQ(status(), QStringLiteral("错误：691 用户名和密码无法验证"));
}

TEST_F(ClientWake, DelaysMeasuredBeforeTheChangeAreGreyedUntilMeasuredAgain) {
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 40);
    sim.icmp.setRtt(QStringLiteral("10.1.0.2"), 20);
    sim.icmp.setSilent(QStringLiteral("10.1.0.3"));
    form().batchSpeedTestButton->click();
    ASSERT_TRUE(waitFor([&] {
        return row(QStringLiteral("上海01"))->delay != QLatin1String("NA") &&
               row(QStringLiteral("上海02"))->delay != QLatin1String("NA") &&
               row(QStringLiteral("杭州11"))->delay != QLatin1String("NA");
    }));
    form().batchSpeedTestButton->click();
    const LineNode fresh = row(QStringLiteral("上海01"));
    const int at = model().rowOf(fresh.get());
    auto foreground = [&](const QString& name) {
        return model().data(model().index(model().rowOf(row(name).get()), 0), Qt::ForegroundRole);
    };
    // The band's colour in the middle of a row's top line, as the list paints it.
    auto band = [&](int r) {
        QImage image(200, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette = form().lineTable->palette();
        option.font = form().lineTable->font();
        form().lineTable->itemDelegate()->paint(&painter, option, model().index(r, 3));
        painter.end();
        return image.pixelColor(100, 2);
    };
    form().lineTable->setCurrentIndex({});
    const QColor before = band(at);
    ASSERT_GT(before.hsvSaturation(), 0) << "a measured delay has a coloured band";
    for (const char* name : {"上海01", "上海02", "杭州11"})
        EXPECT_FALSE(foreground(QString::fromUtf8(name)).isValid()) << name;

    sim.systemEvents.networkChanged();
    const QString shown = fresh->delay;
    for (const char* name : {"上海01", "上海02", "杭州11"}) {
        EXPECT_TRUE(row(QString::fromUtf8(name))->stale) << name;
        EXPECT_EQ(foreground(QString::fromUtf8(name)).value<QColor>(), kStaleText) << name;
    }
    EXPECT_EQ(fresh->delay, shown) << "the old value stays readable";
    const QColor greyed = band(at);
    EXPECT_EQ(greyed.hsvSaturation(), 0);
    EXPECT_EQ(greyed.value(), before.value()) << "lightness kept";

    // A new sweep clears each mark as its line answers again.
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 60);
    form().batchSpeedTestButton->click();
    ASSERT_TRUE(waitFor([&] { return !fresh->stale; }));
    form().batchSpeedTestButton->click();
    EXPECT_EQ(fresh->delay, QStringLiteral("54"));
    EXPECT_FALSE(foreground(QStringLiteral("上海01")).isValid());
    EXPECT_GT(band(model().rowOf(fresh.get())).hsvSaturation(), 0);

    // Lines never measured are not marked, and a list shown afresh carries no mark.
    sim.systemEvents.resume();
    choose(form().areaCombo, 1);
    for (const LineNode& n : view().lines()) {
        EXPECT_EQ(n->delay, QStringLiteral("NA"));
        EXPECT_FALSE(n->stale) << n->name.toStdString();
    }
    sim.systemEvents.resume();
    for (const LineNode& n : view().lines()) EXPECT_FALSE(n->stale) << n->name.toStdString();
}

// A probe on its way when the network changed measured the old network: its answer is
// shown, greyed. Every probe sent after the change clears the mark again.
TEST_F(ClientWake, AProbeSentBeforeTheChangeAnswersGreyed) {
    const QString address = QStringLiteral("10.1.0.1");
    sim.icmp.setRtt(address, 40);
    sim.icmp.hold(address);
    form().batchSpeedTestButton->click();
    ASSERT_TRUE(waitFor([&] { return sim.icmp.waiting() > 0; }));
    sim.icmp.setUnusable(address);  // later probes of the line change nothing
    sim.systemEvents.resume();
    sim.icmp.release(address);
    const LineNode line = row(QStringLiteral("上海01"));
    ASSERT_TRUE(waitFor([&] { return line->delay == QLatin1String("36"); }));
    EXPECT_TRUE(line->stale);

    sim.icmp.setRtt(address, 60);
    ASSERT_TRUE(waitFor([&] { return line->delay == QLatin1String("54"); }));
    EXPECT_FALSE(line->stale);
    form().batchSpeedTestButton->click();
}

}  // namespace
}  // namespace zenrun::testing
