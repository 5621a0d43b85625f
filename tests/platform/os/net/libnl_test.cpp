#include "platform/os/net/libnl.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zenrun;

namespace {
bool mapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}
}  // namespace

// libnl is mapped only once something asks for it, and then with every function this program
// calls. (A client that never talks rtnetlink, the desktop user's, never maps it.)
TEST(LibNl, LoadedOnFirstUseWithEveryFunction) {
    EXPECT_FALSE(mapped("libnl-route-3.so"));
    EXPECT_FALSE(mapped("libnl-3.so"));
    const LibNl* nl = libnl();
    ASSERT_NE(nl, nullptr);
    EXPECT_TRUE(mapped("libnl-route-3.so"));
#define ZENRUN_LIBNL_CHECK(name) EXPECT_NE(nl->name, nullptr) << #name;
    ZENRUN_LIBNL_FUNCTIONS(ZENRUN_LIBNL_CHECK)
#undef ZENRUN_LIBNL_CHECK
    EXPECT_EQ(libnl(), nl);

    // A socket through the table, as the route and link services open theirs.
    nl_sock* sk = nl->nl_socket_alloc();
    ASSERT_NE(sk, nullptr);
    nl->nl_socket_free(sk);
}
