#pragma once

namespace zenrun {

// A function of one of the program's own loadable parts (lib/zenrun/NAME), loaded when first
// asked for and kept loaded. The part is looked for in $ZENRUN_MODULE_DIR when that is set,
// then in lib/zenrun under the program's folder (a build tree), then in ../lib/zenrun from it
// (an install: /usr/bin/zenrun, /usr/lib/zenrun). Null when no part of that name loads or it
// lacks the function; why is logged.
void* moduleFunction(const char* module, const char* function);

}  // namespace zenrun
