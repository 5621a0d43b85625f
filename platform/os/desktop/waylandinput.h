#pragma once

namespace zenrun {

// What a Wayland compositor announces that decides how text input can work.
struct WaylandOffer {
    bool connected = false;  // a compositor answered on the display
    bool seat = false;       // wl_seat: a keyboard can exist
    bool textInput = false;  // a text-input manager Qt 6.4 uses for compositor-side input methods
};

// Connects to the compositor named by WAYLAND_DISPLAY (or `display`), reads its globals, and
// disconnects.
WaylandOffer probeWayland(const char* display = nullptr);

// To be called before the application object exists. Qt 6.4 asks a compositor that offers a
// text-input manager for the input method, through the text input of its first seat, without
// looking whether there is a seat: a compositor with the manager but no wl_seat (a headless
// one, a kiosk without input devices) crashes it at the first focused text field. There, and
// only there, the client-side compose input method takes over; nothing can be typed there
// until a seat comes anyway. An input method the user chose (QT_IM_MODULE) and every other
// compositor are left alone. Returns whether it chose.
bool chooseWaylandInputMethod();

}  // namespace zenrun
