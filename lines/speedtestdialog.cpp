#include "lines/speedtestdialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace zenrun {

SpeedTestDialog::SpeedTestDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SpeedTestDialog"));
    setWindowTitle(QStringLiteral("速度测试"));
    // A dialog of the window that opens it: it stays in front of that window, so a click on
    // the line list cannot bury the answers of a test.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(340, 280);
    replyList = new QListWidget(this);
    replyList->setObjectName(QStringLiteral("replyList"));
    replyList->setGeometry(10, 10, 320, 160);
    // Three lines of summary; a fixed place, so the button does not jump when it fills.
    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel->setGeometry(10, 176, 320, 58);
    summaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summaryLabel->setTextFormat(Qt::PlainText);
    summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A series that could not be sent says why in its place, in a sentence of its own.
    summaryLabel->setWordWrap(true);
    retryButton = new QPushButton(QStringLiteral("重新测试"), this);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    retryButton->setGeometry(120, 242, 100, 28);
}

void SpeedTestDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (onShow) onShow();
}

}  // namespace zenrun
