#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace zenrun;

namespace {
QByteArray bytes(const char* s) { return QByteArray(s); }
}  // namespace

// The back-end's code page both ways: what it holds goes through unchanged, what it cannot
// hold becomes "?" (one per character, a surrogate pair included), and bytes that are no
// character read as U+FFFD without losing what follows.
TEST(CodePage, GbkBothWaysWithWhatItCannotHold) {
    const QString text = QStringLiteral("中文线路：华东电信 abc123");
    const QByteArray gbk = bytes(
        "\xd6\xd0\xce\xc4\xcf\xdf\xc2\xb7\xa3\xba\xbb\xaa\xb6\xab\xb5\xe7\xd0\xc5 abc123");
    EXPECT_EQ(toCodePage(text, "GBK"), gbk);
    EXPECT_EQ(fromCodePage(gbk, "GBK"), text);

    struct Encode {
        QString text;
        QByteArray expected;
    };
    const Encode encodes[] = {
        {QString(), QByteArray()},
        {QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("b"),
         "a?b"},                                                   // one character, two units
        {QString::fromUtf8("\xE0\xB8\x81\xE0\xB8\x82"), "??"},     // Thai: not in GBK
        {QStringLiteral("x") + QChar(0xD800), "x?"},               // a lone surrogate at the end
        {QString::fromUtf8("\xE2\x82\xAC"), "\x80"},               // the euro sign
    };
    for (const Encode& c : encodes) EXPECT_EQ(toCodePage(c.text, "GBK"), c.expected) << c.text.toStdString();

    struct Decode {
        QByteArray bytes;
        QString expected;
    };
    const QChar bad = QChar::ReplacementCharacter;
    const Decode decodes[] = {
        {bytes("\xb3\xc9\xb9\xa6"), QStringLiteral("成功")},
        {bytes("a\xff" "b"), QStringLiteral("a") + bad + QStringLiteral("b")},
        {bytes("\xb3\xc9\xb9"), QStringLiteral("成") + bad},  // cut off at the end
        {bytes("\x81\x20z"), QString(bad) + QStringLiteral(" z")},
    };
    for (const Decode& c : decodes)
        EXPECT_EQ(fromCodePage(c.bytes, "GBK"), c.expected) << c.bytes.toHex().constData();
}

// Text longer than one conversion buffer, with bad bytes near the buffer's edges, comes out
// whole; an unknown code page gives nothing, so callers can fall back.
TEST(CodePage, LongTextAndUnknownCodePage) {
    QString text;
    QByteArray gbk;
    for (int i = 0; i < 3000; ++i) {
        text += i % 3 ? QStringLiteral("线") : QStringLiteral("x");
        gbk += i % 3 ? bytes("\xcf\xdf") : bytes("x");
    }
    EXPECT_EQ(toCodePage(text, "GBK"), gbk);
    EXPECT_EQ(fromCodePage(gbk, "GBK"), text);
    QByteArray broken = gbk;
    broken.insert(1023, '\xff');
    const std::optional<QString> read = fromCodePage(broken, "GBK");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->count(QChar::ReplacementCharacter), 1);
    EXPECT_EQ(read->size(), text.size() + 1);

    EXPECT_FALSE(toCodePage(text, "NO-SUCH-CODE-PAGE"));
    EXPECT_FALSE(fromCodePage(gbk, "NO-SUCH-CODE-PAGE"));
    EXPECT_EQ(fromCodePage(bytes("abc"), "UTF-8"), QStringLiteral("abc"));
}
