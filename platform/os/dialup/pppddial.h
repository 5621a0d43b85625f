// What the dial-up service keeps of each dial while it runs: shared by the service's entry
// and clean-up code (pppdras.cpp) and its dialling code (pppddial.cpp).
#pragma once

#include <sys/types.h>

#include <QProcess>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/os/dialup/pppdras.h"

namespace zenrun {

// Dial steps stored while a dial is under way, in the numbering the callers keep.
inline constexpr std::uint16_t kStepOpenPort = 0;  // pppd started
inline constexpr std::uint16_t kStepAuthenticate =
    5;  // the interface exists; LCP, auth, IPCP under way

struct PppdRas::Link {
    int handle = 0;
    QString entry;
    QString linkname;
    bool l2tp = false;
    std::unique_ptr<QProcess> pppd;  // PPTP: our child; L2TP: xl2tpd's, found by its pid file
    pid_t pid = 0;
    QString ifname;
    std::uint16_t state = kStepOpenPort;
    bool up = false;
    bool over = false;
    bool hangingUp = false;
    std::uint64_t baseTx = 0, baseRx = 0;
};

}  // namespace zenrun
