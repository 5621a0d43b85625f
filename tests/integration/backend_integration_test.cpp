// The client's endpoint code against a real zenrun-backend on loopback: every endpoint's
// replies as the client reads them, the language forms, the code page on the wire and the
// fault switches.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include "backend/endpoints.h"
#include "backend/mystring.h"
#include "backendfixture.h"
#include "core/state/clientstate.h"
#include "core/textutil.h"
#include "platform/os/desktop/qthttp.h"

using namespace zenrun;
using zenrun::testing::BackendFixture;

namespace {

// Whole reply tokens shared by the back-end and the client. kAccept is the complete body of an
// accepting IP check, kSepA and kSepB split the issue and account forms of that reply, and
// kOverLimit is the status reply once an account has too many sessions.
const QString kAccept = QStringLiteral("a91e7d02kb6wq3f5e80d4c17b9f2ea06");
const QString kSepA = QStringLiteral("5d3c9b27f0e61a48d9b5c03e7a2f6d19");
const QString kSepB = QStringLiteral("5d3c9b27f0e61a48d9b5c03e7a2f6d18");
const QString kOverLimit = QStringLiteral("7f1c04e9ab3d58c26e90f7a41b8d3c65");

// Index 0 is the default. The login cases show indices 0 and 1 getting the same Simplified reply,
// 2 English and 3 Traditional.
QString path(const char* p, int langindex = 0) {
    return langpath(p, languageFromIndex(langindex));
}

// A fresh QtHttp for each request, with a 4000 ms time-out. EXPECT rather than ASSERT lets a
// failed request still return its body, so the caller's comparison reports as well.
QString post(BackendFixture& b, const QString& p, const FormFields& form) {
    QtHttp http;
    const HttpReply r = http.post(b.url(p), form, 4000, QStringLiteral("test"));
    EXPECT_TRUE(r.ok) << p.toStdString() << ": " << r.error.toStdString();
    return r.body;
}

// Uses the client's own gethtml. The fault tests show a failed or timed-out read coming back as an
// empty string.
QString get(BackendFixture& b, const QString& p, int timeoutMs = kGetReadTimeoutMs) {
    QtHttp http;
    return gethtml(http, b.url(p), timeoutMs);
}

// A session as the login leaves it for `user`.
void signin(ClientState& s, const BackendFixture& b, const QString& user, const QString& pass,
            int langindex = 0) {
    s.account.serverHost = b.host();
    s.account.userName = user;
    s.account.password = pass;
    s.ui.language = languageFromIndex(langindex);
    // The view code is derived from the name and the password. The list URLs carry it, which is
    // why a wrong password or a cleared code gets the empty list below.
    s.codes.viewCode = logincodes(user, pass).viewcode;
}

// The same chain the client goes through: login codes, then first-show codes from their user and
// pass codes, then connect codes. The check code therefore depends only on the name and password,
// and the test can compute the one the client would send.
QString checkcode(const QString& user, const QString& pass) {
    const LoginCodes lc = logincodes(user, pass);
    const FirstShowCodes fs = firstshowcodes(lc.usercode, lc.passcode);
    return connectcodes(fs.chaincode1, fs.chaincode2, pass).checkcode;
}

FormFields ipcheckform(const QString& serverip, const QString& user, const QString& pass,
                       const QString& code) {
    return {{QStringLiteral("serverip"), serverip},
            {QStringLiteral("username"), user},
            {QStringLiteral("Upassword"), pass},
            {QStringLiteral("checkcode"), code}};
}

// Only the unique id and the user name vary. The status tests rely on the back-end counting live
// sessions per unique id, so "A" sent twice is one session.
FormFields statusform(const QString& user, const QString& uniqueid) {
    return {{QStringLiteral("serverip"), QStringLiteral("127.0.1.2")},
            {QStringLiteral("userpeerip"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("clientip"), QStringLiteral("10.8.0.2")},
            {QStringLiteral("uniqueid"), uniqueid},
            {QStringLiteral("username"), user},
            {QStringLiteral("xmitdata"), QStringLiteral("1024")},
            {QStringLiteral("recvdata"), QStringLiteral("4096")},
            {QStringLiteral("onlinetime"), QStringLiteral("90000")}};
}

// The demo data with extra accounts (name, password).
QJsonObject withaccounts(std::initializer_list<std::pair<QString, QString>> accounts) {
    // Each added account gets the same fixed expiry date, which the non-ASCII login case expects
    // to see in its reply.
    QJsonObject data = BackendFixture::demoData();
    QJsonArray list = data[QStringLiteral("accounts")].toArray();
    for (const auto& [user, pass] : accounts)
        list.append(QJsonObject{{QStringLiteral("user"), user},
                                {QStringLiteral("password"), pass},
                                {QStringLiteral("expires"), QStringLiteral("2030-01-01")}});
    // toArray() returns a copy, so the list must be stored back or the new accounts are lost.
    data[QStringLiteral("accounts")] = list;
    return data;
}

struct DemoLine {
    QString area, name, address, onlinerate, l2tp, type, ipcheck;
};

// Flattens every area's lines from the demo data. The suffix picks the name key, so "_en" reads
// "name_en". l2tp is turned into text so it compares directly with the field on the wire.
std::vector<DemoLine> demolines(const QString& lang = {}) {
    std::vector<DemoLine> out;
    const QString nameKey = QStringLiteral("name") + lang;
    for (const QJsonValue a : BackendFixture::demoData()[QStringLiteral("areas")].toArray())
        for (const QJsonValue l : a[QStringLiteral("lines")].toArray())
            out.push_back({a[nameKey].toString(), l[nameKey].toString(),
                           l[QStringLiteral("address")].toString(),
                           l[QStringLiteral("onlinerate")].toString(),
                           QString::number(l[QStringLiteral("l2tp")].toInt()),
                           l[QStringLiteral("type")].toString(),
                           l[QStringLiteral("ipcheck")].toString()});
    return out;
}

// The primary's hosts with the second fixture as the fallback back-end.
Hosts probepair(const BackendFixture& primary, const BackendFixture& secondary) {
    // Only the secondary host is swapped, so the rest of the primary's hosts stay as they are.
    Hosts hosts = primary.hosts();
    hosts.secondary = secondary.host();
    return hosts;
}

#define START(backend) ASSERT_TRUE((backend).started()) << (backend).error().toStdString()

}  // namespace

// ---- Host probe ---------------------------------------------------------------------

TEST(BackendProbe, PrimaryAnswers) {
    BackendFixture primary, secondary;
    START(primary);
    START(secondary);
    const Hosts hosts = probepair(primary, secondary);
    QtHttp http;
    ClientState s;
    // On success probehosts fills the account from the answering back-end: the host, its address,
    // the peer address, the new version, the update URL and the routes switch.
    ASSERT_TRUE(probehosts(s.account, http, hosts));
    EXPECT_EQ(s.account.serverHost, primary.host());
    EXPECT_EQ(s.account.fallbackHost, secondary.host());
    EXPECT_EQ(s.account.peerIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.account.newVersion, QStringLiteral("11.0"));
    EXPECT_EQ(s.account.serverHostIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.account.updateUrl,
              QStringLiteral("http://127.0.0.1:9000/kivclient11/zenrun_11_1.tar.gz"));
    EXPECT_TRUE(s.account.routesEnabled);
}

TEST(BackendProbe, OnlySecondaryAnswers) {
    // The fault is given at construction as "path=spec", so the primary closes its network check
    // from its first request on.
    BackendFixture primary(
        {{}, {QString::fromLatin1(paths::kNetCheck) + QStringLiteral("=close")}});
    BackendFixture secondary;
    START(primary);
    START(secondary);
    const Hosts hosts = probepair(primary, secondary);
    QtHttp http;
    ClientState s;
    ASSERT_TRUE(probehosts(s.account, http, hosts));
    EXPECT_EQ(s.account.serverHost, secondary.host());
    // With only the secondary answering the roles swap: the secondary becomes the server host and
    // the primary the fallback.
    EXPECT_EQ(s.account.fallbackHost, primary.host());
    EXPECT_TRUE(s.account.routesEnabled);
}

TEST(BackendProbe, NeitherAnswersLeavesTheSessionAlone) {
    BackendFixture primary, secondary;
    START(primary);
    START(secondary);
    const QString netcheck = QString::fromLatin1(paths::kNetCheck);
    ASSERT_TRUE(primary.setFault(netcheck, QStringLiteral("empty")));
    ASSERT_TRUE(secondary.setFault(netcheck, QStringLiteral("status:503")));
    const Hosts hosts = probepair(primary, secondary);
    QtHttp http;
    ClientState s;
    s.account.serverHost = QStringLiteral("unchanged");
    // When neither back-end answers, the result is false and the account is left exactly as it
    // was, including peerIp.
    EXPECT_FALSE(probehosts(s.account, http, hosts));
    EXPECT_EQ(s.account.serverHost, QStringLiteral("unchanged"));
    EXPECT_TRUE(s.account.peerIp.isEmpty());

    // Switched back at run time, the primary answers again.
    ASSERT_TRUE(primary.setFault(netcheck, QStringLiteral("none")));
    EXPECT_TRUE(probehosts(s.account, http, hosts));
    EXPECT_EQ(s.account.serverHost, primary.host());
}

// ---- Login --------------------------------------------------------------------------

TEST(BackendLogin, RepliesPerCredentialsAndLanguage) {
    // Besides the demo account, an account with non-ASCII name and password is added, to check
    // that the form encoding round-trips.
    BackendFixture b({withaccounts({{QStringLiteral("张三"), QStringLiteral("密码123456")}}), {}});
    START(b);
    struct Case {
        QString user, pass;
        int langindex;
        QString reply;
    } cases[] = {
        {"demo", "demo123", 0, QStringLiteral("到期时间：2027-12-31")},
        {"demo", "demo123", 1, QStringLiteral("到期时间：2027-12-31")},
        {"demo", "demo123", 2, QStringLiteral("Expires: 2027-12-31")},
        {"demo", "demo123", 3, QStringLiteral("到期時間：2027-12-31")},
        {"demo", "wrong", 0, QStringLiteral("error")},
        {"demo", "wrong", 2, QStringLiteral("error")},
        {"nobody", "demo123", 0, QStringLiteral("error")},
        {"demo", "", 0, QStringLiteral("error")},
        {"Demo", "demo123", 0, QStringLiteral("error")},
        // Non-ASCII credentials travel in GBK and are read back in GBK.
        {QStringLiteral("张三"), QStringLiteral("密码123456"), 0,
         QStringLiteral("到期时间：2030-01-01")},
    };
    // "Demo" being refused shows that user names are compared with their case. An empty password
    // is refused like a wrong one.
    for (const Case& c : cases)
        EXPECT_EQ(post(b, path(paths::kUserCheck, c.langindex),
                       {{QStringLiteral("UserID"), c.user}, {QStringLiteral("Upassword"), c.pass}}),
                  c.reply)
            << c.user.toStdString() << "/" << c.pass.toStdString() << " lang " << c.langindex;
}

// ---- Line list ----------------------------------------------------------------------

TEST(BackendLineList, ListsEveryDemoLineWithRecoverableAddresses) {
    BackendFixture b;
    START(b);
    QtHttp http;
    ClientState s;
    signin(s, b, QStringLiteral("demo"), QStringLiteral("demo123"));
    // The normal and the refreshed list URLs must both give the same complete list.
    for (const QString& url : {vpnlisturl(s.account, s.codes, s.ui.language, s.account.userName),
                               flushvpnlisturl(s.account, s.codes, s.ui.language)}) {
        const QString reply = gethtml(http, url);
        ASSERT_FALSE(reply.isEmpty()) << url.toStdString();
        const IniDocument ini = IniDocument::parse(reply);
        const auto lines = demolines();
        // The sections come in the order of the demo data's areas.
        EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("华东"), QStringLiteral("华南"),
                                               QStringLiteral("华北"), QStringLiteral("海外")}));
        int count = 0;
        for (const DemoLine& l : lines) {
            const strings value(ini.value(l.area, l.name));
            const auto f = value.split5(QStringLiteral(","));
            // The address travels encoded; decodelineaddr must give back the stored address, and
            // the next check makes sure it was not sent as plain text.
            EXPECT_EQ(decodelineaddr(f[0]), l.address) << l.name.toStdString();
            EXPECT_NE(f[0], l.address) << "the address must travel in its stored form";
            EXPECT_EQ(f[1], l.onlinerate);
            EXPECT_EQ(f[2], l.l2tp);
            EXPECT_EQ(f[3], l.type);
            ++count;
        }
        // The count runs over the demo data's lines, so this ties the demo data to exactly 12
        // lines, each found above under its area and name.
        EXPECT_EQ(count, 12);
    }
}

