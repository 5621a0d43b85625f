#include "platform/os/desktop/qtdialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>

namespace zenrun {

int QtDialogs::titleWidth(const QString& caption, QFont font) {
    // Window managers draw titles in a bold face, often larger than the dialog's own; beside
    // the title sit the frame's icon and its minimise, maximise and close buttons.
    constexpr int kFrameAllowance = 150;
    font.setBold(true);
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 1.25);
    else font.setPixelSize(font.pixelSize() * 5 / 4);
    return QFontMetrics(font).horizontalAdvance(caption) + kFrameAllowance;
}

QWidget* QtDialogs::owner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen)
            shown = w;
    }
    return shown;
}

MsgAnswer QtDialogs::messageBox(const QString& caption, const QString& text, MsgIcon icon,
                                MsgButtons buttons) {
    QMessageBox box(owner());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::None: break;
    }
    switch (buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    // A short text with one button makes a box narrower than its title, which the window
    // manager then cuts to "Ze…0". The box sizes itself from its layout's minimum width, so
    // a spacer as wide as the title keeps it whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth(caption, box.font()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    switch (box.exec()) {
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        default: return MsgAnswer::Ok;
    }
}

int QtDialogs::execModal(QDialog& dialog) { return dialog.exec(); }

void QtDialogs::trayBalloon(const QString& title, const QString& text, MsgIcon icon,
                            int timeoutMs) {
    // A balloon points at the tray icon: where no tray is shown there is nothing to point at.
    if (!tray_ || !trayShown() || !QSystemTrayIcon::supportsMessages()) return;
    QSystemTrayIcon::MessageIcon i = QSystemTrayIcon::NoIcon;
    if (icon == MsgIcon::Information) i = QSystemTrayIcon::Information;
    else if (icon == MsgIcon::Warning) i = QSystemTrayIcon::Warning;
    else if (icon == MsgIcon::Error) i = QSystemTrayIcon::Critical;
    tray_->showMessage(title, text, i, timeoutMs);
}

void QtDialogs::setClipboardText(const QString& text) {
    QApplication::clipboard()->setText(text);
}

QString QtDialogs::clipboardText() const { return QApplication::clipboard()->text(); }

}  // namespace zenrun
