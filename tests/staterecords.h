#pragma once

#include "core/state/account.h"
#include "core/state/dnsstate.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "core/state/linkstate.h"
#include "core/state/options.h"

namespace zenrun {

// The client's records together, as its assembly holds them, for the tests of the floors
// below the assembly: each test hands a class the records it takes.
struct StateRecords {
    Account account;
    AccountCodes codes;
    InterfaceState ui;
    LineState lines;
    LinkState link;
    Options options;
    DnsState dns;
};

}  // namespace zenrun