TEST(BackendLineList, LanguageForms) {
    BackendFixture b;
    START(b);
    QtHttp http;
    // Index 1 reads the plain name key, 2 the "_en" names and 3 the "_tw" names. The first section
    // shows which form came back.
    for (const auto& [langindex, suffix, firstArea] :
         {std::tuple{1, QString(), QStringLiteral("华东")},
          std::tuple{2, QStringLiteral("_en"), QStringLiteral("East China")},
          std::tuple{3, QStringLiteral("_tw"), QStringLiteral("華東")}}) {
        ClientState s;
        signin(s, b, QStringLiteral("demo"), QStringLiteral("demo123"), langindex);
        const IniDocument ini = IniDocument::parse(
            gethtml(http, vpnlisturl(s.account, s.codes, s.ui.language, s.account.userName)));
        ASSERT_FALSE(ini.isEmpty()) << "lang " << langindex;
        EXPECT_EQ(ini.sections().first(), firstArea);
        for (const DemoLine& l : demolines(suffix))
            EXPECT_EQ(
                decodelineaddr(strings(ini.value(l.area, l.name)).split5(QStringLiteral(","))[0]),
                l.address)
                << l.name.toStdString();
    }
}

TEST(BackendLineList, WrongViewstrOrUserGivesTheEmptyReply) {
    BackendFixture b;
    START(b);
    QtHttp http;
    ClientState s;
    signin(s, b, QStringLiteral("demo"), QStringLiteral("demo123"));
    // A view code built from a wrong password, while the account itself is unchanged.
    s.codes.viewCode = logincodes(QStringLiteral("demo"), QStringLiteral("demo124")).viewcode;
    EXPECT_EQ(gethtml(http, vpnlisturl(s.account, s.codes, s.ui.language, s.account.userName)),
              QString());
    signin(s, b, QStringLiteral("demo"), QStringLiteral("demo123"));
    // A valid view code for demo, but the list is asked for another user, so the reply is empty.
    EXPECT_EQ(
        gethtml(http, vpnlisturl(s.account, s.codes, s.ui.language, QStringLiteral("nobody"))),
        QString());
    // An empty view code refuses the refresh URL as well.
    s.codes.viewCode.clear();
    EXPECT_EQ(gethtml(http, flushvpnlisturl(s.account, s.codes, s.ui.language)), QString());
}

