#pragma once

#include <QString>
#include <vector>

namespace zenrun {

// One route of the chosen mode, as text. An empty `destionation` marks a free entry.
struct Tmyrouter {
    QString destionation;
    QString mask;
    QString gateway;
};

// The route table of the chosen mode: always kRouterCount entries, filled in place.
using Tmyrouters = std::vector<Tmyrouter>;
inline constexpr int kRouterCount = 2000;

// Empties every entry's destination; mask and gateway stay as they were.
void clearrouters(Tmyrouters& table);


}  // namespace zenrun
