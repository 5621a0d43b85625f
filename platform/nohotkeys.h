#pragma once

#include <QSet>

#include "platform/atomtable.h"
#include "platform/hotkeyreport.h"
#include "platform/hotkeys.h"

namespace zenrun {

// A desktop that offers no way to a global key (Wayland without the portal's global
// shortcuts, no X display): every key is refused, and the note says why.
class NoHotKeys : public HotKeys, public HotKeyReport {
public:
    int addAtom(const QString& name) override { return atoms_.add(name); }
    void deleteAtom(int atom) override { atoms_.remove(atom); }
    bool registerKey(int id, std::uint32_t) override {
        asked_.insert(id);
        return false;
    }
    bool unregisterKey(int id) override {
        asked_.remove(id);
        return false;
    }
    void setHandler(std::function<void(int)>) override {}
    HotKeyNote note(int id) const override {
        return asked_.contains(id) ? hotKeyUnavailable() : HotKeyNote{};
    }

private:
    AtomTable atoms_;
    QSet<int> asked_;
};

}  // namespace zenrun
