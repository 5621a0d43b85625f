#pragma once

#include <atomic>

#include "core/inidocument.h"
#include "core/linebook.h"
#include "core/linerecord.h"

namespace zenrun {

// The lines the back-end offers and the choice among them. The book is written by the login
// and the line list's refresh; the selection by the line list, the connect and the rotation.
struct LineState {
    LineBook book;                     // one record per line, by area
    IniDocument routeIni;              // the route list, by route type
    LineNode connected;                // the line dialled last
    LineNode next;                     // the line the next change of line starts from
    int searchArea = 0;                // the area the last search was made in
    std::atomic<bool> pinging{false};  // a batch speed test runs; read by the latency workers
};

}  // namespace zenrun
