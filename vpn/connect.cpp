/*
 * Takes the line chosen in the main window to a started dial-up connection. connect() checks the
 * dial-up service, picks PPTP or L2TP, and gets the dial credentials from the account or from the
 * server's IP check. It then fills the phonebook entry, adds routes, writes the entry and dial
 * properties, and dials. On success it enables the link timers and may arm line rotation. After
 * each step that can wait, it compares the Disconnect run counter, so a Disconnect pressed
 * meanwhile ends the attempt quietly. Failures go to entryfailure or dialfailed.
 */
#include "vpn/connect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStatusBar>

#include "backend/endpoints.h"
#include "core/appinfo.h"
#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/account.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "core/state/linkstate.h"
#include "core/state/options.h"
#include "core/strings.h"
#include "core/textutil.h"
#include "netcfg/routes.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/http.h"
#include "platform/platform.h"
#include "platform/ras.h"
#include "ui/mainwindow.h"
#include "vpn/dialreason.h"
#include "vpn/disconnect.h"
#include "vpn/l2tp.h"
#include "vpn/layouts.h"

namespace zenrun {

namespace {
// Compared whole against the IP check reply; the two separators split the reply's other forms.
const QString kAcceptToken = QStringLiteral("a91e7d02kb6wq3f5e80d4c17b9f2ea06");
const QString kSeparatorA = QStringLiteral("5d3c9b27f0e61a48d9b5c03e7a2f6d19");
const QString kSeparatorB = QStringLiteral("5d3c9b27f0e61a48d9b5c03e7a2f6d18");
// Sent as the user agent of the IP check post.
const QString kIpCheckAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
const QString kRealmPrefix = QStringLiteral("vazevezoz0");
// Bounds for the auto-change interval; outside them connect never arms the rotation timer.
constexpr std::chrono::seconds kMinRotation{30};
constexpr std::chrono::seconds kMaxRotation{2147473};  // (interval + 10) * 1000 still fits

QString caption() {
    return QString::fromUtf8(kAppTitle);
}

// Hour, minute and second without padding, then milliseconds padded to at least two digits. So
// 9:05:07.042 gives "95742", and 14:30:00.005 gives "1430005".
QString timestamp(const QDateTime& t) {
    const QTime time = t.time();
    return QString::number(time.hour()) + QString::number(time.minute()) +
           QString::number(time.second()) +
           QStringLiteral("%1").arg(time.msec(), 2, 10, QLatin1Char('0'));
}

// Line types "3" to "7" dial with a realm-qualified user name and skip the IP check.
bool ownrealm(const QString& linetype) {
    static const QStringList types = {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                      QStringLiteral("6"), QStringLiteral("7")};
    return types.contains(linetype);
}
}  // namespace

// Month and day, then the stamp: 9:05:07.042 on the 3rd of March gives "0303" followed by "95742".
QString entrynamefor(const QDateTime& t) {
    return t.toString(QStringLiteral("MMdd")) + timestamp(t);
}

QString uniqueidfor(const QDateTime& t) {
    QString id = t.toString(QStringLiteral("yyyyMMdd")) + timestamp(t);
    // Each digit drawn on its own; the seeded default generator would repeat across starts.
    for (int i = 0; i < 8; ++i) id += QString::number(QRandomGenerator::system()->bounded(10));
    return id;
}

// There are three reply forms. A reply equal to kAcceptToken keeps the account's name and
// password. Otherwise, a non-empty second field after splitting on separator A gives a user
// decoded twice with base64decode and a password from decodedialpass, with dialaccount false.
// Otherwise, the second field after splitting on separator B, decoded twice, becomes the user,
// with the account's password.
DialCredentials ipcheckcredentials(const QString& reply, const QString& username,
                                   const QString& userpass) {
    if (reply == kAcceptToken) return {username, userpass, true};
    const auto a = strings(reply).split5(kSeparatorA);
    if (!a[1].isEmpty()) return {base64decode(base64decode(a[0])), decodedialpass(a[1]), false};
    const auto b = strings(reply).split5(kSeparatorB);
    return {base64decode(base64decode(b[1])), userpass, true};
}

Connect::Connect(const Account& account, AccountCodes& codes, const InterfaceState& ui,
                 LineState& lines, LinkState& link, const Options& options, Platform& platform,
                 MainWindow& form, Routes& routes, Disconnect& disconnect, L2tpPreparation& l2tp,
                 std::function<LineNode()> focusedNode)
    : account_(account),
      codes_(codes),
      ui_(ui),
      lines_(lines),
      link_(link),
      options_(options),
      platform_(platform),
      form_(form),
      routes_(routes),
      disconnect_(disconnect),
      l2tp_(l2tp),
      focusedNode_(std::move(focusedNode)) {}

void Connect::onConnectClicked() {
    connect(false);
}
void Connect::onRotationConnect() {
    connect(true);
}

void Connect::entryfailure(int code) {
    // The dial-up service lives in another process that is missing or was told no: the
    // advice for a broken system service would mislead. The user reads what happened instead.
    if (code == rascode::kServiceUnreachable || code == rascode::kNotAuthorized) {
        const QString why = platform_.ras->statusStr();
        disconnect_.onDisconnectClicked();
        setred(*form_.statusLabel);
        form_.statusLabel->setText(why);
        return;
    }
    // Any other code gets a fixed list of repair steps in the chosen language, and the attempt is
    // undone through the Disconnect handler after the box is closed.
    const QString br = QStringLiteral("\r\n\r\n");
    const QString text =
        langtext(ui_.language,
                 QStringLiteral("Unable to establish a connection, please try one or more of the "
                                "following operation:"),
                 QStringLiteral("无法建立连接，请您尝试以下其中一种或多种操作:")) +
        br +
        langtext(ui_.language,
                 QStringLiteral("1、Your computer is the first use of L2TP protocol to login, "
                                "please reboot your computer."),
                 QStringLiteral("1、您的电脑是第一次使用L2TP协议登录，请您重新启动电脑即可")) +
        br +
        langtext(ui_.language,
                 QStringLiteral("2、The window7 system, the need to close the client, then right "
                                "click the client file "
                                "select run as Administrator"),
                 QStringLiteral(
                     "2、window7系统，需关闭客户端，再以右键单击客户端文件选择以管理员身份运行")) +
        br +
        langtext(
            ui_.language,
            QStringLiteral(
                "3、Open computer control panel -> open administrative tools -> Open Service -> "
                "Telephony and server is set to automatic and start"),
            QStringLiteral("3、打开电脑控制面板-->打开管理工具--->打开服务--->"
                           "把Telephony及server设为自动并启动")) +
        br +
        langtext(ui_.language, QStringLiteral("4、To reopen the client software"),
                 QStringLiteral("4、关闭客户端后重新打开"));
    platform_.dialogs->messageBox(caption(), text, MsgIcon::Warning, MsgButtons::Ok);
    disconnect_.onDisconnectClicked();
}

// The attempt ends as a disconnect ends one: the routes it added go too, so none is left
// for the next connect to believe in.
void Connect::dialfailed(int code) {
    const Ras& ras = *platform_.ras;
    form_.statusLabel->setText(
        langtext(ui_.language, QStringLiteral("Error cole:"), QStringLiteral("错误代码")) +
        QString::number(code) + QLatin1Char('-') +
        dialreasontext(ui_.language, ras.statusReason(), ras.statusStr()));
    // Tears down the routes connect added before the dial, then shows the idle layout and clears
    // the VPN entry.
    routes_.delroutesonteardown();
    idlelayout(form_, link_);
    disconnect_.clearvpnentry();
}

// Posts the server IP, user name, password and the check code that connect has just stored.
// Rotation picks its own path, and the post waits at most kIpCheckTimeoutMs.
bool Connect::ipcheck(bool rotation, DialCredentials& out) {
    const FormFields form = {{QStringLiteral("serverip"), link_.serverIp},
                             {QStringLiteral("username"), account_.userName},
                             {QStringLiteral("Upassword"), account_.password},
                             {QStringLiteral("checkcode"), codes_.checkCode}};
    QString reply;
    const HttpReply r = platform_.http->post(
        endpointurl(account_.serverHost,
                    QString::fromLatin1(rotation ? paths::kIpCheckRotate : paths::kIpCheck)),
        form, kIpCheckTimeoutMs, kIpCheckAgent);
    // An error status or a broken transfer gives no reply.
    if (r.ok)
        reply = r.body;
    else
        qCDebug(lcHttp) << "line check failed:" << r.status << r.error;
    // Lets queued window events run before the reply is used, so a Disconnect clicked during the
    // post is seen by connect's next stop check.
    platform_.clock->processEvents();
    // A failed transfer and an empty body end alike: Disconnect runs and the status label blames
    // the network.
    if (reply.isEmpty()) {
        disconnect_.onDisconnectClicked();
        form_.statusLabel->setText(
            langtext(ui_.language,
                     QStringLiteral(
                         "network quality is poor, please try connecting again or try again later"),
                     QStringLiteral("服务器繁忙或此时网络质量差，请更换线路或稍后再试")));
        return false;
    }
    out = ipcheckcredentials(reply, account_.userName, account_.password);
    // A reply that held no user name ends the attempt with a message box and the Disconnect
    // handler.
    if (out.user.isEmpty()) {
        platform_.dialogs->messageBox(
            caption(),
            langtext(ui_.language,
                     QStringLiteral("Unable to query the server line information, please try "
                                    "connecting again or try "
                                    "again later."),
                     QStringLiteral("无法向服务器查询线路信息，请重新尝试连接或稍后再试.")),
            MsgIcon::Warning, MsgButtons::Ok);
        disconnect_.onDisconnectClicked();
        return false;
    }
    return true;
}

void Connect::connect(bool rotation) {
    // The focused node becomes both the connected and the next line, even when the empty-line
    // check below then stops the connect.
    const LineNode node = focusedNode_ ? focusedNode_() : LineNode{};
    lines_.connected = node;
    lines_.next = node;
    // With no line chosen, nothing else changes; focus just moves to the line box.
    if (form_.lineCombo->currentText().trimmed().isEmpty()) {
        form_.lineCombo->setFocus();
        return;
    }
    // The window stays usable while a step below waits: a Disconnect pressed meanwhile has
    // done its work, and the connect ends where it is without another call.
    const int disconnects = disconnect_.runs();
    const auto stopped = [&] { return disconnect_.runs() != disconnects; };
    connectinglayout(form_);
    link_.connected = false;
    disconnect_.clearvpnentry();
    if (stopped()) return;

    // Looked up by the area and line texts. An unknown pair shows an error box and ends the
    // attempt.
    const LineNode line =
        lines_.book.line(form_.areaCombo->currentText(), form_.lineCombo->currentText());
    if (!line) {
        platform_.dialogs->messageBox(
            caption(),
            langtext(ui_.language,
                     QStringLiteral("Error occurred, please close the program to run"),
                     QStringLiteral("发生错误，请关闭程序再重新运行")),
            MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    link_.serverIp = line->ip;
    link_.lineType = line->marknum;

    form_.messageBar->showMessage(
        langtext(ui_.language, QStringLiteral("Connecting...."), QStringLiteral("正在建立连接")));
    form_.statusLabel->setText(
        langtext(ui_.language, QStringLiteral("Connecting..."), QStringLiteral("正在建立连接")));
    form_.lineLabel->setText(
        langtext(ui_.language, QStringLiteral("Line:"), QStringLiteral("连接线路：")) +
        form_.lineCombo->currentText());

    Ras& ras = *platform_.ras;
    ras.pppDefault();
    bool pptp = form_.pptpRadio->isChecked();
    if (form_.l2tpRadio->isChecked() && !l2tp_.parametersavailable())
        pptp = true;  // the radio buttons stay as the user left them
    if (stopped()) return;
    // A dial that cannot work is said at once, before the L2TP prompt, the parameter and the
    // repair, and before the IP check and the routes.
    if (const int code = ras.checkDialUp(!pptp); stopped() || code != 0) {
        if (stopped()) return;
        // An unreachable or unauthorized service goes to entryfailure, which shows the service's
        // own status. Other codes are shown in the status label with their reason.
        if (code == rascode::kServiceUnreachable || code == rascode::kNotAuthorized)
            entryfailure(code);
        else
            dialfailed(code);
        return;
    }
    // Prepared only when L2TP will dial, and only after the dial-up check has passed.
    if (!pptp) l2tp_.prepareparameter();
    if (stopped()) return;

    RasEntry& e = ras.entry();
    if (pptp) {
        e.deviceName = langtext(ui_.language, QStringLiteral("WAN Miniport (PPTP)"),
                                QStringLiteral("WAN 微型端口 (PPTP)"));
        e.strategy = VpnStrategy::PptpFirst;
    } else {
        e.deviceName = langtext(ui_.language, QStringLiteral("WAN Miniport (L2TP)"),
                                QStringLiteral("WAN 微型端口 (L2TP)"));
        e.strategy = VpnStrategy::L2tpOnly;
    }
    // Computed before the IP check, so the check posts the new check code.
    const ConnectCodes codes =
        connectcodes(codes_.chainCode1, codes_.chainCode2, account_.password);
    codes_.checkCode = codes.checkcode;
    codes_.upCode = codes.upcode;
    e.deviceType = QStringLiteral("vpn");
    e.set(kPreviewUserPw);
    e.set(kPreviewPhoneNumber);
    e.phoneNumber = link_.serverIp;

    DialCredentials cred;
    if (link_.lineType == QLatin1String("1")) {
        cred = {account_.userName, account_.password, true};
    } else if (ownrealm(link_.lineType)) {
        cred = {kRealmPrefix + link_.lineType + QLatin1Char('\\') + account_.userName,
                account_.password, true};
    } else if (!ipcheck(rotation, cred) || stopped()) {
        return;
    }
    link_.dialAccount = cred.dialaccount;

    // One time reading feeds both the entry name and the session id, so they share the same stamp.
    const QDateTime now = platform_.clock->now();
    link_.entryName = entrynamefor(now);
    link_.uniqueId = uniqueidfor(now);

    // Maximum encryption applies only to PPTP with the box ticked. L2TP always dials with optional
    // encryption and the extra PAP, CHAP and MS-CHAP options.
    const bool strong = form_.encryptionCheck->isChecked() && pptp;
    for (RasEntryOption o : {kRemoteDefaultGateway, kIpHeaderCompression, kRequireDataEncryption,
                             kRequireEncryptedPw, kRequireMsChap2})
        e.set(o);
    e.set(kPromoteAlternates, false);
    if (!strong) {
        e.set(kRequirePap);
        e.set(kRequireChap);
        e.set(kRequireMsChap);
    }
    e.encryption = strong ? EntryEncryption::RequireMax : EntryEncryption::Optional;
    e.set(kSwCompression);
    e.set(kCustom);
    e.vpn = true;

    // Routes are added before the entry is written. A later failure ends in entryfailure, which
    // runs the Disconnect handler, or in dialfailed, which tears the routes down.
    routes_.addroutesonconnect();
    if (stopped()) return;

    // Entry properties are written first, then the credentials and dial properties under the same
    // entry name. A failure in either goes to entryfailure, not dialfailed.
    if (const int code = ras.putAllEntryProps(link_.entryName); stopped() || code != 0) {
        if (!stopped()) entryfailure(code);
        return;
    }
    ras.setDialCredentials(cred.user, cred.password);
    if (const int code = ras.putDialProps(link_.entryName); stopped() || code != 0) {
        if (!stopped()) entryfailure(code);
        return;
    }

    ras.setEntryName(link_.entryName);
    // Reset so connectEx can fill in the new handle. connectEx is not called when getDialParams
    // fails or a Disconnect came in.
    link_.handle = 0;
    int code = ras.getDialParams();
    if (code == 0 && !stopped()) code = ras.connectEx(link_.handle);
    if (stopped()) return;
    if (code != 0) {
        dialfailed(code);
        return;
    }
    // The dial has started: the monitoring timers run from here, and the Connect button is
    // disabled.
    form_.dialStatusTimer->setEnabled(true);
    form_.dialCheckTimer->setEnabled(true);
    form_.linkNoticeTimer->setEnabled(true);
    form_.trafficTimer->setEnabled(true);
    form_.connectButton->setEnabled(false);
    form_.trafficLabel->clear();
    link_.connectTime = platform_.clock->now();
    // A rotation reconnect never arms rotation itself.
    if (rotation) return;
    const std::optional<std::chrono::seconds> interval = options_.autoChangeInterval;
    // For example, a 60 s interval sets 70000 ms. An interval of 29 s, or an unset one, leaves the
    // timer off.
    if (options_.autoChangeEnabled && interval && *interval >= kMinRotation &&
        *interval <= kMaxRotation) {
        form_.lineRotationTimer->setInterval(static_cast<int>((interval->count() + 10) * 1000));
        form_.lineRotationTimer->setEnabled(true);
    }
}

}  // namespace zenrun
