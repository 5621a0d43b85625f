// Connect: credentials by line type, the IP check's reply forms, the entry's settings, the
// failure paths and the timers it leaves running.
#include <QRegularExpression>

#include "server/codec.h"
#include "settings/optionstore.h"
#include "vpnrig.h"

namespace zenrun::testing {
namespace {

// The reply the IP-check cases treat as accepting the account's own name and password.
const QString kAccept = QStringLiteral("a91e7d02kb6wq3f5e80d4c17b9f2ea06");
// The two separators below differ only in their last character.
const QString kSepA = QStringLiteral("5d3c9b27f0e61a48d9b5c03e7a2f6d19");
const QString kSepB = QStringLiteral("5d3c9b27f0e61a48d9b5c03e7a2f6d18");
// The box shown when the IP check's reply gives nothing to dial with.
const QString kNoInfo = QStringLiteral("无法向服务器查询线路信息，请重新尝试连接或稍后再试.");
// The status text shown when the IP check gets no usable reply.
const QString kPoorNetwork = QStringLiteral("服务器繁忙或此时网络质量差，请更换线路或稍后再试");

using Connect_ = VpnRig;

// `asksBackend` says whether the connect posts the IP check; `dialUser` is the user name that ends
// up in the dialled connection.
struct TypeCase {
    const char* line;
    bool asksBackend;
    const char* dialUser;  // with the accept token as the reply
};

// In these cases T1 and T3–T7 dial without asking the back-end, and T3–T7 put a prefix and a
// backslash before the user name. T0, T2, T8 and TE post the IP check and, given the accept reply,
// dial the plain account.
TEST_F(Connect_, CredentialsFollowTheLineType) {
    const TypeCase cases[] = {
        {"T1", false, "alice"},
        {"T3", false, "vazevezoz03\\alice"},
        {"T4", false, "vazevezoz04\\alice"},
        {"T5", false, "vazevezoz05\\alice"},
        {"T6", false, "vazevezoz06\\alice"},
        {"T7", false, "vazevezoz07\\alice"},
        {"T0", true, "alice"},
        {"T2", true, "alice"},
        {"T8", true, "alice"},
        {"TE", true, "alice"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared per case so that the request count belongs to this connect alone.
        sim.http.requests.clear();
        sim.http.queueBody(QStringLiteral("ipcheck"), kAccept);
        connectTo(QString::fromUtf8(c.line));
        EXPECT_EQ(sim.http.requests.size(), c.asksBackend ? 1 : 0);
        const auto* conn = sim.ras.connection(state.link.handle);
        ASSERT_NE(conn, nullptr) << status().toStdString();
        EXPECT_EQ(conn->user, QString::fromUtf8(c.dialUser));
        EXPECT_EQ(conn->password, QStringLiteral("secret"));
        EXPECT_TRUE(state.link.dialAccount);
        // Each case ends idle so that the next one connects afresh.
        disconnect->onDisconnectClicked();
    }
}

// An empty `user` means the connect must end with the kNoInfo box and no dial.
struct ReplyCase {
    const char* name;
    QString reply;
    QString user;  // empty: connect ends with the "no information" box
    QString password;
    bool dialaccount;
};

// An encoded user, then separator A, then an encoded password gives an issued account with
// dialAccount false. With separator B, the name after it is dialled with the account's own
// password. A bare B, a token with a trailing CRLF, and "error" are refused.
TEST_F(Connect_, EveryIpCheckReplyForm) {
    const QString issued = server::encodedialuser(QStringLiteral("zrdial7"));
    const QString pass = server::encodedialpass(QStringLiteral("p4ss"), QStringLiteral("filler12"));
    const QString named = server::encodedialuser(QStringLiteral("zr_alice"));
    const ReplyCase cases[] = {
        {"accept token", kAccept, "alice", "secret", true},
        {"issued account", issued + kSepA + pass, "zrdial7", "p4ss", false},
        {"separator A first falls through to B", kSepA + pass + kSepB + named, "zr_alice", "secret",
         true},
        {"name for the account's password", QStringLiteral("user") + kSepB + named, "zr_alice",
         "secret", true},
        {"separator B first", kSepB + named, {}, {}, true},
        {"token with a line break", kAccept + QStringLiteral("\r\n"), {}, {}, true},
        {"refusal", QStringLiteral("error"), {}, {}, true},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim.dialogs.boxes.clear();
        sim.http.queueBody(QStringLiteral("ipcheckkiv11.php"), c.reply);
        connectTo(QStringLiteral("T2"));
        // Refused replies leave no connection: a handle of 0, the idle layout, and only the
        // kNoInfo box.
        if (c.user.isEmpty()) {
            EXPECT_EQ(boxes(), QStringList{kNoInfo});
            EXPECT_TRUE(idle());
            EXPECT_EQ(state.link.handle, 0);
            continue;
        }
        EXPECT_TRUE(boxes().isEmpty());
        const auto* conn = sim.ras.connection(state.link.handle);
        ASSERT_NE(conn, nullptr);
        EXPECT_EQ(conn->user, c.user);
        EXPECT_EQ(conn->password, c.password);
        EXPECT_EQ(state.link.dialAccount, c.dialaccount);
        disconnect->onDisconnectClicked();
    }
}

// The button's connect posts four form fields with a 4000 ms read timeout. The check code sent is
// the one kept in state.codes and is never empty. A rotation connect posts to the second page
// instead.
TEST_F(Connect_, TheIpCheckRequestAndItsTwoPages) {
    sim.http.queueBody(QStringLiteral("ipcheck"), kAccept);
    connectTo(QStringLiteral("T0"));
    ASSERT_EQ(sim.http.requests.size(), 1);
    const auto& r = sim.http.requests[0];
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.url, QStringLiteral("http://127.0.0.1:9/vpnadmin/useradmin/ipcheckkiv11.php"));
    EXPECT_EQ(r.readTimeoutMs, 4000);
    EXPECT_EQ(r.userAgent, QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    const FormFields want = {{"serverip", "10.9.0.1"},
                             {"username", "alice"},
                             {"Upassword", "secret"},
                             {"checkcode", state.codes.checkCode}};
    EXPECT_EQ(r.form, want);
    EXPECT_FALSE(state.codes.checkCode.isEmpty());

    // Rotation disconnect and connect are used here so that the second request shows which page
    // rotation uses.
    disconnect->onRotationDisconnect();
    sim.http.queueBody(QStringLiteral("ipcheck"), kAccept);
    connect->onRotationConnect();
    ASSERT_EQ(sim.http.requests.size(), 2);
    EXPECT_EQ(sim.http.requests[1].url,
              QStringLiteral("http://127.0.0.1:9/vpnadmin/useradmin/ipcheckqo168.php"));
}

TEST_F(Connect_, NoReplyDisconnectsAndSaysTheNetworkIsPoor) {
    // A transport failure, an HTTP 404 and an empty successful body are all treated alike: the
    // poor-network status, the idle layout and no phonebook entry written.
    for (HttpReply r : {HttpReply{false, 0, {}, "timeout"}, HttpReply{false, 404, "<html>", "404"},
                        HttpReply{true, 200, {}, {}}}) {
        SCOPED_TRACE(r.error.toStdString());
        sim.http.queue(QStringLiteral("ipcheck"), r);
        connectTo(QStringLiteral("T8"));
        EXPECT_EQ(status(), kPoorNetwork);
        EXPECT_TRUE(idle());
        EXPECT_TRUE(sim.ras.phonebook().empty());
    }
}

// Inputs are the encryption box, the protocol radio and whether the parameter key is absent; the
// wanted fields are the device chosen and strong encryption.
struct EntryCase {
    const char* name;
    bool strongBox;
    bool l2tp;
    bool keyMissing;
    bool wantL2tpDevice;
    bool wantStrong;
};

// The registry is not reset between cases, so the key written by the first case without keyMissing
// stays for every later one; the order of the table matters.
TEST_F(Connect_, EntrySettingsByProtocolAndEncryption) {
    // The parameter key is missing until the first case without "keyMissing".
    const EntryCase cases[] = {
        {"L2TP without parameters, box on", true, true, true, false, true},
        {"L2TP without parameters, box off", false, true, true, false, false},
        {"PPTP, box off", false, false, false, false, false},
        {"PPTP, box on", true, false, false, false, true},
        {"L2TP, box on", true, true, false, true, false},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing this key is what lets L2TP be used; without it the entry falls back to the PPTP
        // device.
        if (!c.keyMissing)
            sim.registry.writeInteger(Hive::LocalMachine, kRasParametersKey, kProhibitIpSec, 1);
        form->encryptionCheck->setChecked(c.strongBox);
        (c.l2tp ? form->l2tpRadio : form->pptpRadio)->setChecked(true);
        connectTo(QStringLiteral("T1"));
        const RasEntry& e = sim.ras.lastWritten();
        EXPECT_TRUE(e.vpn);
        EXPECT_EQ(e.deviceType, QStringLiteral("vpn"));
        EXPECT_EQ(e.phoneNumber, QStringLiteral("10.9.0.2"));
        // L2TP without the key is written with the PPTP device and PptpFirst, and the box below
        // says so.
        EXPECT_EQ(e.deviceName, c.wantL2tpDevice ? QStringLiteral("WAN 微型端口 (L2TP)")
                                                 : QStringLiteral("WAN 微型端口 (PPTP)"));
        EXPECT_EQ(e.strategy, c.wantL2tpDevice ? VpnStrategy::L2tpOnly : VpnStrategy::PptpFirst);
        // Strong encryption is required only when the box is on and the PPTP device is used; the
        // L2TP entry stays optional even with the box on.
        EXPECT_EQ(e.encryption,
                  c.wantStrong ? EntryEncryption::RequireMax : EntryEncryption::Optional);
        for (RasEntryOption o : {kRemoteDefaultGateway, kIpHeaderCompression, kSwCompression,
                                 kCustom, kPreviewPhoneNumber, kPreviewUserPw,
                                 kRequireDataEncryption, kRequireEncryptedPw, kRequireMsChap2})
            EXPECT_TRUE(e.has(o)) << o;
        EXPECT_FALSE(e.has(kPromoteAlternates));
        // PAP, CHAP and MS-CHAP are allowed exactly when strong encryption is not required.
        for (RasEntryOption o : {kRequirePap, kRequireChap, kRequireMsChap})
            EXPECT_EQ(e.has(o), !c.wantStrong) << o;
        // A fallback to PPTP changes only the entry, never the radio the user chose.
        EXPECT_TRUE(c.l2tp ? form->l2tpRadio->isChecked() : form->pptpRadio->isChecked())
            << "radio buttons unchanged";
        EXPECT_EQ(boxes().contains(QStringLiteral("系统出错，不支持L2TP，将以PPTP模式连接")),
                  c.keyMissing);
        disconnect->onDisconnectClicked();
        sim.dialogs.boxes.clear();
    }
}

// Language index 2 gives the English device name, 3 the traditional form and 1 the simplified
// text. The key is written first so that L2TP is allowed.
TEST_F(Connect_, DeviceNamesInEveryLanguage) {
    const struct {
        int lang;
        bool l2tp;
        QString device;
    } cases[] = {
        {2, false, "WAN Miniport (PPTP)"},
        {2, true, "WAN Miniport (L2TP)"},
        {3, false, totraditional("WAN 微型端口 (PPTP)")},
        {1, true, "WAN 微型端口 (L2TP)"},
    };
    sim.registry.writeInteger(Hive::LocalMachine, kRasParametersKey, kProhibitIpSec, 1);
    for (const auto& c : cases) {
        state.ui.language = languageFromIndex(c.lang);
        (c.l2tp ? form->l2tpRadio : form->pptpRadio)->setChecked(true);
        connectTo(QStringLiteral("T1"));
        EXPECT_EQ(sim.ras.lastWritten().deviceName, c.device);
        disconnect->onDisconnectClicked();
    }
}

// A started dial leaves the connecting layout and four dial timers enabled, and clears the old
// traffic text. The line's server, type, index and time are recorded, along with one route of our
// own.
TEST_F(Connect_, ASuccessfulStartHandsOverToTheDialTimers) {
    form->trafficLabel->setText(QStringLiteral("old"));
    connectTo(QStringLiteral("T1"));
    EXPECT_TRUE(connecting());
    EXPECT_EQ(status(), QStringLiteral("正在建立连接"));
    EXPECT_EQ(form->messageBar->currentMessage(), QStringLiteral("正在建立连接"));
    EXPECT_EQ(form->lineLabel->text(), QStringLiteral("连接线路：T1"));
    for (Timer* t : {form->dialStatusTimer.get(), form->dialCheckTimer.get(),
                     form->linkNoticeTimer.get(), form->trafficTimer.get()})
        EXPECT_TRUE(t->enabled());
    EXPECT_TRUE(form->trafficLabel->text().isEmpty());
    EXPECT_NE(state.link.handle, 0);
    EXPECT_EQ(state.link.serverIp, QStringLiteral("10.9.0.2"));
    EXPECT_EQ(state.link.lineType, QStringLiteral("1"));
    // Both the connected and the next line take the focused row.
    EXPECT_EQ(state.lines.connected, focused);
    EXPECT_EQ(state.lines.next, focused);
    EXPECT_EQ(state.link.connectTime, sim.clock.now());
    EXPECT_EQ(ourRoutes(), 1u);
    EXPECT_TRUE(state.link.routesAdded);
    // The entry holds the credentials the dial read back.
    const auto& stored = sim.ras.phonebook().at(state.link.entryName);
    EXPECT_EQ(stored.user, QStringLiteral("alice"));
    EXPECT_EQ(sim.ras.entryName(), state.link.entryName);
}

TEST_F(Connect_, EntryNameAndSessionIdFormats) {
    // The expected names are 9 and 13 characters long, so an entry name's length varies with the
    // time.
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7, 8));
    EXPECT_EQ(entrynamefor(t), QStringLiteral("030456708"));
    EXPECT_EQ(entrynamefor(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58, 123))),
              QStringLiteral("1231235958123"));
    // The id must be the date as yyyyMMdd, then the same time digits as the entry name, then eight
    // more digits.
    const QString id = uniqueidfor(t);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^20260304"
                                                  "56708"
                                                  "[0-9]{8}$"))
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    // Drawn from the system's generator: two ids of the same instant differ.
    QSet<QString> ids;
    // Five ids for one instant that all shared their last eight digits would fail this check.
    for (int i = 0; i < 5; ++i) ids << uniqueidfor(t).right(8);
    EXPECT_GT(ids.size(), 1);
}

