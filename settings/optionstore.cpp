/*
 * Turns typed interval text into whole seconds, or nothing when it isn't an integer.
 */
#include "settings/optionstore.h"

namespace zenrun {

std::optional<std::chrono::seconds> intervalFromText(const QString& text) {
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return std::chrono::seconds(seconds);
}

}  // namespace zenrun