TEST(BackendLineList, UserNameCannotAddOrChangeAParameter) {
    // With the name sent raw, "&viewuser=demo" would be a parameter of its own and the
    // list would be checked against the wrong account.
    const QString tricky = QStringLiteral("x&viewuser=demo&viewstr=0");
    BackendFixture b({withaccounts({{tricky, QStringLiteral("pw123456")},
                                    {QStringLiteral("张三"), QStringLiteral("密码123456")}}),
                      {}});
    START(b);
    QtHttp http;
    for (const auto& [user, pass] :
         {std::pair{tricky, QStringLiteral("pw123456")},
          std::pair{QStringLiteral("张三"), QStringLiteral("密码123456")}}) {
        ClientState s;
        signin(s, b, user, pass);
        const QString url = vpnlisturl(s.account, s.codes, s.ui.language, user);
        // The list URL has exactly two ampersands of its own, one being the "&&" before viewuser.
        // Any more would mean the name's ampersands went out unescaped; this holds for the tricky
        // name and for the non-ASCII one.
        EXPECT_EQ(url.count(QLatin1Char('&')), 2) << url.toStdString();
        EXPECT_TRUE(url.contains(QStringLiteral("&&viewuser=")));
        // Four sections means the full list for the right account.
        EXPECT_EQ(IniDocument::parse(gethtml(http, url)).sections().size(), 4) << url.toStdString();
    }
}