TEST_F(Connect_, EachAttemptUsesANewEntryAndDeletesThePreviousOne) {
    connectTo(QStringLiteral("T1"));
    const QString first = state.link.entryName;
    // The clock moves on so that the new entry name, taken from the time, differs from the first.
    sim.clock.advance(5);
    connect->onConnectClicked();
    EXPECT_NE(state.link.entryName, first);
    EXPECT_EQ(sim.ras.phonebook().count(first), 0u);
    EXPECT_EQ(sim.ras.phonebook().size(), 1u);
    // A second connect deletes the previous entry, leaves exactly one in the phonebook, and keeps
    // the single route.
    EXPECT_EQ(ourRoutes(), 1u) << "routes already in place are not added again";
}

TEST_F(Connect_, NoLineSelectedOnlyMovesTheFocus) {
    form->lineCombo->clear();
    // A name of blanks only counts as no line chosen: nothing is dialled or requested and the
    // status stays unconnected.
    form->lineCombo->addItem(QStringLiteral("  "));
    connect->onConnectClicked();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(sim.ras.calls().isEmpty());
    EXPECT_TRUE(sim.http.requests.isEmpty());
    EXPECT_EQ(status(), QStringLiteral("未连接"));
}

TEST_F(Connect_, ALineMissingFromTheListLeavesTheConnectingLayout) {
    // The name is in the combo box but not in the line list: an error box is shown and the
    // connecting layout stays until a disconnect.
    form->lineCombo->addItem(QStringLiteral("gone"));
    connectTo(QStringLiteral("gone"));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("发生错误，请关闭程序再重新运行")});
    EXPECT_TRUE(connecting());
    disconnect->onDisconnectClicked();
    EXPECT_TRUE(idle());
}

