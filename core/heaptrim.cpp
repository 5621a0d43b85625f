#include "core/heaptrim.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc: test for it after this

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zenrun {

void tuneheap() {
#if defined(__GLIBC__)
    constexpr int kBigBlock = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kBigBlock);
    mallopt(M_TRIM_THRESHOLD, kBigBlock);
    mallopt(M_ARENA_MAX, 2);
#endif
}

void returnfreeheap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace zenrun
