#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zenrun {

// The quality test's form: the lines tested with their delay, loss and jitter, the progress,
// the recommendation with its reason, and the buttons. Not modal; closing it only hides it.
class QualityTestForm : public QDialog {
    Q_OBJECT
public:
    explicit QualityTestForm(QWidget* parent = nullptr);

    QTableWidget* table = nullptr;  // line, delay (ms), loss, jitter (ms)
    QLabel* statusLabel = nullptr;
    QLabel* reasonLabel = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* useButton = nullptr;  // makes the recommended line the chosen one
    QPushButton* closeButton = nullptr;
};

}  // namespace zenrun
