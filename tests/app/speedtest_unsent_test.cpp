// The batch and the single-line speed tests when their echoes cannot be sent at all (the
// helper that sends them cannot be reached), in the assembled client on the simulated
// platform: the rules of an unanswered echo, and the reason in the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <thread>

#include "linefixture.h"
#include "lines/speedtestdialog.h"

using namespace zenrun;
using namespace zenrun::testing;

namespace {

struct SpeedTestUnsent : ClientFixture {
    QPushButton* btn() { return form().batchSpeedTestButton; }
    SpeedTestDialog& dialog() { return app->speedForm(); }
    int requestsTo(const QString& address) {
        int n = 0;
        for (const auto& r : sim.icmp.requests()) n += r.address == address;
        return n;
    }
    QStringList listed() {
        QStringList out;
        for (int i = 0; i < dialog().replyList->count(); ++i)
            out << dialog().replyList->item(i)->text();
        return out;
    }
};

// Echoes that cannot be sent (the helper that sends them cannot be reached) are unanswered
// echoes: each line shows the failure text when its time-out would have ended the echo, not
// before, and counts the loss; nothing stays "NA" for ever.
TEST_F(SpeedTestUnsent, EchoesThatCannotBeSentShowTheFailureTextAfterTheTimeOut) {
    start();
    sim.icmp.setUnreachable(QStringLiteral("无法连接到 Zenrun 服务"));
    const LineNode line = row(QStringLiteral("上海01"));
    btn()->click();
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("10.1.0.1")) > 0; }));
    const auto sent = std::chrono::steady_clock::now();
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(line->delay, QStringLiteral("NA")) << "not before the time-out";
    ASSERT_TRUE(waitFor([&] { return line->delay == QStringLiteral("禁ping"); }, 15000));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(3800));
    EXPECT_GE(line->losttimes, 1);
    ASSERT_TRUE(waitFor([&] {
        return row(QStringLiteral("上海02"))->delay == QStringLiteral("禁ping") &&
               row(QStringLiteral("杭州11"))->delay == QStringLiteral("禁ping");
    }));
    btn()->click();
}

// An echo that fails on its own, to an address it cannot use, is no loss: the line stays as
// it was (only an unreachable service makes every line silent).
TEST_F(SpeedTestUnsent, AnUnusableAddressLeavesItsLineAsItWas) {
    start();
    sim.icmp.setUnusable(QStringLiteral("10.1.0.1"));
    sim.icmp.setRtt(QStringLiteral("10.1.0.2"), 20);
    const LineNode line = row(QStringLiteral("上海01"));
    btn()->click();
    ASSERT_TRUE(
        waitFor([&] { return row(QStringLiteral("上海02"))->delay == QStringLiteral("18"); }));
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("10.1.0.1")) > 1; }));
    waitFor([] { return false; }, 4500);
    EXPECT_EQ(line->delay, QStringLiteral("NA"));
    EXPECT_EQ(line->losttimes, 0);
    btn()->click();
}

// A series that cannot be sent says why in the dialog, in the words the echo service gave.
TEST_F(SpeedTestUnsent, ASeriesThatCannotBeSentSaysWhyInTheDialog) {
    start();
    const QString why = QStringLiteral(
        "无法连接到 Zenrun 服务（zenrun-helperd）：服务未安装或未运行，未做任何更改");
    sim.icmp.setUnreachable(why);
    form().speedTestButton->click();
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(dialog().summaryLabel->text(), why);
    EXPECT_TRUE(form().speedTestButton->isEnabled());
    EXPECT_EQ(sim.icmp.requests().size(), 1);
    // Whole in its place, in either language, not cut at the dialog's edge.
    QLabel* summary = dialog().summaryLabel;
    for (const QString& text :
         {why, QStringLiteral("Cannot reach the Zenrun service (zenrun-helperd): not installed "
                              "or not running; nothing was changed")}) {
        summary->setText(text);
        EXPECT_LE(summary->heightForWidth(summary->contentsRect().width()),
                  summary->contentsRect().height())
            << text.toStdString();
    }
    // The helper back: the next series lists its answers and its summary again.
    sim.icmp.setUnreachable({});
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 7);
    dialog().retryButton->click();
    EXPECT_EQ(listed(), QStringList(7, QStringLiteral("上海01:  time=7 ms")));
    EXPECT_TRUE(dialog().summaryLabel->text().startsWith(QStringLiteral("已发送 = 7")));
}

}  // namespace