// ---- Route list ---------------------------------------------------------------------

TEST(BackendRouteList, ModesPerLanguage) {
    BackendFixture b;
    START(b);
    // Indices 0 and 3 give the same mode names; only English differs.
    for (const auto& [langindex, global, overseas] :
         {std::tuple{0, QStringLiteral("全局加速"), QStringLiteral("海外加速")},
          std::tuple{2, QStringLiteral("global"), QStringLiteral("Overseas")},
          std::tuple{3, QStringLiteral("全局加速"), QStringLiteral("海外加速")}}) {
        const IniDocument ini = IniDocument::parse(get(b, path(paths::kRouteList, langindex)));
        EXPECT_EQ(ini.sections(), (QStringList{global, overseas})) << "lang " << langindex;
        // The global mode has no keys; only the overseas mode carries routes.
        EXPECT_TRUE(ini.keys(global).isEmpty());
        const QStringList keys = ini.keys(overseas);
        EXPECT_GE(keys.size(), 300);
        for (const QString& k : keys) {
            // Each route is an address and a mask separated by '|'. The checks ask only for a
            // dotted quad and a mask starting with "255.".
            const auto f = strings(ini.value(overseas, k)).split10(QStringLiteral("|"));
            EXPECT_EQ(f[0].count(QLatin1Char('.')), 3) << k.toStdString();
            EXPECT_TRUE(f[1].startsWith(QStringLiteral("255."))) << k.toStdString();
        }
    }
}

