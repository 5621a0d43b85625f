#pragma once

#include <QString>
#include <vector>

namespace zenrun {

// One route of the chosen mode, as text. An empty `destination` marks a free entry.
struct Route {
    QString destination;
    QString mask;
    QString gateway;
};

// The route table of the chosen mode: always kRouterCount entries, filled in place.
using RouteList = std::vector<Route>;
inline constexpr int kRouterCount = 2000;

// Empties every entry's destination; mask and gateway stay as they were.
void clearrouters(RouteList& table);

}  // namespace zenrun
