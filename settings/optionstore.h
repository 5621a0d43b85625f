#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace zenrun {

// The stored forms of the options, kept here alone: a switch is the number 1 (on) or 0 (off)
// under its value name; an interval is the text the user typed.

// A stored switch: any number but 0 is on; a missing value is off.
constexpr bool switchFromStored(std::optional<qint32> stored) {
    return stored.value_or(0) != 0;
}
constexpr qint32 storedSwitch(bool on) {
    return on ? 1 : 0;
}

// An interval from its text: whole seconds as the text reads them, none when the text is
// empty or no whole number a 32-bit integer holds.
std::optional<std::chrono::seconds> intervalFromText(const QString& text);

}  // namespace zenrun
