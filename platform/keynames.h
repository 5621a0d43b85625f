#pragma once

#include <QString>
#include <cstdint>

namespace zenrun {

// The X keysym name ("F9", "Home", "a", "KP_0") of a Windows virtual-key code, the name both
// an X11 grab and a desktop's shortcut triggers understand; empty when the key has none.
QString keysymName(std::uint32_t virtualKey);

}  // namespace zenrun
