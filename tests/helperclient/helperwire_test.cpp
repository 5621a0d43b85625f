// The route plan's answer on the wire: only the routes that failed travel back, and the
// client puts one result per route of its plan together again from them.
#include "helperapi/helperwire.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace zenrun::helperbus {
namespace {

TEST(RouteFailures, CarryOnlyTheFailedRoutesAndGiveBackOneResultPerRoute) {
    struct Case {
        const char* what;
        std::vector<int> results;
        int bytes;
    };
    const Case cases[] = {
        {"a plan that went through whole", std::vector<int>(2000, 0), 0},
        {"the first and the last failed", {EINVAL, 0, 0, EEXIST}, 16},
        {"every route failed", {EPERM, ESRCH}, 16},
        {"a negative result", {0, -1}, 8},
        {"an empty plan", {}, 0},
    };
    for (const Case& k : cases) {
        const RouteFailures f = RouteFailures::of(k.results);
        EXPECT_EQ(f.bytes.size(), k.bytes) << k.what;
        EXPECT_EQ(f.results(k.results.size()), k.results) << k.what;
    }
}

TEST(RouteFailures, APlaceOutsideThePlanOrATornRecordIsLeftOut) {
    const QByteArray one = RouteFailures::of({0, EINVAL}).bytes;       // place 1
    const QByteArray far = RouteFailures::of({0, 0, 0, 0, ESRCH}).bytes;  // place 4
    EXPECT_EQ((RouteFailures{one + far}.results(2)), (std::vector<int>{0, EINVAL}));
    EXPECT_EQ((RouteFailures{one + far.left(5)}.results(2)), (std::vector<int>{0, EINVAL}));
    EXPECT_EQ((RouteFailures{one.left(7)}.results(2)), (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace zenrun::helperbus
