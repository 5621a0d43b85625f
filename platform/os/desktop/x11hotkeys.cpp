/*
 * Grabs chosen keys on the X11 root window and reports their presses through a native event
 * filter. registerKey turns a virtual-key code into a keysym and then into this keyboard's
 * keycode, grabs it under each lock combination and records id to keycode. nativeEventFilter maps
 * a press's keycode back to its id. Every registration attempt leaves a note, and the destructor
 * releases every grab still held.
 */
#include "platform/os/desktop/x11hotkeys.h"

#include <QGuiApplication>
#include <cstdlib>

#include "platform/keynames.h"

// X11 headers define macros (None, Bool, Status) that clash with Qt's: include them last.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace zenrun {

namespace {
// Null without an application object or when the platform is not X11, which is how the missing
// display is detected.
QNativeInterface::QX11Application* x11() {
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

// Num Lock and Caps Lock must not stop the key from working.
constexpr std::uint16_t kLockCombos[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                         XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
}  // namespace

X11HotKeys::X11HotKeys() = default;

X11HotKeys::~X11HotKeys() {
    for (const unsigned kc : keycodes_) grab(kc, false);
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

unsigned long X11HotKeys::keysymFor(std::uint32_t vk) {
    const QString name = keysymName(vk);
    return name.isEmpty() ? 0 : XStringToKeysym(name.toLatin1().constData());
}

// Uses checked requests and waits on each one, so a key held by another client shows up here as an
// error instead of arriving later as an asynchronous event.
bool X11HotKeys::grab(unsigned keycode, bool on) {
    auto* app = x11();
    xcb_connection_t* c = app ? app->connection() : nullptr;
    if (!c) return false;
    const xcb_window_t root = DefaultRootWindow(app->display());
    const auto key = static_cast<xcb_keycode_t>(keycode);
    bool ok = true;
    for (const std::uint16_t mods : kLockCombos) {
        const xcb_void_cookie_t cookie =
            on ? xcb_grab_key_checked(c, 0, root, mods, key, XCB_GRAB_MODE_ASYNC,
                                      XCB_GRAB_MODE_ASYNC)
               : xcb_ungrab_key_checked(c, key, root, mods);
        // The error reply is malloc'ed by xcb and belongs to the caller, hence std::free.
        if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
            ok = false;
            std::free(e);
        }
    }
    if (on && !ok) grab(keycode, false);  // no half grab left behind
    return ok;
}

bool X11HotKeys::registerKey(int id, std::uint32_t virtualKey) {
    auto* app = x11();
    Display* d = app ? app->display() : nullptr;
    const unsigned long sym = keysymFor(virtualKey);
    // A duplicate id is refused without touching its earlier note or grab.
    if (keycodes_.contains(id)) return false;
    if (!d) {
        notes_.insert(id, hotKeyUnavailable());
        return false;
    }
    const QString name = keysymName(virtualKey);
    // A keysym of 0 (no name for the key) and a keysym this keyboard lacks both end with kc 0 and
    // the same "no key" note.
    const unsigned kc = sym == 0 ? 0 : XKeysymToKeycode(d, sym);
    if (kc == 0) {
        notes_.insert(id, {false, QStringLiteral("This keyboard has no key %1.").arg(name),
                           QStringLiteral("此键盘没有 %1 键。").arg(name)});
        return false;
    }
    bool taken = false;
    // A second id on a keycode this object already grabbed would not be refused by X, since the
    // grab is ours, so the map is searched first.
    for (const unsigned used : keycodes_) taken = taken || used == kc;
    // The filter is installed once, on the first registration that reaches a display, and stays
    // installed until the destructor.
    if (!filterInstalled_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    if (taken || !grab(kc, true)) {
        notes_.insert(
            id, {false, QStringLiteral("The hot key %1 is held by another program.").arg(name),
                 QStringLiteral("热键 %1 已被其他程序占用。").arg(name)});
        return false;
    }
    keycodes_.insert(id, kc);
    notes_.insert(id, hotKeyInForce(name));
    return true;
}

bool X11HotKeys::unregisterKey(int id) {
    // The note goes even when the id was never registered, so a failed key's message does not
    // outlive it.
    notes_.remove(id);
    const auto it = keycodes_.find(id);
    if (it == keycodes_.end()) return false;
    grab(*it, false);
    keycodes_.erase(it);
    return true;
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* ev = static_cast<xcb_generic_event_t*>(message);
    // The high bit marks an event sent by another client; masking it lets such key presses be
    // matched too.
    if ((ev->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    const auto* kp = static_cast<xcb_key_press_event_t*>(message);
    // Only the keycode is compared: the lock modifiers grabbed alongside it do not change which id
    // fires.
    for (auto it = keycodes_.cbegin(); it != keycodes_.cend(); ++it) {
        if (it.value() == kp->detail) {
            pressed(it.key());
            return true;
        }
    }
    return false;
}

}  // namespace zenrun
