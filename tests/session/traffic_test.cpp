// The traffic and online-time display: the counts and time as shown, the labels and their
// colours, and a display that stays put while the link is not up.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>

#include "core/textutil.h"
#include "session/statusbarpanels.h"
#include "session/trafficdisplay.h"
#include "session/traffictext.h"
#include "sessionrig.h"

namespace zenrun {
namespace {

using testing::SessionRig;
using testing::textcolour;

// Each case pairs a byte count with the text expected; the cut between rounding down and up sits
// at 500, so 1499 shows 1 and 1500 shows 2, and even the largest 64-bit count must give
// 18446744073709552 rather than a small wrapped number.
TEST(TrafficText, KilobytesRoundToTheNearestThousandAndNeverWrap) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {499, "0"},
        {500, "1"},  // a half rounds up
        {999, "1"},
        {1499, "1"},
        {1500, "2"},
        {1501, "2"},
        {4294967295ull, "4294967"},
        {4294967296ull, "4294967"},  // a 32-bit counter would show 0 here
        {5000000499ull, "5000000"},
        {1099511627776ull, "1099511628"},  // 1 TiB
        {18446744073709551615ull, "18446744073709552"},
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(kilobytes(bytes), QString::fromLatin1(shown)) << bytes;
}

// Hours are not taken modulo 24: 90000000 ms is 90000 s, so 25:00:00, and 360061000 ms is 100 h 1
// min 1 s, so the hour field grows to three digits; milliseconds below a whole second are dropped,
// as 999 shows.
TEST(TrafficText, OnlineTimeCountsHoursPastADay) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00:00"},        {999, "00:00:00"},      {83000, "00:01:23"},
        {86399000, "23:59:59"}, {90000000, "25:00:00"}, {360000000 + 61000, "100:01:01"},
        {-5000, "00:00:00"},  // a clock set back shows no negative time
    };
    for (const auto& [ms, shown] : cases)
        EXPECT_EQ(onlinetimetext(ms), QString::fromLatin1(shown)) << ms;
}

TEST(TrafficText, OnlineMillisecondsFromTheDialsStart) {
    // A start at 23:30 puts the later ends past midnight, so the span must count the date as well
    // as the time: 25 hours later is 90000000 ms.
    const QDateTime start(QDate(2026, 3, 1), QTime(23, 30));
    EXPECT_EQ(onlinemillis(start, start.addMSecs(90000)), 90000);
    EXPECT_EQ(onlinemillis(start, start.addSecs(25 * 3600)), 90000000);
    // An end before the start gives 0, not a negative span.
    EXPECT_EQ(onlinemillis(start, start.addSecs(-10)), 0);
}

TEST(TrafficText, DataTextInTheThreeLanguages) {
    EXPECT_EQ(datatext(Language::English, 12000, 345000, 83000),
              QStringLiteral("Data:12KB/345KB  Time:00:01:23"));
    EXPECT_EQ(datatext(Language::Simplified, 12000, 345000, 83000),
              QStringLiteral("已加速:12KB/345KB  在线时间:00:01:23"));
    // Index 0 selects the same language as Simplified, so both give identical text.
    EXPECT_EQ(datatext(languageFromIndex(0), 12000, 345000, 83000),
              datatext(Language::Simplified, 12000, 345000, 83000));
    // Only the fixed words are converted; the counts, the slash and the time between them are
    // built as in the other languages.
    EXPECT_EQ(datatext(Language::Traditional, 12000, 345000, 83000),
              totraditional(QStringLiteral("已加速:")) + QStringLiteral("12KB/345KB") +
                  totraditional(QStringLiteral("  在线时间:")) + QStringLiteral("00:01:23"));
}

struct TrafficFixture : ::testing::Test {
    SessionRig rig;
    // The display works from the rig's interface state, link state, simulated platform and form,
    // and takes the language from the interface state at each tick, which the loop below relies on
    // when it switches language between ticks.
    TrafficDisplay display{rig.state.ui, rig.state.link, rig.sim.platform, rig.form};

    // The message bar's second panel, which shows the same data text as the traffic label.
    QLabel* panel() { return statusbarpanel(rig.form.messageBar, 1); }
    QStringList shown() {
        return {panel()->text(), rig.form.trafficLabel->text(), rig.form.statusLabel->text(),
                rig.form.lineLabel->text()};
    }
};

