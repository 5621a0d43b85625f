#include "core/heaptrim.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zenrun {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZENRUN_OWN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZENRUN_OWN_MALLOC 1
#endif
#endif

// Left to itself the C library raises its mapping threshold to the largest block freed so far;
// with the client's rules a block of 200 kB is still mapped on its own after a megabyte was
// freed, and so goes back to the system the moment it is freed.
TEST(HeapRules, BigBlocksStayMappedAfterABiggerOneWasFreed) {
#if !defined(__GLIBC__) || defined(ZENRUN_OWN_MALLOC)
    GTEST_SKIP() << "not the GNU C library's allocator";
#else
    tuneheap();
    void* big = std::malloc(1 << 20);
    ASSERT_NE(big, nullptr);
    static_cast<volatile char*>(big)[0] = 1;
    std::free(big);
    const std::size_t mappedBefore = mallinfo2().hblks;
    void* block = std::malloc(200 * 1024);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1);
    std::free(block);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore);
    returnfreeheap();  // and handing back the free heap is safe at any time
#endif
}

}  // namespace
}  // namespace zenrun
