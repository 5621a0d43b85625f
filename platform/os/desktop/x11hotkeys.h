#pragma once

#include <QAbstractNativeEventFilter>
#include <QMap>

#include "platform/atomhotkeys.h"
#include "platform/hotkeyreport.h"

namespace zenrun {

// Global keys grabbed on the X11 root window; presses arrive through Qt's event filter.
// Without an X11 display (offscreen, Wayland without XWayland) registration fails. A key
// another program has grabbed already is refused, and the note says so.
class X11HotKeys : public AtomHotKeys, public HotKeyReport, public QAbstractNativeEventFilter {
public:
    X11HotKeys();
    ~X11HotKeys() override;

    bool registerKey(int id, std::uint32_t virtualKey) override;
    bool unregisterKey(int id) override;
    HotKeyNote note(int id) const override { return notes_.value(id); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // X keysym for a virtual-key code; 0 when the key has none.
    static unsigned long keysymFor(std::uint32_t virtualKey);

private:
    // Grabs or releases the key with every lock combination; a grab fails as a whole when
    // any of them is held by another client.
    bool grab(unsigned keycode, bool on);

    QMap<int, unsigned> keycodes_;  // id -> X keycode
    QMap<int, HotKeyNote> notes_;
    bool filterInstalled_ = false;
};

}  // namespace zenrun
