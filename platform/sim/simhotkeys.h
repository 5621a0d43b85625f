#pragma once

#include <QMap>

#include "platform/atomhotkeys.h"
#include "platform/hotkeyreport.h"

namespace zenrun {

class SimHotKeys : public AtomHotKeys, public HotKeyReport {
public:
    bool registerKey(int id, std::uint32_t virtualKey) override;
    bool unregisterKey(int id) override {
        notes_.remove(id);
        return keys_.remove(id) > 0;
    }
    HotKeyNote note(int id) const override { return notes_.value(id); }

    // Driving API: a press of a key; returns whether a registered key took it.
    bool press(std::uint32_t virtualKey);
    QMap<int, std::uint32_t> registered() const { return keys_; }
    // The desktop refuses `virtualKey` from now on, with `why` as its note.
    void refuse(std::uint32_t virtualKey, HotKeyNote why) { refused_.insert(virtualKey, why); }

private:
    QMap<int, std::uint32_t> keys_;
    QMap<int, HotKeyNote> notes_;
    QMap<std::uint32_t, HotKeyNote> refused_;
};

}  // namespace zenrun
