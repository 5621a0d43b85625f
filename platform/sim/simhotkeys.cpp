/*
 * Keeps simulated hot keys in memory: registerKey refuses a taken id, a zero key, a key the
 * desktop refuses or a key another id holds, and press() fires pressed() for the id that holds the
 * key.
 */
#include "platform/sim/simhotkeys.h"

#include "platform/keynames.h"

namespace zenrun {

bool SimHotKeys::registerKey(int id, std::uint32_t virtualKey) {
    if (keys_.contains(id) || virtualKey == 0) return false;
    if (refused_.contains(virtualKey)) {
        // The refusal becomes the id's note, so note(id) reports why the key was refused.
        notes_.insert(id, refused_.value(virtualKey));
        return false;
    }
    for (const auto k : keys_)
        if (k == virtualKey) return false;
    keys_.insert(id, virtualKey);
    notes_.insert(id, hotKeyInForce(keysymName(virtualKey)));
    return true;
}

bool SimHotKeys::press(std::uint32_t virtualKey) {
    for (auto it = keys_.cbegin(); it != keys_.cend(); ++it) {
        if (it.value() == virtualKey) {
            pressed(it.key());
            return true;
        }
    }
    return false;
}

}  // namespace zenrun
