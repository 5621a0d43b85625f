#pragma once

namespace zenrun {

struct Platform;
struct InterfaceState;
struct LinkState;
class MainWindow;

// The traffic and online-time display of a link that is up (`onTrafficTick`). It only shows:
// the link and the back-end are never touched. While the link is not up every text stays.
class TrafficDisplay {
public:
    TrafficDisplay(const InterfaceState& ui, const LinkState& link, Platform& platform,
                   MainWindow& form);

    void onTrafficTick();

private:
    const InterfaceState& ui_;
    const LinkState& link_;
    Platform& platform_;
    MainWindow& form_;
};

}  // namespace zenrun
