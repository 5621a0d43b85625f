#pragma once

#include <QSet>

#include "platform/atomhotkeys.h"
#include "platform/hotkeyreport.h"

namespace zenrun {

// A desktop that offers no way to a global key (Wayland without the portal's global
// shortcuts, no X display): every key is refused, and the note says why.
class NoHotKeys : public AtomHotKeys, public HotKeyReport {
public:
    bool registerKey(int id, std::uint32_t) override {
        asked_.insert(id);
        return false;
    }
    bool unregisterKey(int id) override {
        asked_.remove(id);
        return false;
    }
    HotKeyNote note(int id) const override {
        return asked_.contains(id) ? hotKeyUnavailable() : HotKeyNote{};
    }

private:
    QSet<int> asked_;
};

}  // namespace zenrun
