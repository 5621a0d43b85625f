// Connect against a zenrun-backend on loopback: every IP-check kind reaches link-up on the
// simulated dial-up, and a silent back-end costs the 4000 ms time-out.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include "backend/endpoints.h"
#include "backend/mystring.h"
#include "backendfixture.h"
#include "platform/os/desktop/qthttp.h"
#include "vpnrig.h"

namespace zenrun::testing {
namespace {

// Runs the rig's objects against a live back-end. The simulated platform's HTTP is forwarded to a
// real QtHttp aimed at a BackendFixture. Dial-up, routes and the clock stay simulated.
struct VpnAgainstBackend : VpnRig {
    std::unique_ptr<BackendFixture> backend;
    QtHttp http;

    void SetUp() override {
        VpnRig::SetUp();
        QJsonObject data = BackendFixture::demoData();
        // One line of each reply kind the demo data does not hold.
        QJsonArray areas = data[QStringLiteral("areas")].toArray();
        QJsonObject area = areas[0].toObject();
        QJsonArray lines = area[QStringLiteral("lines")].toArray();
        for (const char* kind : {"refuse", "empty"}) {
            QJsonObject l = lines[1].toObject();
            l[QStringLiteral("name")] = QStringLiteral("kind-") + QLatin1String(kind);
            l[QStringLiteral("address")] = QStringLiteral("127.0.2.%1").arg(lines.size());
            l[QStringLiteral("ipcheck")] = QLatin1String(kind);
            lines.append(l);
        }
        // QJsonObject and QJsonArray hold values, so each edited level has to be written back into
        // its parent. Without this the fixture would start with the unchanged demo data.
        area[QStringLiteral("lines")] = lines;
        areas[0] = area;
        data[QStringLiteral("areas")] = areas;
        backend = std::make_unique<BackendFixture>(BackendFixture::Options{data, {}});
        ASSERT_TRUE(backend->started()) << backend->error().toStdString();
        // Each simulated request goes out for real, keeping its form, read time-out and user
        // agent. Any method other than POST is sent as a GET.
        sim.http.setHandler([this](const SimHttp::Request& r) {
            return r.method == QLatin1String("POST")
                       ? http.post(r.url, r.form, r.readTimeoutMs, r.userAgent)
                       : http.get(r.url, r.readTimeoutMs, r.userAgent);
        });
        // What the login and the first show leave behind for the demo account.
        state.account.userName = QStringLiteral("demo");
        state.account.password = QStringLiteral("demo123");
        state.account.serverHost = backend->host();
        // The codes are derived from the user name and password the same way the client derives
        // them. That gives vpnlisturl a list request the back-end accepts.
        const LoginCodes lc = logincodes(state.account.userName, state.account.password);
        const FirstShowCodes fs = firstshowcodes(lc.usercode, lc.passcode);
        state.codes.chainCode1 = fs.chaincode1;
        state.codes.chainCode2 = fs.chaincode2;
        state.codes.viewCode = lc.viewcode;
        // The book now comes from the back-end and replaces the rig's generated list. Area and
        // line names in these tests are therefore the demo data's.
        state.lines.book =
            LineBook::parse(gethtml(http, vpnlisturl(state.account, state.codes, state.ui.language,
                                                     state.account.userName)));
        ASSERT_FALSE(state.lines.book.isEmpty());
        // Refills the selectors from the new book, since build() filled them from the rig's own
        // list.
        showlines();
    }
};

TEST_F(VpnAgainstBackend, EveryIpCheckKindReachesLinkUp) {
    const struct {
        const char* area;
        const char* line;
        bool dialaccount;
        QString dialUserPrefix;
    } cases[] = {
        {"华南", "广州电信", true, "demo"},   // accept
        {"华东", "上海电信2", false, "zr"},   // issue: a dial account of the back-end's
        {"华南", "深圳移动", true, "zr"},     // account: a dial name for the account's password
        {"华东", "上海电信1", true, "demo"},  // type 1: no IP check
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        pickarea(QString::fromUtf8(c.area));
        // Each line is dialled twice, through the plain and the rotation entry points. It is hung
        // up by the matching exit each time, so both paths must meet the same expectations.
        for (bool rotation : {false, true}) {
            pick(QString::fromUtf8(c.line));
            rotation ? connect->onRotationConnect() : connect->onConnectClicked();
            ASSERT_NE(state.link.handle, 0) << status().toStdString();
            const auto* conn = sim.ras.connection(state.link.handle);
            EXPECT_EQ(state.link.dialAccount, c.dialaccount);
            EXPECT_TRUE(conn->user.startsWith(c.dialUserPrefix)) << conn->user.toStdString();
            // When the back-end issues the dial account, its last grant record is tab-separated.
            // Fields 2 and 3 must be the user and password actually dialled.
            if (!c.dialaccount) {
                const QStringList grants = backend->grants();
                ASSERT_FALSE(grants.isEmpty());
                EXPECT_EQ(grants.last().split('\t').value(2), conn->user);
                EXPECT_EQ(grants.last().split('\t').value(3), conn->password);
            }
            // 3000 ms of simulated time lets the simulated dial-up reach link-up.
            sim.clock.advance(3000);
            EXPECT_TRUE(state.link.connected);
            EXPECT_EQ(status(), QStringLiteral("连接成功"));
            // The status report timer runs exactly when the line does not dial with the account.
            EXPECT_EQ(form->statusReportTimer->enabled(), !c.dialaccount);
            rotation ? disconnect->onRotationDisconnect() : disconnect->onDisconnectClicked();
        }
    }
}

TEST_F(VpnAgainstBackend, RefusedAndEmptyReplies) {
    pickarea(QStringLiteral("华东"));
    // "kind-refuse" and "kind-empty" are the two lines SetUp added, both in the first area.
    connectTo(QStringLiteral("kind-refuse"));
    EXPECT_EQ(boxes(),
              QStringList{QStringLiteral("无法向服务器查询线路信息，请重新尝试连接或稍后再试.")});
    EXPECT_TRUE(idle());
    connectTo(QStringLiteral("kind-empty"));
    EXPECT_EQ(status(), QStringLiteral("服务器繁忙或此时网络质量差，请更换线路或稍后再试"));
    EXPECT_TRUE(idle());
}

// The IP-check endpoint is stalled for 8000 ms. The wait is timed with QElapsedTimer because the
// read time-out runs in real time, not on the simulated clock.
TEST_F(VpnAgainstBackend, ASilentBackEndCostsTheFourSecondTimeOut) {
    ASSERT_TRUE(backend->setFault(QStringLiteral("/vpnadmin/useradmin/ipcheckkiv11.php"),
                                  QStringLiteral("stall:8000")));
    pickarea(QStringLiteral("华南"));
    QElapsedTimer t;
    t.start();
    connectTo(QStringLiteral("广州电信"));
    const qint64 took = t.elapsed();
    EXPECT_GE(took, 3600) << "Qt may end a coarse 4000 ms timer up to 5 % early";
    EXPECT_LT(took, 7900) << "the read time-out ended the wait, not the back-end";
    EXPECT_EQ(status(), QStringLiteral("服务器繁忙或此时网络质量差，请更换线路或稍后再试"));
    EXPECT_TRUE(idle());
    // A failed IP check leaves none of the connection's routes behind.
    EXPECT_EQ(ourRoutes(), 0u);
}

}  // namespace
}  // namespace zenrun::testing