// ---- IP check -----------------------------------------------------------------------

TEST(BackendIpCheck, EveryReplyFormAndEveryIssuedPasswordDecodes) {
    BackendFixture b;
    START(b);
    const QString user = QStringLiteral("demo"), pass = QStringLiteral("demo123");
    const QString code = checkcode(user, pass);
    // The back-end records each issued password as a grant, in order, so the nth issue reply is
    // matched against grant n.
    int issued = 0;
    for (const char* endpoint : {paths::kIpCheck, paths::kIpCheckRotate})
        for (const DemoLine& l : demolines()) {
            if (l.ipcheck.isEmpty()) continue;
            const QString reply = post(b, path(endpoint), ipcheckform(l.address, user, pass, code));
            // Split on kSepA, an empty second field marks the account form and a filled one the
            // issue form.
            const auto a = strings(reply).split5(kSepA);
            if (l.ipcheck == QLatin1String("accept")) {
                EXPECT_EQ(reply, kAccept);
            } else if (l.ipcheck == QLatin1String("issue")) {
                ASSERT_FALSE(a[1].isEmpty()) << reply.toStdString();
                // The dial user name is base64 inside base64, and the password has its own
                // decoder.
                const QString dialuser = base64decode(base64decode(a[0]));
                const QString dialpass = decodedialpass(a[1]);
                EXPECT_TRUE(dialuser.startsWith(QStringLiteral("zr")));
                EXPECT_EQ(dialpass.size(), 12);
                const QString grant = b.grants().value(issued++);
                EXPECT_EQ(grant, user + QLatin1Char('\t') + l.address + QLatin1Char('\t') +
                                     dialuser + QLatin1Char('\t') + dialpass);
            } else if (l.ipcheck == QLatin1String("account")) {
                EXPECT_TRUE(a[1].isEmpty());
                // The account form is split on kSepB instead, and its second field decodes to the
                // account's own dial name.
                const auto bp = strings(reply).split5(kSepB);
                EXPECT_EQ(base64decode(base64decode(bp[1])), QStringLiteral("zrdemo"));
            }
        }
    // Each issue line is posted to both endpoints, so 6 means three issuing lines in the demo
    // data, each granted once per endpoint.
    EXPECT_EQ(issued, 6);
    EXPECT_EQ(b.grants().size(), 6);
}

