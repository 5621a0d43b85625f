/*
 * Exercises the server probe and the URL builders. probehosts asks the primary host, then the
 * secondary, for a reply of dash-separated fields and writes the pieces into the account state.
 * The other helpers build paths and query strings. Every test gives SimHttp its replies in
 * advance, queued under a piece of the address they answer. It then reads back the recorded
 * requests and the state, so no test needs a network. Each case gets its own SimHttp and
 * ClientState, so nothing carries over.
 */
#include "backend/endpoints.h"

#include <gtest/gtest.h>

#include "backend/mystring.h"
#include "core/state/clientstate.h"
#include "platform/sim/simhttp.h"

using namespace zenrun;

namespace {

// Two distinct hosts, so the requests and the serverHost and fallbackHost fields show which host
// was used.
Hosts testhosts() {
    Hosts h;
    h.primary = QStringLiteral("primary.test:9000");
    h.secondary = QStringLiteral("secondary.test:9000");
    return h;
}

const QString kProbe = QStringLiteral("/vpnadmin/useradmin/netcheckkiv11.php");

}  // namespace

TEST(ProbeHosts, CutsTheFiveFields) {
    struct Case {
        const char* reply;
        const char *peer, *version, *hostip, *update, *route;
    } cases[] = {
        {"1.2.3.4-11.1-5.6.7.8-(http://u.test/z.exe)-2", "1.2.3.4", "11.1", "5.6.7.8",
         "http://u.test/z.exe", "2"},
        // An empty third field moves the later ones up; the route flag is cut as the update.
        {"1.2.3.4-11.1--(http://u.test/z.exe)-2", "1.2.3.4", "11.1", "(http://u.test/z.exe)", "2",
         ""},
        // An empty first field the same way.
        {"-11.1-5.6.7.8-(http://u.test/z.exe)-2", "11.1", "5.6.7.8", "(http://u.test/z.exe)", "2",
         ""},
        // Fewer fields leave the rest empty.
        {"1.2.3.4-11.0", "1.2.3.4", "11.0", "", "", ""},
        {"1.2.3.4", "1.2.3.4", "", "", "", ""},
        // The update field: no parentheses, a lone ")", text before "(".
        {"a-b-c-http://u.test/z.exe-2", "a", "b", "c", "http://u.test/z.exe", "2"},
        {"a-b-c-abc)def-2", "a", "b", "c", "abc", "2"},
        {"a-b-c-get(http://u.test)-2", "a", "b", "c", "get", "2"},
        {"a-b-c-(x(y)z)-2", "a", "b", "c", "x", "2"},
        // Only five fields are read; a line break stays on the last one.
        {"a-b-c-(d)-e-f", "a", "b", "c", "d", "e"},
        {"a-b-c-(d)-2\r\n", "a", "b", "c", "d", "2\r\n"},
    };
    for (const Case& c : cases) {
        SimHttp http;
        http.queueBody(QStringLiteral("primary.test"), QString::fromLatin1(c.reply));
        ClientState s;
        // probehosts returns true because the primary answered with a non-empty body.
        ASSERT_TRUE(probehosts(s.account, http, testhosts())) << c.reply;
        EXPECT_EQ(s.account.peerIp, QLatin1String(c.peer)) << c.reply;
        EXPECT_EQ(s.account.newVersion, QLatin1String(c.version)) << c.reply;
        EXPECT_EQ(s.account.serverHostIp, QLatin1String(c.hostip)) << c.reply;
        EXPECT_EQ(s.account.updateUrl, QLatin1String(c.update)) << c.reply;
        // Routes are on only when the fifth field is exactly "2", so "2\r\n" and a missing field
        // both leave them off.
        EXPECT_EQ(s.account.routesEnabled, QLatin1String(c.route) == QLatin1String("2")) << c.reply;
    }
}

TEST(ProbeHosts, PrimaryFirstThenSecondary) {
    {
        SimHttp http;
        http.queueBody(QStringLiteral("primary.test"),
                       QStringLiteral("1.1.1.1-11.0-2.2.2.2-(u)-2"));
        ClientState s;
        ASSERT_TRUE(probehosts(s.account, http, testhosts()));
        EXPECT_EQ(s.account.serverHost, QStringLiteral("primary.test:9000"));
        EXPECT_EQ(s.account.fallbackHost, QStringLiteral("secondary.test:9000"));
        ASSERT_EQ(http.requests.size(), 1);
        EXPECT_EQ(http.requests[0].url, QStringLiteral("http://primary.test:9000") + kProbe);
        EXPECT_EQ(http.requests[0].method, QStringLiteral("GET"));
        EXPECT_EQ(http.requests[0].userAgent, QStringLiteral("tkoxgnk_vvuoa"));
        // The probe allows 30000 ms, while the account dialogs allow 2000 ms.
        EXPECT_EQ(http.requests[0].readTimeoutMs, 30000);
    }
    // An empty reply counts as silence, like a failed request.
    for (const bool primaryEmpty : {true, false}) {
        SimHttp http;
        if (primaryEmpty) http.queueBody(QStringLiteral("primary.test"), QString());
        http.queueBody(QStringLiteral("secondary.test"), QStringLiteral("3.3.3.3-11.0"));
        ClientState s;
        ASSERT_TRUE(probehosts(s.account, http, testhosts()));
        EXPECT_EQ(s.account.serverHost, QStringLiteral("secondary.test:9000"));
        EXPECT_EQ(s.account.fallbackHost, QStringLiteral("primary.test:9000"));
        EXPECT_EQ(s.account.peerIp, QStringLiteral("3.3.3.3"));
        ASSERT_EQ(http.requests.size(), 2);
        EXPECT_EQ(http.requests[1].url, QStringLiteral("http://secondary.test:9000") + kProbe);
    }
}

