#pragma once

namespace zenrun {

struct InterfaceState;
class Dialogs;
class Registry;
class Services;
class ServiceRepair;
class MainWindow;

// The L2TP side of a connect: the dial-up parameter that keeps IPsec off L2TP links, the
// first-use prompt and repair after it changed, the forced repair from the menu, and the
// protocol label.
class L2tpPreparation {
public:
    L2tpPreparation(const InterfaceState& ui, Registry& registry, Dialogs& dialogs,
                    MainWindow& form, ServiceRepair& repair);

    // Creating the dial-up components: where this system has the L2TP daemon, its parameter
    // key exists (as the dial-up service's key always does where that service is installed),
    // so a later L2TP connect finds it; without the daemon there is no key and L2TP connects
    // go as PPTP with their message.
    void createparameterkey(const Services& services);

    // The two steps of an L2TP connect's preparation; between them the connect checks that
    // the dial can start at all, so that nothing is prepared for a dial that cannot work.
    // First the parameter key: false (after its message) when it cannot be opened, and the
    // attempt goes as PPTP.
    bool parametersavailable();
    // Then the value, with the first-use prompt and the repair when it was not 1.
    void prepareparameter();

    void onForceL2tp();
    void onL2tpChosen();
    void onPptpChosen();

private:
    const InterfaceState& ui_;
    Registry& registry_;
    Dialogs& dialogs_;
    MainWindow& form_;
    ServiceRepair& repair_;
};

}  // namespace zenrun