TEST(BackendIpCheck, RefusesWhatTheClientCannotProve) {
    QJsonObject data = BackendFixture::demoData();
    // One refusing and one silent line next to the demo's.
    QJsonArray areas = data[QStringLiteral("areas")].toArray();
    // toObject() and toArray() return copies, so the line list, the area and the area list are
    // each written back in turn, ending in data.
    QJsonObject area = areas[0].toObject();
    QJsonArray lines = area[QStringLiteral("lines")].toArray();
    lines.append(
        QJsonObject{{"name", "r"}, {"address", "127.0.2.1"}, {"type", "2"}, {"ipcheck", "refuse"}});
    lines.append(
        QJsonObject{{"name", "e"}, {"address", "127.0.2.2"}, {"type", "2"}, {"ipcheck", "empty"}});
    area[QStringLiteral("lines")] = lines;
    areas[0] = area;
    data[QStringLiteral("areas")] = areas;
    BackendFixture b({data, {}});
    START(b);
    const QString user = QStringLiteral("demo"), pass = QStringLiteral("demo123");
    // Computed once from the right name and password; every case but the check-code ones sends
    // this same code.
    const QString good = checkcode(user, pass);
    struct Case {
        const char* what;
        FormFields form;
        QString reply;
    } cases[] = {
        {"good", ipcheckform("127.0.1.4", user, pass, good), kAccept},
        {"checkcode of another password",
         ipcheckform("127.0.1.4", user, pass, checkcode(user, "x")), "error"},
        {"no checkcode", ipcheckform("127.0.1.4", user, pass, {}), "error"},
        {"wrong password", ipcheckform("127.0.1.4", user, "demo124", good), "error"},
        {"unknown user", ipcheckform("127.0.1.4", "nobody", pass, good), "error"},
        {"unknown line", ipcheckform("127.0.9.9", user, pass, good), "error"},
        {"refusing line", ipcheckform("127.0.2.1", user, pass, good), "error"},
        {"silent line", ipcheckform("127.0.2.2", user, pass, good), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(post(b, path(paths::kIpCheck), c.form), c.reply) << c.what;
}

// ---- Status report ------------------------------------------------------------------

TEST(BackendStatus, OverLimitOnceTheAccountHasTooManyLiveSessions) {
    BackendFixture b;
    START(b);
    const QString status = path(paths::kStatusCheck);
    // The back-end allows this account two computers at once, which is the limit the calls below
    // run into.
    const QString demo = QStringLiteral("demo");  // limit of two computers
    // A and B fill the limit. A third computer, C, is then refused, while a repeat of A or B
    // counts as an existing session and gets "ok".
    EXPECT_EQ(post(b, status, statusform(demo, "A")), QStringLiteral("ok"));
    EXPECT_EQ(post(b, status, statusform(demo, "B")), QStringLiteral("ok"));
    EXPECT_EQ(post(b, status, statusform(demo, "A")), QStringLiteral("ok"));
    EXPECT_EQ(post(b, status, statusform(demo, "C")), kOverLimit);
    // The earlier sessions carry on; the refused one stays refused while they live.
    EXPECT_EQ(post(b, status, statusform(demo, "B")), QStringLiteral("ok"));
    EXPECT_EQ(post(b, status, statusform(demo, "C")), kOverLimit);
    EXPECT_EQ(post(b, status, statusform("nobody", "A")), QStringLiteral("error"));
}

// ---- Account dialogs ----------------------------------------------------------------

FormFields registerform(const QString& user, const QString& pass, const QString& pass2,
                        const QString& email) {
    // Eight fields. The tests fill only the name, the two passwords and the e-mail address, which
    // the back-end requires.
    return {
        {QStringLiteral("UserID"), user},           {QStringLiteral("Upassword"), pass},
        {QStringLiteral("Upassword2"), pass2},      {QStringLiteral("User_True"), QString()},
        {QStringLiteral("User_Mobile"), QString()}, {QStringLiteral("Email_Address"), email},
        {QStringLiteral("User_QQ"), QString()},     {QStringLiteral("User_Address"), QString()}};
}

// The back-end's answers are "ok" for saved, "2" for a name already taken (registered here or in
// the demo data), "0" for refused input and "1" when registration is off.
TEST(BackendAccounts, Registration) {
    BackendFixture b;
    START(b);
    const QString reg = path(paths::kRegisterSave);
    // A non-ASCII address is accepted, so the GBK form encoding reaches the back-end intact.
    const QString mail = QStringLiteral("新用户@example.com");
    EXPECT_EQ(post(b, reg, registerform("alice1", "secret1", "secret1", mail)),
              QStringLiteral("ok"));
    EXPECT_EQ(post(b, reg, registerform("alice1", "secret2", "secret2", mail)),
              QStringLiteral("2"));
    EXPECT_EQ(post(b, reg, registerform("demo", "secret2", "secret2", mail)), QStringLiteral("2"));
    // Refused input is a plain failure.
    EXPECT_EQ(post(b, reg, registerform("bob_1", "secret1", "secret1", mail)), QStringLiteral("0"));
    EXPECT_EQ(post(b, reg, registerform("bob1", "short", "short", mail)), QStringLiteral("0"));
    EXPECT_EQ(post(b, reg, registerform("bob1", "secret1", "secret2", mail)), QStringLiteral("0"));
    EXPECT_EQ(post(b, reg, registerform("bob1", "secret1", "secret1", {})), QStringLiteral("0"));
    // The new account signs in.
    EXPECT_EQ(post(b, path(paths::kUserCheck),
                   {{QStringLiteral("UserID"), QStringLiteral("alice1")},
                    {QStringLiteral("Upassword"), QStringLiteral("secret1")}})
                  .left(5),
              QStringLiteral("到期时间："));

    QJsonObject closed = BackendFixture::demoData();
    closed[QStringLiteral("registration")] = false;
    // Registration is switched off in a second fixture with its own data, so b is left as it was.
    BackendFixture off({closed, {}});
    START(off);
    EXPECT_EQ(post(off, reg, registerform("carol1", "secret1", "secret1", mail)),
              QStringLiteral("1"));
}

TEST(BackendAccounts, PasswordChange) {
    BackendFixture b;
    START(b);
    const QString save = path(paths::kPassSave);
    const auto form = [](const QString& user, const QString& old, const QString& n1,
                         const QString& n2) {
        return FormFields{{QStringLiteral("UserID"), user},
                          {QStringLiteral("Upassword"), old},
                          {QStringLiteral("Upassword1"), n1},
                          {QStringLiteral("Upassword2"), n2}};
    };
    const auto login = [&](const QString& pass) {
        return post(b, path(paths::kUserCheck),
                    {{QStringLiteral("UserID"), QStringLiteral("demo")},
                     {QStringLiteral("Upassword"), pass}});
    };
    // "1" answers a wrong old password and an unknown user alike, "0" a confirmation that differs,
    // and "ok" a saved change.
    EXPECT_EQ(post(b, save, form("demo", "wrong", "newpass1", "newpass1")), QStringLiteral("1"));
    EXPECT_EQ(post(b, save, form("nobody", "demo123", "newpass1", "newpass1")),
              QStringLiteral("1"));
    EXPECT_EQ(post(b, save, form("demo", "demo123", "newpass1", "newpass2")), QStringLiteral("0"));
    // The refused change left the old password working.
    EXPECT_EQ(login(QStringLiteral("demo123")).left(5), QStringLiteral("到期时间："));
    EXPECT_EQ(post(b, save, form("demo", "demo123", "newpass1", "newpass1")), QStringLiteral("ok"));
    EXPECT_EQ(login(QStringLiteral("demo123")), QStringLiteral("error"));
    EXPECT_EQ(login(QStringLiteral("newpass1")).left(5), QStringLiteral("到期时间："));
    // The line list now wants the viewstr of the new password.
    QtHttp http;
    ClientState s;
    // signin derives the view code from newpass1, so a non-empty list shows the back-end moved to
    // the new password's code.
    signin(s, b, QStringLiteral("demo"), QStringLiteral("newpass1"));
    EXPECT_FALSE(
        gethtml(http, vpnlisturl(s.account, s.codes, s.ui.language, s.account.userName)).isEmpty());
}

// ---- Pages and the code page --------------------------------------------------------

TEST(BackendWire, PagesAndRepliesAreGbk) {
    BackendFixture b;
    START(b);
    // Latin-1 maps each byte to one character, so toLatin1() below gives back the bytes exactly as
    // they arrived, with no GBK decoding in between.
    QtHttp raw("ISO-8859-1");  // bytes as they arrived
    QStringEncoder gbk("GBK");
    const auto bytes = [&](const QString& p) {
        const HttpReply r = raw.get(b.url(p), 5000, {});
        EXPECT_TRUE(r.ok) << p.toStdString();
        return r.body.toLatin1();
    };
    ClientState s;
    signin(s, b, QStringLiteral("demo"), QStringLiteral("demo123"));
    // The base URL is cut off because bytes() builds the full URL again from the path.
    const QByteArray list = bytes(
        vpnlisturl(s.account, s.codes, s.ui.language, s.account.userName).mid(b.url({}).size()));
    // The list begins with its first section header and a CRLF, encoded in GBK.
    EXPECT_TRUE(list.startsWith(QByteArray(gbk.encode(QStringLiteral("[华东]\r\n")))));
    EXPECT_TRUE(bytes(path(paths::kRouteList, 3))
                    .startsWith(QByteArray(gbk.encode(QStringLiteral("[全局加速]")))));
    for (const char* page :
         {paths::kMainTop, paths::kNews, paths::kLoginTop, paths::kRegisterPage}) {
        const QByteArray html = bytes(QString::fromLatin1(page));
        EXPECT_TRUE(html.contains("charset=gbk")) << page;
        // Stateless makes each decode independent, and hasError() reports any byte sequence that
        // is not valid GBK.
        QStringDecoder strict("GBK", QStringDecoder::Flag::Stateless);
        strict.decode(html);
        EXPECT_FALSE(strict.hasError()) << page;
    }
    // A page the back-end does not have comes back empty.
    EXPECT_TRUE(get(b, QStringLiteral("/kivclient11/none.htm")).isEmpty());
}

// ---- Fault switches -----------------------------------------------------------------

TEST(BackendFaults, EachSwitchReachesTheClientAsItsFailurePath) {
    BackendFixture b;
    START(b);
    const QString routes = path(paths::kRouteList);
    struct Case {
        QString spec, reply;
    } cases[] = {
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("close"), QString()},
        {QStringLiteral("status:500"), QString()},
        {QStringLiteral("bytes:hello"), QStringLiteral("hello")},
        {QStringLiteral("hex:bbaab6ab"), QStringLiteral("华东")},
        {QStringLiteral("stall:200"), get(b, routes)},
    };
    for (const Case& c : cases) {
        // Each fault replaces the one before it on the same path.
        ASSERT_TRUE(b.setFault(routes, c.spec)) << c.spec.toStdString();
        EXPECT_EQ(get(b, routes), c.reply) << c.spec.toStdString();
    }
    ASSERT_TRUE(b.clearFaults());
    EXPECT_FALSE(get(b, routes).isEmpty());
    // A spec the back-end does not know is refused, and setFault returns false.
    EXPECT_FALSE(b.setFault(routes, QStringLiteral("sometimes")));
}

TEST(BackendFaults, StallPastTheReadTimeoutGivesAnEmptyReplyNotAHang) {
    BackendFixture b;
    START(b);
    ClientState s;
    signin(s, b, QStringLiteral("demo"), QStringLiteral("demo123"));
    // The fault is keyed by the Simplified list path, which is the one signin's default language
    // index 0 asks for.
    ASSERT_TRUE(
        b.setFault(langpath(paths::kVpnList, Language::Simplified), QStringLiteral("stall:60000")));
    QtHttp http;
    QElapsedTimer t;
    t.start();
    // The client's 300 ms read time-out ends the read; an empty reply shows it gave up.
    EXPECT_EQ(gethtml(http, vpnlisturl(s.account, s.codes, s.ui.language, s.account.userName), 300),
              QString());
    // Far below the stall: the client gave up at its own time-out.
    EXPECT_LT(t.elapsed(), 30000);
    // A POST endpoint the same way.
    ASSERT_TRUE(b.setFault(path(paths::kStatusCheck), QStringLiteral("stall:60000")));
    // The timer is not restarted, so the check after this covers both waits together.
    const HttpReply r =
        http.post(b.url(path(paths::kStatusCheck)), statusform("demo", "A"), 300, {});
    // A time-out on a POST reports failure and no body.
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_LT(t.elapsed(), 30000);
}
