#pragma once

#include <functional>

#include "platform/atomtable.h"
#include "platform/hotkeys.h"

namespace zenrun {

// What every hot-key service shares: the process's own atoms and the handler of presses.
class AtomHotKeys : public HotKeys {
public:
    int addAtom(const QString& name) override { return atoms_.add(name); }
    void deleteAtom(int atom) override { atoms_.remove(atom); }
    void setHandler(std::function<void(int id)> handler) override { handler_ = std::move(handler); }

protected:
    void pressed(int id) const {
        if (handler_) handler_(id);
    }

private:
    AtomTable atoms_;
    std::function<void(int)> handler_;
};

}  // namespace zenrun
