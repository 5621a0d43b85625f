#include "netcfg/routetable.h"

namespace zenrun {

void clearrouters(Tmyrouters& table) {
    for (Tmyrouter& r : table) r.destionation.clear();
}

}  // namespace zenrun
