#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace zenrun {

// The speed-test dialog: one line per echo request of the single-line test, the series'
// summary under them, and the retry button. Not modal; closing it only hides it.
class SpeedTestDialog : public QDialog {
    Q_OBJECT
public:
    explicit SpeedTestDialog(QWidget* parent = nullptr);

    QListWidget* replyList = nullptr;
    QLabel* summaryLabel = nullptr;      // sent, lost, round trips: filled when a series ends
    QPushButton* retryButton = nullptr;  // retry

    std::function<void()> onShow;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace zenrun
