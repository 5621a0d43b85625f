#pragma once

namespace zenrun {

struct InterfaceState;
struct LinkState;
class Ras;
class Routes;
class MainWindow;

// Ends the link or the dial under way and returns the window to its idle layout; its
// clearvpnentry (hang-up and entry deletion) also runs before every connect and after every
// failed or dropped link.
class Disconnect {
public:
    Disconnect(const InterfaceState& ui, LinkState& link, Ras& ras, Routes& routes,
               MainWindow& form);

    // The Disconnect button (and tray item): stops line rotation too.
    void onDisconnectClicked();
    // Line rotation's disconnect before its reconnect: leaves rotation's timer running.
    void onRotationDisconnect();
    void clearvpnentry();
    // How many disconnects ran so far: a connect that sees it change while it waited stops.
    int runs() const { return runs_; }
    // A disconnect is under way (its hang-up may wait, and the window keeps serving events).
    bool running() const { return active_ > 0; }

private:
    void disconnect(bool rotation);

    const InterfaceState& ui_;
    LinkState& link_;
    Ras& ras_;
    Routes& routes_;
    MainWindow& form_;
    int runs_ = 0;
    int active_ = 0;
};

}  // namespace zenrun
