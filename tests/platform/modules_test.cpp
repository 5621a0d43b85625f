#include "platform/modules.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include "core/chartable.h"

using namespace zenrun;

// The tests find the program's parts through $ZENRUN_MODULE_DIR (set for every test): a part
// and its function are found there, and a missing part or function gives null, not a crash.
TEST(Modules, FunctionsOfThePartsOrNull) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("ZENRUN_MODULE_DIR"));
    EXPECT_NE(moduleFunction(kChartableModule, kChartableEntry), nullptr);
    EXPECT_EQ(moduleFunction(kChartableModule, "no_such_function"), nullptr);
    EXPECT_EQ(moduleFunction("zenrun-no-such-part.so", kChartableEntry), nullptr);
}
