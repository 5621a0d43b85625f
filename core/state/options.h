#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace zenrun {

// The advanced settings in force, written by the settings (which alone knows how they are
// stored). An interval is empty until one is loaded or when its text is no whole number.
struct Options {
    bool autoChangeEnabled = false;
    std::optional<std::chrono::seconds> autoChangeInterval;
    bool autoChangeCleansBrowser = false;
    bool hotKeyEnabled = false;
    QString hotKeyName;
    bool hotKeyCleansBrowser = false;
    bool redialEnabled = false;
    std::optional<std::chrono::seconds> redialInterval;
    bool minimizeToTray = false;  // after a successful dial
};

}  // namespace zenrun
