#include "lines/singletest.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <thread>

#include "core/appinfo.h"
#include "core/langtext.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "lines/speedtestdialog.h"
#include "lines/uimailbox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "ui/mainwindow.h"

namespace zenrun {

SingleTest::SingleTest(const InterfaceState& ui, const LineState& lines, Platform& platform,
                       MainWindow& form, SpeedTestDialog& dialog)
    : ui_(ui),
      lines_(lines),
      platform_(platform),
      form_(form),
      dialog_(dialog),
      mailbox_(std::make_unique<UiMailbox>()) {}

SingleTest::~SingleTest() = default;

void SingleTest::onSpeedTestClicked() {
    // One series at a time: the popup item and the retry button stay usable while `speedTestButton`
    // is disabled, and a second series would interleave its lines with the first.
    if (running_) return;
    const QString line = form_.lineCombo->currentText();
    if (line.contains(QStringLiteral("选择服务器"), Qt::CaseInsensitive) ||
        line.trimmed().isEmpty()) {
        form_.lineCombo->setFocus();
        return;
    }
    const LineNode record = lines_.book.line(form_.areaCombo->currentText(), line);
    if (!record) {
        platform_.dialogs->messageBox(
            QString::fromUtf8(kAppTitle),
            langtext(ui_.language,
                     QStringLiteral("Error occurred, please close the program to run"),
                     QStringLiteral("发生错误，请关闭程序再重新运行")),
            MsgIcon::None, MsgButtons::Ok);
        return;
    }

    dialog_.replyList->clear();
    dialog_.summaryLabel->clear();
    summary_.clear();
    dialog_.move(form_.x() + 300, form_.y() + 20);
    dialog_.show();
    // Asked for again while open (perhaps minimised or behind another program): it comes
    // to the front with the focus, so the new series is seen.
    dialog_.setWindowState(dialog_.windowState() & ~Qt::WindowMinimized);
    dialog_.raise();
    dialog_.activateWindow();
    host_ = record->ip;
    receiveTimeout_ = kTimeoutMs;

    running_ = true;
    form_.speedTestButton->setEnabled(false);
    QString why;  // the series ended because a request could not be sent, and the service said why
    for (int i = 0; i < kRequests; ++i) {
        const EchoReply reply = sendecho();
        if (reply.status == EchoReply::Failed) {
            why = reply.reason;
            break;
        }
        summary_.add(reply);
        onEchoReply(reply.rttMs);
        platform_.clock->processEvents();
    }
    dialog_.summaryLabel->setText(
        why.isEmpty() ? summary_.lines(ui_.language).join(QLatin1Char('\n')) : why);
    form_.speedTestButton->setEnabled(true);
    running_ = false;
}

// The request waits on a helper thread; meanwhile the window handles its events.
EchoReply SingleTest::sendecho() {
    EchoReply reply;
    QEventLoop loop;
    Icmp& icmp = *platform_.icmp;
    const QString host = host_;
    const int timeout = receiveTimeout_;
    waiting_ = &loop;
    std::thread t([&] {
        reply = icmp.echo(host, kPayload, kTtl, timeout);
        // Runs on the UI thread; the loop may be gone by then if the application quit it.
        mailbox_->post([this] {
            if (waiting_) waiting_->quit();
        });
    });
    loop.exec();
    waiting_ = nullptr;
    t.join();
    return reply;
}

void SingleTest::onShown() {
    dialog_.setWindowTitle(
        langtext(ui_.language, QStringLiteral("Test Speed"), QStringLiteral("速度测试")));
    dialog_.retryButton->setText(
        langtext(ui_.language, QStringLiteral("Retry Test"), QStringLiteral("重新测试")));
}

void SingleTest::onRetryClicked() {
    if (running_) return;
    dialog_.replyList->clear();
    onSpeedTestClicked();
}

void SingleTest::onEchoReply(int rttMs) {
    const QString chosen = form_.lineCombo->currentText();
    if (chosen.isEmpty())
        platform_.dialogs->messageBox(
            QString::fromUtf8(kAppTitle),
            langtext(ui_.language, QStringLiteral("The error occurred, please retry"),
                     QStringLiteral("发生错误，请关闭程序再重新运行")),
            MsgIcon::None, MsgButtons::Ok);
    // A line's name never shows its address, even when the selector holds more than the name.
    const QString name = chosen.section(QLatin1Char(','), 0, 0);
    QString text;
    if (rttMs <= 0)
        text = name + QStringLiteral(":  time<1 ms");
    else if (rttMs < 1000)
        text = name + QStringLiteral(":  time=") + QString::number(rttMs) + QStringLiteral(" ms");
    else
        text = QStringLiteral("Request timed out.");
    dialog_.replyList->addItem(text);
}

}  // namespace zenrun
