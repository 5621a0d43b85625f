#pragma once

#include <QString>
#include <vector>

#include "netcfg/routejournal.h"
#include "netcfg/routetable.h"
#include "platform/iphelper.h"

class QComboBox;
class QPushButton;

namespace zenrun {

struct Account;
struct InterfaceState;
struct LineState;
struct LinkState;
class IniDocument;

// Replaces the route modes offered in `routeModeCombo` by the route list's sections, in file
// order, and selects the first. A list without sections leaves no item and no selection.
void fillroutetype(QComboBox& routeModeCombo, const IniDocument& routeini);

// Fills `table` (cleared first) from one section of the route list: the i-th key's value
// "destination|mask" goes to entry i-1 with `gateway`; a key without a valid destination and
// mask leaves its entry empty, and keys past the table's end are ignored.
void fillroutes(RouteList& table, const IniDocument& routeini, const QString& section,
                const QString& gateway);

// The routes installed around the tunnel: the table of the chosen mode (`routerlist`), its
// rebuilding when the mode changes, and adding and removing its routes in the system table.
//
// Only routes this object added are ever removed: each one is remembered with its exact
// attributes (and journalled), so a route the system already had to the same destination
// survives, and a destination listed twice is removed once.
class Routes {
public:
    // The main window's controls this logic reads.
    struct Controls {
        QComboBox* routeModeCombo = nullptr;
        QComboBox* routeListCombo = nullptr;
        QPushButton* loadRoutesButton = nullptr;
        QPushButton* deleteRoutesButton = nullptr;
    };

    Routes(const Account& account, const InterfaceState& ui, const LineState& lines,
           LinkState& link, IpHelper& iphelper, Controls controls, const QString& journalPath);

    // Connects the controls' signals to the handlers below.
    void wire();

    void loadroutes(const QString& name);
    void loadglobalroute(const QString& ignored);
    void addroutes();
    void delroutes();

    void onRouteModeChanged();
    void onLoadRoutesClicked() { addroutes(); }
    void onDeleteRoutesClicked() { delroutes(); }
    void onRouteListActivated();

    // A connect attempt, before the dial: adds the routes of the chosen mode unless they are
    // in place already, and marks them as added even when adding failed. Routes marked as
    // added are checked against the system table, and those it no longer holds (a restarted
    // helper removes what it finds left over) are added again.
    void addroutesonconnect();
    // Every tear-down: removes the routes when they were added, and clears the mark.
    void delroutesonteardown();

    // At start: removes the routes a previous run left in the journal (those still present
    // exactly as added), then empties the journal.
    void clearleftoverroutes();

    // The routes currently in the system table because of this object.
    const std::vector<Ipv4Route>& addedroutes() const { return added_; }

    RouteList routerlist = RouteList(kRouterCount);

private:
    QString localgateway();
    std::vector<Ipv4Route> forgetmissing(const std::vector<Ipv4Route>& table);
    void restoremissing();
    // Adds routes not yet added, journalled first; keeps those that may have gone in.
    void install(const std::vector<Ipv4Route>& batch);
    bool isglobalname(const QString& name) const;

    const Account& account_;
    const InterfaceState& ui_;
    const LineState& lines_;
    LinkState& link_;
    IpHelper& ip_;
    Controls controls_;
    RouteJournal journal_;
    std::vector<Ipv4Route> added_;
};

}  // namespace zenrun