// The primary has nothing queued and the secondary answers empty. The result is false, both hosts
// were asked, and the account keeps its old values with no fallback set.
TEST(ProbeHosts, BothSilentChangesNothing) {
    SimHttp http;
    http.queueBody(QStringLiteral("secondary.test"), QString());
    ClientState s;
    s.account.serverHost = QStringLiteral("kept");
    s.account.peerIp = QStringLiteral("kept");
    EXPECT_FALSE(probehosts(s.account, http, testhosts()));
    EXPECT_EQ(s.account.serverHost, QStringLiteral("kept"));
    EXPECT_EQ(s.account.peerIp, QStringLiteral("kept"));
    EXPECT_TRUE(s.account.fallbackHost.isEmpty());
    EXPECT_EQ(http.requests.size(), 2);
}

// Index 0 gives the same path as Simplified, which has no suffix; English adds "_en" and
// Traditional "_tw" before ".php".
TEST(Endpoints, LanguageForms) {
    EXPECT_EQ(langpath(paths::kUserCheck, languageFromIndex(0)),
              QStringLiteral("/vpnadmin/useradmin/usercheckkiv11.php"));
    EXPECT_EQ(langpath(paths::kUserCheck, Language::Simplified),
              QStringLiteral("/vpnadmin/useradmin/usercheckkiv11.php"));
    EXPECT_EQ(langpath(paths::kVpnList, Language::English),
              QStringLiteral("/vpnadmin/useradmin/vpnlistkiv11_en.php"));
    EXPECT_EQ(langpath(paths::kRouteList, Language::Traditional),
              QStringLiteral("/vpnadmin/useradmin/routelistkiv11_tw.php"));
}

// '&', '=', ' ', '#', '?', '%' and '+' are all percent-encoded, so a value cannot end its
// parameter or start a new one.
TEST(Endpoints, QueryValuesCannotAddParameters) {
    EXPECT_EQ(queryvalue(QStringLiteral("demo")), QStringLiteral("demo"));
    EXPECT_EQ(queryvalue(QStringLiteral("a&b=c d")), QStringLiteral("a%26b%3Dc%20d"));
    EXPECT_EQ(queryvalue(QStringLiteral("x#y?z%+")), QStringLiteral("x%23y%3Fz%25%2B"));
    // In the ANSI code page (GBK), not UTF-8.
    EXPECT_EQ(queryvalue(QStringLiteral("张三")), QStringLiteral("%D5%C5%C8%FD"));
}

// vpnlisturl takes the view user it is given. flushvpnlisturl takes the session user name,
// encoded, so "a&viewstr=b" cannot add a second viewstr. The doubled "&&" is expected exactly as
// written.
TEST(Endpoints, LineListUrls) {
    ClientState s;
    s.account.serverHost = QStringLiteral("h.test:9000");
    s.codes.viewCode = QStringLiteral("0a1b2c3d");
    s.account.userName = QStringLiteral("a&viewstr=b");
    s.ui.language = Language::English;
    EXPECT_EQ(vpnlisturl(s.account, s.codes, s.ui.language, QStringLiteral("bob")),
              QStringLiteral("http://h.test:9000/vpnadmin/useradmin/vpnlistkiv11_en.php"
                             "?viewstr=0a1b2c3d&&viewuser=bob"));
    s.ui.language = Language::Simplified;
    EXPECT_EQ(flushvpnlisturl(s.account, s.codes, s.ui.language),
              QStringLiteral("http://h.test:9000/vpnadmin/useradmin/flushvpnlistkiv11.php"
                             "?viewstr=0a1b2c3d&&viewuser=a%26viewstr%3Db"));
}

// Only properties of the built-in hosts are checked, not their values.
TEST(Endpoints, DefaultHostsAreBuildConstants) {
    const Hosts h = Hosts::defaults();
    EXPECT_FALSE(h.primary.isEmpty());
    EXPECT_NE(h.primary, h.secondary);
    EXPECT_TRUE(h.customerService.startsWith(QStringLiteral("http://")));
}