TEST_F(TrafficFixture, ALinkThatIsUpShowsTrafficTimeStatusAndLineInRed) {
    rig.form.lineCombo->addItems({QStringLiteral("上海01"), QStringLiteral("广州1")});
    rig.form.lineCombo->setCurrentIndex(1);
    const int handle = rig.dialUp();
    rig.sim.ras.setTraffic(handle, 12000, 345000);
    // The expected 00:01:23 is 83000 ms counted from the dial's start.
    rig.sim.clock.advance(81000);  // 83 s after the dial started

    struct Case {
        int lang;
        QString data, status, line;
    };
    const Case cases[] = {
        {2, QStringLiteral("Data:12KB/345KB  Time:00:01:23"), QStringLiteral("Connected"),
         QStringLiteral("Line:广州1")},
        {1, QStringLiteral("已加速:12KB/345KB  在线时间:00:01:23"), QStringLiteral("连接成功"),
         QStringLiteral("连接线路：广州1")},
        // Traditional: the words are converted, the line's name is shown as listed.
        {3,
         totraditional(QStringLiteral("已加速:")) + QStringLiteral("12KB/345KB") +
             totraditional(QStringLiteral("  在线时间:")) + QStringLiteral("00:01:23"),
         totraditional(QStringLiteral("连接成功")),
         totraditional(QStringLiteral("连接线路：")) + QStringLiteral("广州1")},
    };
    for (const Case& c : cases) {
        rig.state.ui.language = languageFromIndex(c.lang);
        display.onTrafficTick();
        // One tick writes the data text to both the panel and the traffic label, and the status
        // and line texts in the current language.
        EXPECT_EQ(shown(), QStringList({c.data, c.data, c.status, c.line})) << c.lang;
    }
    // Conversion would change the line's name, so the Traditional case really proves the name is
    // shown as listed.
    EXPECT_NE(totraditional(QStringLiteral("广州1")), QStringLiteral("广州1"));
    // The tick reads its counts from the handle of the dial just made.
    EXPECT_EQ(rig.sim.ras.watchedHandle(), handle);
    for (QLabel* l : {rig.form.trafficLabel, rig.form.statusLabel, rig.form.lineLabel})
        EXPECT_EQ(textcolour(l), QColor(Qt::red)) << l->objectName().toStdString();
}

TEST_F(TrafficFixture, CountsPastFourGibibytesAndTimesPastADayKeepGrowing) {
    rig.state.ui.language = Language::English;
    const int handle = rig.dialUp();
    // 4294968796 bytes round to 4294969 KB and 42949672960 bytes to 42949673 KB, both past what a
    // 32-bit count holds; 90002 s online shows as 25:00:02.
    rig.sim.ras.setTraffic(handle, 4294967295ull + 1501, 10ull * 4294967296ull);
    rig.state.link.connectTime = rig.sim.clock.now().addSecs(-(25 * 3600 + 2));
    display.onTrafficTick();
    EXPECT_EQ(rig.form.trafficLabel->text(),
              QStringLiteral("Data:4294969KB/42949673KB  Time:25:00:02"));
}

TEST_F(TrafficFixture, NothingChangesWhileTheLinkIsNotUp) {
    // This script never finishes connecting, so the dial below stays negotiating.
    rig.sim.ras.setScript(SimRas::staysDialling());
    rig.form.trafficLabel->setText(QStringLiteral("earlier"));
    rig.form.statusLabel->setText(QStringLiteral("正在建立连接"));
    rig.form.lineLabel->setText(QStringLiteral("连接线路：广州1"));
    panel()->setText(QStringLiteral("panel"));
    const QStringList before = shown();

    display.onTrafficTick();  // no dial at all: handle 0
    EXPECT_EQ(shown(), before);
    rig.dialUp();  // still negotiating
    // With this handler set and the timer enabled, advancing the simulated clock fires the ticks,
    // rather than calls made by hand.
    rig.form.trafficTimer->setHandler([this] { display.onTrafficTick(); });
    rig.form.trafficTimer->setEnabled(true);
    rig.sim.clock.advance(12000);
    EXPECT_EQ(shown(), before);
    // The colour stays as well; red comes only with a link that is up.
    EXPECT_NE(textcolour(rig.form.trafficLabel), QColor(Qt::red));

    // Up, then dropped: the last texts stay.
    rig.sim.ras.setScript(SimRas::connectsAfter());
    const int handle = rig.dialUp();
    rig.sim.ras.setTraffic(handle, 2000, 3000);
    rig.sim.clock.advance(4000);
    const QStringList up = shown();
    EXPECT_NE(up, before);
    // After the drop, new counts and further time must not reach any of the texts.
    rig.sim.ras.dropLink(handle);
    rig.sim.ras.setTraffic(handle, 9000, 9000);
    rig.sim.clock.advance(8000);
    EXPECT_EQ(shown(), up);
}

}  // namespace
}  // namespace zenrun