TEST_F(Connect_, EntryWriteFailuresShowTheAdviceBox) {
    for (int which = 0; which < 2; ++which) {
        sim.dialogs.boxes.clear();
        (which == 0) ? sim.ras.failNextPut(624) : sim.ras.failNextDialProps(624);
        connectTo(QStringLiteral("T1"));
        ASSERT_EQ(sim.dialogs.boxes.size(), 1);
        // The advice box holds five paragraphs separated by blank lines, and the fifth is fixed.
        const QStringList paragraphs = sim.dialogs.boxes[0].text.split(QStringLiteral("\r\n\r\n"));
        EXPECT_EQ(paragraphs.size(), 5);
        EXPECT_EQ(paragraphs.value(4), QStringLiteral("4、关闭客户端后重新打开"));
        EXPECT_TRUE(idle());
        // Either failure returns to idle, takes the routes out, and never starts a connectEx.
        EXPECT_EQ(ourRoutes(), 0u) << "the disconnect took the routes out";
        EXPECT_FALSE(sim.ras.calls().join(' ').contains(QStringLiteral("connectEx")));
    }
}

// The dial-up service lives in the root helper: when that is missing or polkit said no, the
// user reads that (the service's text, already in their language), not the advice box.
TEST_F(Connect_, AMissingOrRefusingHelperIsSaidInTheStatusLabelNotTheAdviceBox) {
    // For both helper codes the service's own text goes to the status label and no box opens.
    for (const int code : {rascode::kServiceUnreachable, rascode::kNotAuthorized}) {
        sim.dialogs.boxes.clear();
        sim.ras.failNextPut(code, QStringLiteral("没有权限：系统拒绝了这项更改，未做任何更改"));
        connectTo(QStringLiteral("T1"));
        EXPECT_TRUE(sim.dialogs.boxes.isEmpty()) << code;
        EXPECT_EQ(form->statusLabel->text(),
                  QStringLiteral("没有权限：系统拒绝了这项更改，未做任何更改"));
        EXPECT_TRUE(idle());
        EXPECT_EQ(ourRoutes(), 0u) << "the disconnect took the routes out";
        EXPECT_FALSE(sim.ras.calls().join(' ').contains(QStringLiteral("connectEx")));
    }
}

