#pragma once

#include <QFont>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/dialogs.h"

namespace zenrun {

class QtDialogs : public Dialogs {
public:
    MsgAnswer messageBox(const QString& caption, const QString& text, MsgIcon icon,
                         MsgButtons buttons) override;
    int execModal(QDialog& dialog) override;
    void trayBalloon(const QString& title, const QString& text, MsgIcon icon,
                     int timeoutMs) override;
    void setClipboardText(const QString& text) override;
    QString clipboardText() const override;

    // How wide a window must be for its frame to show `caption` whole.
    static int titleWidth(const QString& caption, QFont font);

    // Balloons appear at this icon; without one they are dropped.
    // The window a new dialog or box belongs to: the modal dialog on top, the active window,
    // or else the last shown one. Without a keyboard focus (a Wayland compositor gives none to
    // a window until the user clicks it, and none at all without a seat) there is no active
    // window; a box without an owner is not kept above its window there and is placed
    // anywhere, since only the compositor places windows.
    static QWidget* owner();
    bool trayShown() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void setTrayIcon(QSystemTrayIcon* icon) { tray_ = icon; }

private:
    QPointer<QSystemTrayIcon> tray_;
};

}  // namespace zenrun
