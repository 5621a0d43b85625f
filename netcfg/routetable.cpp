/*
 * Empties every entry of a route table in place, keeping its size.
 */
#include "netcfg/routetable.h"

namespace zenrun {

void clearrouters(RouteList& table) {
    for (Route& r : table) r.destination.clear();
}

}  // namespace zenrun
