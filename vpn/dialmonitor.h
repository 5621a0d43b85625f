#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "core/state/interface.h"

namespace zenrun {

struct InterfaceState;
struct LinkState;
struct Options;
class Dialogs;
class Disconnect;
class Ras;
class Routes;
class MainWindow;

// The dial error table: the status text for a dial state from 602 to 1000.
QString dialerrortext(Language language, int code);

// Follows a started dial to link-up or failure, and after link-up watches the link and
// redials when the user asked for it.
class DialMonitor {
public:
    // `redial` is the Connect button's work (auto redial runs it).
    DialMonitor(const InterfaceState& ui, LinkState& link, const Options& options, Ras& ras,
                Dialogs& dialogs, Routes& routes, MainWindow& form, Disconnect& disconnect,
                std::function<void()> redial);

    // Connects the three timers and the dial-up service's link report.
    void wire();

    void onDialStatusTick();
    void onDialCheckTick();
    void onRedialTick();
    // The dial-up service saw a link end by itself: the link watch runs at once instead of at
    // its next tick (up to 20 s later), when it is watching that link.
    void linkEnded(int handle);
    // The computer woke up or its network changed under the link: a link that is up is
    // checked now, as the link watch checks it, and a dial under way is looked at now, as its
    // one-second timer looks; what is found is handled and worded as those would.
    void checkNow();

    static constexpr int kRedialLimit = 200;

private:
    void linkupactions(bool full);
    void teardown();

    const InterfaceState& ui_;
    LinkState& link_;
    const Options& options_;
    Ras& ras_;
    Dialogs& dialogs_;
    Routes& routes_;
    MainWindow& form_;
    Disconnect& disconnect_;
    std::function<void()> redial_;
};

}  // namespace zenrun
