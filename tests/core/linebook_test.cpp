#include "core/linebook.h"

#include <gtest/gtest.h>

#include "lines/linetestdata.h"

using namespace zenrun;
using zenrun::testing::lineentry;

// The line list follows the INI reader's rules (order kept, names without case, a repeated
// area adds to the first, a repeated name reads its first value) and keeps one record per
// line with a value; a line without one is a name only.
TEST(LineBook, OneRecordPerLineByTheListsRules) {
    const LineBook book = LineBook::parse(
        QStringLiteral("stray=ignored\r\n[电信区]\r\n") +
        lineentry(QStringLiteral("上海1"), QStringLiteral("10.0.0.1"), QStringLiteral("90%,1,3")) +
        QStringLiteral("; a comment\r\n停用=\r\n") +
        lineentry(QStringLiteral("上海1"), QStringLiteral("10.0.0.9"), QStringLiteral("10%,0,5")) +
        QStringLiteral("[Overseas]\n") +
        lineentry(QStringLiteral("HK"), QStringLiteral("10.1.0.1"), QStringLiteral(",1,4")) +
        QStringLiteral("[overseas]\n") +
        lineentry(QStringLiteral("hk"), QStringLiteral("10.1.0.2"), QStringLiteral("5%,2,1")) +
        QStringLiteral("empty=\nEMPTY=") + zenrun::testing::encodeaddr(QStringLiteral("10.1.0.3")) +
        QStringLiteral(",1%,1,1\n"));
    EXPECT_EQ(book.sections(), QStringList({"电信区", "Overseas"}));
    EXPECT_FALSE(book.sectionExists(QStringLiteral("stray")));
    EXPECT_EQ(book.keys(QStringLiteral("电信区")), QStringList({"上海1", "停用", "上海1"}));
    EXPECT_EQ(book.keys(QStringLiteral("OVERSEAS")), QStringList({"HK", "hk", "empty", "EMPTY"}));

    // Both 上海1 rows read the first value, each with a record of its own.
    const std::vector<LineNode>& east = book.lines(QStringLiteral("电信区"));
    ASSERT_EQ(east.size(), 2u);
    EXPECT_NE(east[0], east[1]);
    for (const LineNode& n : east) {
        EXPECT_EQ(n->name, QStringLiteral("上海1"));
        EXPECT_EQ(n->ip, QStringLiteral("10.0.0.1"));
        EXPECT_EQ(n->onlinerate, QStringLiteral("90%"));
        EXPECT_TRUE(n->l2tp);
        EXPECT_EQ(n->marknum, QStringLiteral("3"));
        EXPECT_EQ(n->delay, QStringLiteral("NA"));
    }
    EXPECT_EQ(book.line(QStringLiteral("电信区"), QStringLiteral("上海1")), east[0]);
    EXPECT_FALSE(book.line(QStringLiteral("电信区"), QStringLiteral("停用")));

    // The empty second field shifts the rest; a name only differing in case is the same
    // name; the first "empty" has no value, so neither has its namesake.
    const std::vector<LineNode>& over = book.lines(QStringLiteral("overseas"));
    ASSERT_EQ(over.size(), 2u);
    EXPECT_EQ(over[0]->onlinerate, QStringLiteral("1"));
    EXPECT_FALSE(over[0]->l2tp);  // "4" read as the L2TP field
    EXPECT_EQ(over[0]->marknum, QString());
    EXPECT_EQ(over[1]->name, QStringLiteral("hk"));
    EXPECT_EQ(over[1]->ip, QStringLiteral("10.1.0.1"));
    EXPECT_EQ(book.line(QStringLiteral("OverSeas"), QStringLiteral("Hk")), over[0]);
    EXPECT_FALSE(book.line(QStringLiteral("Overseas"), QStringLiteral("EMPTY")));
    EXPECT_FALSE(book.line(QStringLiteral("missing"), QStringLiteral("HK")));
    EXPECT_TRUE(book.lines(QStringLiteral("missing")).empty());
    EXPECT_TRUE(LineBook::parse(QString()).isEmpty());
}

// A long area: every repeated name, in whatever case and however far down, still reads the
// value of its first line, and every name keeps its place.
TEST(LineBook, RepeatsFarDownALongAreaReadTheirFirstValue) {
    QString text = QStringLiteral("[大区]\n");
    constexpr int kNames = 3000;
    for (int i = 0; i < kNames; ++i)
        text += lineentry(QStringLiteral("Line%1").arg(i),
                          QStringLiteral("10.%1.%2.1").arg(i / 250).arg(i % 250),
                          QStringLiteral("%1%,1,2").arg(i % 100));
    for (int i = kNames - 1; i >= 0; i -= 7)
        text += lineentry(QStringLiteral("LINE%1").arg(i), QStringLiteral("10.250.0.1"),
                          QStringLiteral("1%,0,9"));
    const LineBook book = LineBook::parse(text);
    const std::vector<LineNode>& lines = book.lines(QStringLiteral("大区"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kNames + (kNames + 6) / 7));
    for (std::size_t k = kNames; k < lines.size(); ++k) {
        const int i = kNames - 1 - static_cast<int>(k - kNames) * 7;
        EXPECT_EQ(lines[k]->name, QStringLiteral("LINE%1").arg(i));
        EXPECT_EQ(lines[k]->ip, QStringLiteral("10.%1.%2.1").arg(i / 250).arg(i % 250));
        EXPECT_EQ(lines[k]->onlinerate, QStringLiteral("%1%").arg(i % 100));
        EXPECT_NE(lines[k], lines[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(book.keys(QStringLiteral("大区")).size(), static_cast<qsizetype>(lines.size()));
}
