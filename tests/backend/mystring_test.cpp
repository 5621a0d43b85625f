/*
 * Tests the string helper class and its registry- and HTTP-backed variant. Splitting fills a fixed
 * number of piece slots, replacement can return its result or also store it as the working text,
 * page fetching turns every failure into empty text, and registry access reads and writes typed
 * values. Every input is built from UTF-8 literals through u, so the Chinese cases reach the code
 * as real characters. The registry tests share one fixture whose helper sits over a simulated HTTP
 * service and a RegStore. Each read or write acts on the key opened and the value name set most
 * recently, so openkey and setvaluename must come first.
 */
#include "backend/mystring.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/regstore.h"
#include "platform/sim/simhttp.h"

using namespace zenrun;

// googletest calls this overload when it prints a QString in a failed expectation, so the text
// shows as quoted UTF-8 instead of an unreadable object dump.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {
// Decodes the literal as UTF-8 so that Chinese table entries compare as characters and not as
// Latin-1 bytes.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}
}  // namespace

// The table pins the splitting rule. Empty pieces are skipped: "a--b" gives a and b, and "-a-b"
// loses its leading empty piece. Only the first five pieces are kept, and unused slots stay empty.
// For example, "1-2-3-4-5-6-7" fills slots 0 to 4 with 1 to 5 and drops 6 and 7. The separator is
// matched with case and may be longer than one character. An empty separator leaves the whole text
// as one piece.
TEST(Split, PieceRule) {
    struct Case {
        const char* text;
        const char* sep;
        std::array<const char*, 5> out;
    } cases[] = {
        {"a--b", "-", {"a", "b", "", "", ""}},
        {"(x)", "(", {"x)", "", "", "", ""}},
        {"a-", "-", {"a", "", "", "", ""}},
        {"-a-b", "-", {"a", "b", "", "", ""}},
        {"1-2-3-4-5-6-7", "-", {"1", "2", "3", "4", "5"}},
        {"", "-", {"", "", "", "", ""}},
        {"abc", "-", {"abc", "", "", "", ""}},
        {"---", "-", {"", "", "", "", ""}},
        {"ok-", "-", {"ok", "", "", "", ""}},
        {"a<>b<><>c<>", "<>", {"a", "b", "c", "", ""}},
        {"aXbxc", "x", {"aXb", "c", "", "", ""}},  // the separator matches with case
        {"a-b", "", {"a-b", "", "", "", ""}},      // no separator: one piece
        {"线路1|电信|上海", "|", {"线路1", "电信", "上海", "", ""}},
    };
    // All five slots are compared for every case, so a stray piece left in a trailing slot fails.
    // The message names the case and the slot index.
    for (const auto& c : cases) {
        const strings s(u(c.text));
        const auto got = s.split5(u(c.sep));
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(got[i], u(c.out[i]))
                << "\"" << c.text << "\" at \"" << c.sep << "\", piece " << i;
    }
}

// The ten-slot split follows the same rule: of twelve pieces only 1 to 10 are kept.
TEST(Split, TenPiecesAndTheRestIgnored) {
    strings s(u("1-2-3-4-5-6-7-8-9-10-11-12"));
    const auto got = s.split10(u("-"));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], QString::number(i + 1));
    // Reusing the object after settext shows that the split reads the new text. Slots past the
    // last piece come back empty and carry nothing over from the earlier twelve-piece split.
    s.settext(u("x-"));
    const auto two = s.split10(u("-"));
    EXPECT_EQ(two[0], u("x"));
    for (std::size_t i = 1; i < 10; ++i) EXPECT_EQ(two[i], u(""));
    // splitpieces returns a list of exactly the requested count: "a-b-c" with 2 yields a and b,
    // and c is dropped.
    EXPECT_EQ(splitpieces(u("a-b-c"), u("-"), 2), (QStringList{u("a"), u("b")}));
}

// The default constructor gives empty text, and the integer constructor gives the decimal form
// with its minus sign.
TEST(WorkingText, ConstructorsAndSetText) {
    EXPECT_EQ(strings().gettext(), u(""));
    EXPECT_EQ(strings(u("abc")).gettext(), u("abc"));
    EXPECT_EQ(strings(qint64{-42}).gettext(), u("-42"));
    strings s(u("a"));
    s.settext(u("b"));
    EXPECT_EQ(s.gettext(), u("b"));
}

