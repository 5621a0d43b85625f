#include "core/heaptrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zenrun {

void returnfreeheap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace zenrun
