// Status reports: the eight fields in their order, when reports go out, the over-limit reply
// and everything that is ignored.
#include "session/statusreport.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "core/textutil.h"
#include "sessionrig.h"

namespace zenrun {
namespace {

using testing::SessionRig;

// Taken from StatusReport itself, so the test matches exactly the text it checks against.
const QString kOverLimit = QString::fromLatin1(StatusReport::kOverLimitReply);
// Built from the serverHost that SetUp sets.
const QString kUrl =
    QStringLiteral("http://back.test:9000/vpnadmin/useradmin/statuscheckkiv11.php");
// The box text expected for English; kOverLimitChinese is the Simplified one, and the Traditional
// one is converted from it.
const QString kOverLimitEnglish = QStringLiteral(
    "Your account has been beyond the online computer connection number, please check the "
    "previous connection is disconnected");
const QString kOverLimitChinese =
    QStringLiteral("您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开");

// report is declared after rig, so it is built from rig's state, form and actions once they exist.
struct ReportFixture : ::testing::Test {
    SessionRig rig;
    StatusReport report{rig.state.account, rig.state.ui, rig.state.link,
                        rig.sim.platform,  rig.form,     rig.actions};
    int handle = 0;

    void SetUp() override {
        ClientState& s = rig.state;
        s.account.serverHost = QStringLiteral("back.test:9000");
        s.link.serverIp = QStringLiteral("10.1.0.1");
        s.account.peerIp = QStringLiteral("203.0.113.7");
        s.link.uniqueId = QStringLiteral("2026010590000012345678");
        s.account.userName = QStringLiteral("tester");
        // false means the back-end issued the credentials, which is the only kind of link that is
        // reported.
        s.link.dialAccount = false;
        // Wires the form's timer to the report, so advancing the clock sends reports the way the
        // running window would.
        rig.form.statusReportTimer->setHandler([this] { report.onStatusReportTick(); });
        // A known starting text lets the tests see whether the over-limit path changes the label.
        rig.form.statusLabel->setText(QStringLiteral("连接成功"));
    }
    // The link comes up and the dial monitor starts the reports, as it does for a link whose
    // credentials the back-end issued.
    void linkUp() {
        handle = rig.dialUp();
        // Enables the timer only for links not dialled with the account, as the dial monitor does.
        rig.form.statusReportTimer->setEnabled(!rig.state.link.dialAccount);
    }
    // The first report's reply, then a tick.
    void tickWith(const HttpReply& reply) {
        // Queues the reply for the next statuscheck request, then ticks directly instead of
        // waiting 218 seconds.
        rig.sim.http.queue(QStringLiteral("statuscheck"), reply);
        report.onStatusReportTick();
    }
    static HttpReply body(const QString& text) { return {true, 200, text, {}}; }
};

TEST_F(ReportFixture, FirstReportGoesOut218SecondsAfterLinkUpWithTheEightFieldsInOrder) {
    linkUp();
    // 4294967296 + 7 = 4294967303 is sent in full, so no counter is cut to 32 bits.
    rig.sim.ras.setTraffic(handle, 5000000123ull, 4294967296ull + 7);  // past 32 bits
    rig.sim.http.setHandler([](const SimHttp::Request&) { return HttpReply{true, 200, "ok", {}}; });
    // 1 ms short of 218 seconds nothing has gone out; the next millisecond sends the first report.
    rig.sim.clock.advance(217999);
    EXPECT_TRUE(rig.sim.http.requests.isEmpty());
    rig.sim.clock.advance(1);
    ASSERT_EQ(rig.sim.http.requests.size(), 1);
    const SimHttp::Request& r = rig.sim.http.requests.front();
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.url, kUrl);
    EXPECT_EQ(r.readTimeoutMs, 2000);
    const FormFields expected{
        {"serverip", "10.1.0.1"},
        {"userpeerip", "203.0.113.7"},
        {"clientip", rig.sim.ras.connection(handle)->projection.clientAddress},
        {"uniqueid", "2026010590000012345678"},
        {"username", "tester"},
        {"xmitdata", "5000000123"},
        {"recvdata", "4294967303"},
        {"onlinetime", "220000"},  // from the dial's start, two seconds before link-up
    };
    EXPECT_EQ(r.form, expected);
    // clientip is the one field taken from the connection; this checks that it was filled in.
    EXPECT_FALSE(r.form[2].second.isEmpty());
    rig.sim.clock.advance(218000);
    ASSERT_EQ(rig.sim.http.requests.size(), 2);
    // 220000 + 218000 = 438000, measured from the same dial start.
    EXPECT_EQ(rig.sim.http.requests[1].form[7].second, QStringLiteral("438000"));
    // A normal reply runs no link action.
    EXPECT_TRUE(rig.trace.isEmpty());
}

TEST_F(ReportFixture, ServerAddressIsRefreshedFromTheEntryWhileItExists) {
    linkUp();
    rig.state.link.serverIp = QStringLiteral("stale");
    tickWith(body("ok"));
    EXPECT_EQ(rig.sim.http.requests.back().form[0].second, QStringLiteral("10.1.0.1"));
    EXPECT_EQ(rig.state.link.serverIp, QStringLiteral("10.1.0.1"));
    // Deleted at link-up: the address already known is sent.
    rig.sim.ras.setEntryName(rig.state.link.entryName);
    // Once the entry is gone, the report falls back to whatever serverIp holds.
    ASSERT_EQ(rig.sim.ras.deletePhonebook(), 0);
    rig.state.link.serverIp = QStringLiteral("10.1.0.9");
    tickWith(body("ok"));
    EXPECT_EQ(rig.sim.http.requests.back().form[0].second, QStringLiteral("10.1.0.9"));
}

TEST_F(ReportFixture, NoReportWithoutALinkUpOrForALinkDialledWithTheAccount) {
    // With no dial, a tick sends nothing.
    report.onStatusReportTick();  // no dial
    rig.sim.ras.setScript(SimRas::staysDialling());
    rig.dialUp();
    report.onStatusReportTick();  // still dialling
    EXPECT_TRUE(rig.sim.http.requests.isEmpty());

    rig.sim.ras.setScript(SimRas::connectsAfter());
    rig.state.link.dialAccount = true;
    linkUp();
    // A link dialled with the account never starts the timer.
    EXPECT_FALSE(rig.form.statusReportTimer->enabled());
    rig.form.statusReportTimer->setEnabled(true);  // even a timer left running reports nothing
    rig.sim.clock.advance(3 * 218000);
    // Even when forced on for three periods, the report itself refuses such a link.
    EXPECT_TRUE(rig.sim.http.requests.isEmpty());

    // The timer keeps running through a link that dropped.
    rig.state.link.dialAccount = false;
    // The dropped link sends nothing on the next period, and the timer is left running.
    rig.sim.ras.dropLink(handle);
    rig.sim.clock.advance(218000);
    EXPECT_TRUE(rig.sim.http.requests.isEmpty());
    EXPECT_TRUE(rig.form.statusReportTimer->enabled());
}

TEST_F(ReportFixture, OnlyTheExactOverLimitReplyEndsTheLink) {
    linkUp();
    // The reply must match the over-limit text exactly: a trailing newline, CRLF, a leading space,
    // upper case and the first 31 characters are all ignored. A failed request is ignored even
    // when its body holds the text.
    const HttpReply ignored[] = {
        body("ok"),
        body(""),
        body("error"),
        body(kOverLimit + "\n"),
        body(kOverLimit + "\r\n"),
        body(" " + kOverLimit),
        body(kOverLimit.toUpper()),
        body(kOverLimit.left(31)),
        // Failures are silent: unreachable, an error status, a time-out.
        HttpReply{false, 0, {}, "connection refused"},
        HttpReply{false, 500, kOverLimit, "server error"},
        HttpReply{false, 0, {}, "read time-out"},
    };
    for (const HttpReply& reply : ignored) {
        tickWith(reply);
        EXPECT_TRUE(rig.trace.isEmpty()) << reply.body.toStdString();
    }
    // Every tick sent exactly one request, so each reply was read and then ignored.
    EXPECT_EQ(rig.sim.http.requests.size(), static_cast<qsizetype>(std::size(ignored)));
    EXPECT_TRUE(rig.sim.dialogs.boxes.isEmpty());
    // The label, the connection and the timer are all left as they were.
    EXPECT_EQ(rig.form.statusLabel->text(), QStringLiteral("连接成功"));
    EXPECT_EQ(rig.sim.ras.connection(handle)->state, kRasConnected);
    EXPECT_TRUE(rig.form.statusReportTimer->enabled());
}

TEST_F(ReportFixture, OverLimitDisconnectsThenSaysWhy) {
    struct Case {
        int lang;
        QString label, message;
    };
    // Index 2 gives the English texts, 0 the Simplified and 3 the Traditional.
    const Case cases[] = {
        {2, QStringLiteral("Disconnected"), kOverLimitEnglish},
        {0, QStringLiteral("已经断开"), kOverLimitChinese},
        {3, totraditional(QStringLiteral("已经断开")), totraditional(kOverLimitChinese)},
    };
    for (const Case& c : cases) {
        rig.state.ui.language = languageFromIndex(c.lang);
        // Clears the trace and boxes from the previous language's case.
        rig.trace.clear();
        rig.sim.dialogs.boxes.clear();
        linkUp();
        // The disconnect writes its own text and stops the reports; the verdict comes after.
        rig.actions.disconnect = [this] {
            rig.note(QStringLiteral("disconnect"));
            rig.form.statusLabel->setText(QStringLiteral("连接已经断开"));
            rig.form.statusReportTimer->setEnabled(false);
            rig.sim.ras.disconnectEx(rig.state.link.handle);
            rig.state.link.handle = 0;
        };
        tickWith(body(kOverLimit));
        // Exactly one disconnect runs, at the moment of the reply.
        EXPECT_EQ(rig.trace,
                  QStringList({QStringLiteral("disconnect @%1").arg(rig.sim.clock.elapsedMs())}));
        // The final label is the verdict's text, not the one the disconnect wrote, so the verdict
        // is written after the disconnect.
        EXPECT_EQ(rig.form.statusLabel->text(), c.label);
        ASSERT_EQ(rig.sim.dialogs.boxes.size(), 1);
        const SimDialogs::Box& box = rig.sim.dialogs.boxes.front();
        EXPECT_EQ(box.caption, QStringLiteral("Zenrun 11.0"));
        EXPECT_EQ(box.text, c.message);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        EXPECT_FALSE(rig.form.statusReportTimer->enabled());
        // The connection recorded for the earlier handle has ended.
        EXPECT_TRUE(rig.sim.ras.connection(handle)->ended);
    }
}

TEST_F(ReportFixture, AVerdictArrivingAfterANewDialLeavesTheNewLinkAlone) {
    linkUp();
    // While the request waits the window keeps working: the user reconnects meanwhile.
    rig.sim.http.setHandler([this](const SimHttp::Request&) {
        // A new uniqueId stands for the new dial; the over-limit reply answers the old one and is
        // ignored.
        rig.state.link.uniqueId = QStringLiteral("2026010590000187654321");
        return HttpReply{true, 200, kOverLimit, {}};
    });
    report.onStatusReportTick();
    EXPECT_TRUE(rig.trace.isEmpty());
    EXPECT_TRUE(rig.sim.dialogs.boxes.isEmpty());
}

}  // namespace
}  // namespace zenrun