// Each case runs twice. With store false, the call must return the result and leave the working
// text as it was. With store true, the result must become the working text. Default flags replace
// only the first match, with case. ReplaceAll and IgnoreCase widen this independently, as the
// three "Abc abc ABC" rows show. The "aaa" row gives "aaaaaa", so inserted text is never scanned
// again.
TEST(Replace, FlagsAndStore) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        strings::ReplaceFlags flags;
        const char* out;
    } cases[] = {
        {"a.b.c", ".", "-", strings::ReplaceFlags(), "a-b.c"},
        {"a.b.c", ".", "-", strings::ReplaceAll, "a-b-c"},
        {"Abc abc ABC", "abc", "x", strings::ReplaceAll, "Abc x ABC"},
        {"Abc abc ABC", "abc", "x", strings::IgnoreCase, "x abc ABC"},
        {"Abc abc ABC", "abc", "x", strings::ReplaceAll | strings::IgnoreCase, "x x x"},
        {"abc", "", "x", strings::ReplaceAll, "abc"},  // empty pattern: nothing replaced
        {"aaa", "a", "aa", strings::ReplaceAll, "aaaaaa"},
        {"", "a", "b", strings::ReplaceAll, ""},
        {"中文<br>线路", "<br>", "\n", strings::ReplaceAll, "中文\n线路"},
    };
    for (const auto& c : cases) {
        strings s(u(c.text));
        EXPECT_EQ(s.replace(u(c.from), u(c.to), false, c.flags), u(c.out))
            << c.text << " / " << c.from;
        EXPECT_EQ(s.gettext(), u(c.text)) << "without store the working text stays";
        s.replace(u(c.from), u(c.to), true, c.flags);
        EXPECT_EQ(s.gettext(), u(c.out)) << "with store the result becomes the working text";
    }
    // The overload taking a Qt::CaseSensitivity replaces every occurrence. On "a.B.b" it gives
    // "a.B.x" with case and "a.x.x" without.
    strings s(u("a.B.b"));
    EXPECT_EQ(s.replace(u("b"), u("x"), false), u("a.B.x"));  // default: every occurrence
    EXPECT_EQ(s.replace(u("b"), u("x"), false, Qt::CaseInsensitive), u("a.x.x"));
}

// A fetch sends one GET with the fixed user agent and a 30000 ms read timeout. With store false
// the reply is only returned and "old" stays; with store true the reply replaces the working text.
TEST(GetHtml, FixedUserAgentTimeOutAndStore) {
    SimHttp http;
    RegStore reg;
    http.queueBody(u("/page"), u("reply"));
    strings4 s(http, reg);
    s.settext(u("old"));
    EXPECT_EQ(s.gethtml(u("http://127.0.0.1/page"), false), u("reply"));
    EXPECT_EQ(s.gettext(), u("old"));
    ASSERT_EQ(http.requests.size(), 1);
    EXPECT_EQ(http.requests[0].method, u("GET"));
    EXPECT_EQ(http.requests[0].userAgent, u("tkoxgnk_vvuoa"));
    EXPECT_EQ(http.requests[0].readTimeoutMs, 30000);

    http.queueBody(u("/page"), u("stored"));
    EXPECT_EQ(s.gethtml(u("http://127.0.0.1/page"), true), u("stored"));
    EXPECT_EQ(s.gettext(), u("stored"));
    // A failure stores the empty text too.
    EXPECT_EQ(s.gethtml(u("http://127.0.0.1/unanswered"), true), u(""));
    // Nothing is queued for the unanswered URL, so it counts as a failure, and the stored empty
    // text overwrites "stored".
    EXPECT_EQ(s.gettext(), u(""));
}

// Both a 404 that carries a body and a 200 whose transfer reported an error come back as empty
// text; the received body is discarded.
TEST(GetHtml, EveryFailureIsEmptyText) {
    SimHttp http;
    HttpReply notFound;
    notFound.status = 404;
    notFound.body = u("Not Found");
    http.queue(u("/404"), notFound);
    EXPECT_EQ(gethtml(http, u("http://127.0.0.1/404")), u(""));

    // A 2xx answer whose transfer broke off: what arrived is no text to use.
    HttpReply cut;
    cut.status = 200;
    cut.body = u("[east]");
    cut.error = u("remote host closed the connection");
    http.queue(u("/cut"), cut);
    EXPECT_EQ(gethtml(http, u("http://127.0.0.1/cut")), u(""));
}

// s_ is declared after http_ and reg_, so both already exist when it is constructed with them.
class Registry4 : public ::testing::Test {
  protected:
    SimHttp http_;
    RegStore reg_;
    strings4 s_{http_, reg_};
};

// Without create, opening a missing key fails and makes nothing. With create, the key is made. One
// leading backslash is dropped, key names match regardless of case, and an empty path opens the
// base key itself.
TEST_F(Registry4, OpenKeyCreatesOnlyWhenAsked) {
    EXPECT_FALSE(s_.openkey(u("Software\\zididov"), false));
    EXPECT_FALSE(reg_.keyExists(Hive::CurrentUser, u("Software\\zididov")));
    EXPECT_TRUE(s_.openkey(u("\\Software\\zididov"), true));  // one leading backslash dropped
    EXPECT_TRUE(reg_.keyExists(Hive::CurrentUser, u("Software\\zididov")));
    EXPECT_TRUE(s_.openkey(u("SOFTWARE\\ZIDIDOV"), false));  // names match without case
    EXPECT_TRUE(s_.openkey(u(""), false));                   // the base (here the root) itself
}

