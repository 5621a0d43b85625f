#include "settings/optionstore.h"

#include <gtest/gtest.h>

using namespace zenrun;
using std::chrono::seconds;

// A switch is stored as a number: 1 for on, 0 for off; whatever else is stored and is not 0
// reads as on, and a switch never stored reads as off.
TEST(OptionStore, SwitchesBetweenTheStoreAndBool) {
    const struct {
        std::optional<qint32> stored;
        bool on;
    } reads[] = {{std::nullopt, false}, {0, false}, {1, true}, {7, true}, {-1, true}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.stored ? std::to_string(*r.stored) : std::string("missing"));
        EXPECT_EQ(switchFromStored(r.stored), r.on);
    }
    EXPECT_EQ(storedSwitch(true), 1);
    EXPECT_EQ(storedSwitch(false), 0);
    for (const bool on : {false, true}) EXPECT_EQ(switchFromStored(storedSwitch(on)), on);
}

// An interval is the text typed; only a whole number a 32-bit integer holds is one. The
// limits (at least 30 or 15 seconds, what a timer takes) are the users' business, not the
// store's.
TEST(OptionStore, IntervalsFromTheirText) {
    const struct {
        const char* text;
        std::optional<seconds> interval;
    } cases[] = {
        {"30", seconds(30)},    {"0", seconds(0)},
        {"-5", seconds(-5)},    {"2147483647", seconds(2147483647)},
        {"", std::nullopt},     {"abc", std::nullopt},
        {"45.5", std::nullopt}, {"1e3", std::nullopt},
        {"x15", std::nullopt},  {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(intervalFromText(QString::fromLatin1(c.text)), c.interval);
    }
}