// A failed attempt ends as a disconnect would: the routes it added go with it, and the next
// connect adds them afresh.
TEST_F(Connect_, ADialThatCannotStartShowsItsCodeAndTakesItsRoutesOut) {
    // Code 633 with the service's text shows up in the English status.
    state.ui.language = Language::English;
    sim.ras.failNextConnect(633, QStringLiteral("no kernel PPP support (/dev/ppp)"));
    connectTo(QStringLiteral("T1"));
    EXPECT_EQ(status(), QStringLiteral("Error cole:633-no kernel PPP support (/dev/ppp)"));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    // The failed attempt is cleaned up like a disconnect, and a later connect adds the route
    // again.
    EXPECT_TRUE(sim.ras.phonebook().empty()) << "clearvpnentry deleted the entry";
    EXPECT_EQ(ourRoutes(), 0u);
    EXPECT_FALSE(state.link.routesAdded);
    EXPECT_TRUE(routes->addedroutes().empty());
    EXPECT_FALSE(form->dialStatusTimer->enabled());
    connectUp();
    EXPECT_EQ(ourRoutes(), 1u);
}

// The dial-up service's reason reaches the user in the user's language; the service's own
// English text (paths included) stays for a reason it does not name.
TEST_F(Connect_, ARefusedDialsReasonIsWordedInTheUsersLanguage) {
    // Each reason has its own wording per language. Unknown keeps the service's text after the
    // code, while statusStr keeps that text unchanged in every case.
    const struct {
        int lang;
        RasReason reason;
        const char* shown;
    } cases[] = {
        {1, RasReason::NoKernelPpp, "错误代码633-系统内核不支持PPP（模块ppp_generic）"},
        {3, RasReason::NoKernelPpp, "錯誤代碼633-系統內核不支持PPP（模塊ppp_generic）"},
        {2, RasReason::NoKernelPpp,
         "Error cole:633-this system has no kernel PPP support (module ppp_generic)"},
        {1, RasReason::PppdMissing, "错误代码633-未安装pppd（软件包ppp）"},
        {3, RasReason::PptpMissing, "錯誤代碼633-未安裝pptp（軟件包pptp-linux）"},
        {2, RasReason::Xl2tpdMissing, "Error cole:633-xl2tpd is not installed (package xl2tpd)"},
        {1, RasReason::NeedsRoot, "错误代码633-拨号需要管理员权限，请以root身份运行"},
        {1, RasReason::RefusedValue, "错误代码633-线路地址、用户名或密码含有无法拨号的字符"},
        {3, RasReason::ProgramFailed, "錯誤代碼633-撥號程序無法啟動"},
        {1, RasReason::Unknown, "错误代码633-/usr/sbin/pppd: something else"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        state.ui.language = languageFromIndex(c.lang);
        sim.ras.failNextConnect(633, QStringLiteral("/usr/sbin/pppd: something else"), c.reason);
        connectTo(QStringLiteral("T1"));
        EXPECT_EQ(status(), QString::fromUtf8(c.shown));
        EXPECT_EQ(sim.ras.statusStr(), QStringLiteral("/usr/sbin/pppd: something else"))
            << "the service's own text stays for logs";
        EXPECT_TRUE(idle());
    }
}

// The button's connect arms the timer at 40000 ms only with the option on and the text "30". The
// text "29", an empty or non-numeric text, the option off, or a rotation connect all leave it off.
TEST_F(Connect_, LineRotationTimerIsArmedOnlyByTheButton) {
    const struct {
        QString autoChangeCheck, autoChangeEdit;
        bool rotation;
        int interval;  // 0: not armed
    } cases[] = {
        {"2", "30", false, 40000}, {"2", "29", false, 0}, {"2", "", false, 0},
        {"2", "x", false, 0},      {"1", "60", false, 0}, {"2", "30", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.autoChangeCheck + "/" + c.autoChangeEdit).toStdString() +
                     (c.rotation ? " rotation" : ""));
        // Reset before each case so that an earlier case's arming cannot carry over. The start
        // value of 30000 also shows that 40000 was set by the connect.
        form->lineRotationTimer->setEnabled(false);
        form->lineRotationTimer->setInterval(30000);
        // Only the check text "2" turns the option on.
        state.options.autoChangeEnabled = c.autoChangeCheck == QLatin1String("2");
        state.options.autoChangeInterval = intervalFromText(c.autoChangeEdit);
        pick(QStringLiteral("T1"));
        c.rotation ? connect->onRotationConnect() : connect->onConnectClicked();
        EXPECT_EQ(form->lineRotationTimer->enabled(), c.interval != 0);
        if (c.interval) {
            EXPECT_EQ(form->lineRotationTimer->interval(), c.interval);
        }
        // Each case ends with a rotation disconnect before the next one connects.
        disconnect->onRotationDisconnect();
    }
}

}  // namespace
}  // namespace zenrun::testing
