#pragma once

#include "core/state/account.h"
#include "core/state/dnsstate.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "core/state/linkstate.h"
#include "core/state/options.h"

namespace zenrun {

// Every record of the running client, held together by the one who assembles it (and by a
// test in its place); each subsystem is handed only the records it touches.
struct ClientState {
    Account account;
    AccountCodes codes;
    InterfaceState ui;
    LineState lines;
    LinkState link;
    Options options;
    DnsState dns;
};

}  // namespace zenrun
