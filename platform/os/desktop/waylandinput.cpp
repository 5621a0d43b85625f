/*
 * Checks what the Wayland compositor announces and, when it offers a text-input manager but no
 * seat, sets QT_IM_MODULE to the compose method. probeWayland opens a short connection of its own,
 * and the registry listener fills a WaylandOffer while globals arrive.
 */
#include "platform/os/desktop/waylandinput.h"

#include <wayland-client.h>

#include <QByteArray>
#include <cstring>

namespace zenrun {

namespace {
void global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* offer = static_cast<WaylandOffer*>(data);
    if (std::strcmp(interface, "wl_seat") == 0) offer->seat = true;
    for (const char* manager : {"zwp_text_input_manager_v1", "zwp_text_input_manager_v2",
                                "zwp_text_input_manager_v4", "qt_text_input_method_manager_v1"})
        if (std::strcmp(interface, manager) == 0) offer->textInput = true;
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {global, globalRemove};
}  // namespace

WaylandOffer probeWayland(const char* display) {
    WaylandOffer offer;
    wl_display* d = wl_display_connect(display);
    if (!d) return offer;
    wl_registry* registry = wl_display_get_registry(d);
    wl_registry_add_listener(registry, &kListener, &offer);
    // The round trip returns only after the compositor has sent every global it had, so the
    // listener has set all flags before the registry and connection are dropped.
    offer.connected = wl_display_roundtrip(d) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(d);
    return offer;
}

bool chooseWaylandInputMethod() {
    if (!qEnvironmentVariableIsEmpty("QT_IM_MODULE")) return false;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An explicit platform decides by its prefix, so "wayland" and "wayland-egl" both count; with
    // none set, a WAYLAND_DISPLAY in the environment is taken as a Wayland session.
    const bool wayland = platform.isEmpty() ? !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                            : platform.startsWith("wayland");
    if (!wayland) return false;
    const WaylandOffer offer = probeWayland();
    // A failed probe or a present seat leaves Qt's own choice in place.
    if (!offer.connected || offer.seat || !offer.textInput) return false;
    qputenv("QT_IM_MODULE", "compose");
    return true;
}

}  // namespace zenrun
