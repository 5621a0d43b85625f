#include "lines/speedtestform.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace zenrun {

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("速度测试"));
    // A dialog of the window that opens it: it stays in front of that window, so a click on
    // the line list cannot bury the answers of a test.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(340, 280);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(10, 10, 320, 160);
    // Three lines of summary; a fixed place, so the button does not jump when it fills.
    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setGeometry(10, 176, 320, 58);
    Summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Summary->setTextFormat(Qt::PlainText);
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A series that could not be sent says why in its place, in a sentence of its own.
    Summary->setWordWrap(true);
    Button1 = new QPushButton(QStringLiteral("重新测试"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(120, 242, 100, 28);
}

void TForm1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (onShow) onShow();
}

}  // namespace zenrun