// The raw reads show that writebool stores 1 or 0 as an integer. readstring(false) returns the
// value and leaves the working text empty; readstring(true) also stores the value there.
TEST_F(Registry4, WritesAndReadsTypedValues) {
    ASSERT_TRUE(s_.openkey(u("Software\\zididov"), true));
    s_.setvaluename(u("username"));
    s_.writestring(u("张三"));
    s_.setvaluename(u("savepassword"));
    s_.writebool(true);
    s_.setvaluename(u("saveautodial"));
    s_.writebool(false);

    EXPECT_EQ(reg_.readInteger(Hive::CurrentUser, u("Software\\zididov"), u("savepassword")), 1);
    EXPECT_EQ(reg_.readInteger(Hive::CurrentUser, u("Software\\zididov"), u("saveautodial")), 0);

    s_.setvaluename(u("username"));
    EXPECT_EQ(s_.readstring(false), u("张三"));
    EXPECT_EQ(s_.gettext(), u(""));
    EXPECT_EQ(s_.readstring(true), u("张三"));
    EXPECT_EQ(s_.gettext(), u("张三"));
    s_.setvaluename(u("savepassword"));
    EXPECT_TRUE(s_.readbool());
    s_.setvaluename(u("saveautodial"));
    EXPECT_FALSE(s_.readbool());

    // The empty name is the key's default value.
    s_.setvaluename(u(""));
    EXPECT_EQ(s_.readstring(false), u(""));
    s_.writestring(u("default"));
    EXPECT_EQ(s_.readstring(false), u("default"));
}

// A missing value reads as an empty string, which with store also clears "before", and reads as
// false for a bool. A value of the wrong type throws RegistryError instead: the string "1" is not
// read as a bool, and an integer is not read as a string.
TEST_F(Registry4, MissingValuesReadEmptyWrongTypesRaise) {
    ASSERT_TRUE(s_.openkey(u("Software\\zididov"), true));
    s_.settext(u("before"));
    s_.setvaluename(u("nothing"));
    EXPECT_EQ(s_.readstring(true), u(""));
    EXPECT_EQ(s_.gettext(), u(""));
    EXPECT_FALSE(s_.readbool());

    s_.setvaluename(u("username"));
    s_.writestring(u("1"));
    EXPECT_THROW(s_.readbool(), RegistryError);
    s_.setvaluename(u("acltime"));
    s_.writebool(true);
    EXPECT_THROW(s_.readstring(false), RegistryError);
}

// After a failed open, key A is no longer the open key. Writes throw, reads return empty, and no
// value "v" reaches A.
TEST_F(Registry4, FailedOpenClosesThePreviousKey) {
    ASSERT_TRUE(s_.openkey(u("Software\\A"), true));
    ASSERT_FALSE(s_.openkey(u("Software\\B"), false));
    s_.setvaluename(u("v"));
    EXPECT_THROW(s_.writestring(u("x")), RegistryError);
    EXPECT_THROW(s_.writebool(true), RegistryError);
    EXPECT_EQ(s_.readstring(false), u(""));
    EXPECT_FALSE(reg_.valueExists(Hive::CurrentUser, u("Software\\A"), u("v")));
}

// setrootkey chooses the hive for later opens, so a key created under LocalMachine leaves no trace
// under CurrentUser.
TEST_F(Registry4, RootKeyChoosesTheHive) {
    s_.setrootkey(Hive::LocalMachine);
    ASSERT_TRUE(s_.openkey(u("SOFTWARE\\ravadeviz"), true));
    s_.setvaluename(u("AREACombobox2"));
    s_.writestring(u("华东"));
    EXPECT_EQ(reg_.readString(Hive::LocalMachine, u("SOFTWARE\\ravadeviz"), u("AREACombobox2")),
              u("华东"));
    EXPECT_FALSE(reg_.keyExists(Hive::CurrentUser, u("SOFTWARE\\ravadeviz")));
}

// A plain file sits where the store's folder would have to be. Creating the key therefore throws
// RegistryError, while the same open without create returns false instead of throwing.
TEST(Registry4Errors, WriteThatCannotBeStoredRaises) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The hive's folder would have to be created where a plain file is.
    const QString blocker = dir.path() + u("/file");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    SimHttp http;
    RegStore reg(blocker + u("/user.reg"));
    strings4 s(http, reg);
    EXPECT_THROW(s.openkey(u("Software\\zididov"), true), RegistryError);
    EXPECT_FALSE(s.openkey(u("Software\\zididov"), false));
}
