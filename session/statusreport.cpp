/*
 * Run on each tick of the status-report timer, it reports the current link to the account's server
 * and acts on the server's reply. It skips links dialled with the account's own password, updates
 * the dial-up state and counters, and posts addresses, traffic and online time as a form to the
 * status-check endpoint. An over-limit reply for the same session disconnects the link, marks the
 * status label and shows a warning.
 */
#include "session/statusreport.h"

#include <QLabel>

#include "backend/endpoints.h"
#include "core/appinfo.h"
#include "core/langtext.h"
#include "core/state/account.h"
#include "core/state/interface.h"
#include "core/state/linkstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/http.h"
#include "platform/platform.h"
#include "platform/ras.h"
#include "session/linkactions.h"
#include "session/traffictext.h"
#include "ui/mainwindow.h"

namespace zenrun {

StatusReport::StatusReport(const Account& account, const InterfaceState& ui, LinkState& link,
                           Platform& platform, MainWindow& form, const LinkActions& actions)
    : account_(account),
      ui_(ui),
      link_(link),
      platform_(platform),
      form_(form),
      actions_(actions) {}

void StatusReport::onStatusReportTick() {
    // Links dialled with the account's own password are never reported, whoever left the
    // timer running.
    if (link_.dialAccount || !platform_.ras) return;
    Ras& ras = *platform_.ras;
    // These calls come before connectState and the counters are read below.
    ras.currentStatusEx(link_.handle);
    ras.watch(kTrafficSlot, link_.handle);
    // While the link is not connected, nothing is posted.
    if (ras.connectState() != kRasConnected) return;
    ras.refreshCounters();

    QString clientAddress;
    if (const auto projection = ras.ipProjection(link_.handle))
        clientAddress = projection->clientAddress;
    // A phone number set on the dial-up entry replaces serverIp, which is also the address the
    // quality monitor probes outside the tunnel.
    if (const QString phone = ras.phoneNumberOf(link_.entryName); !phone.isEmpty())
        link_.serverIp = phone;

    // The session id is taken before the request, so the check after it compares with the session
    // that was reported.
    const QString reported = link_.uniqueId;
    const FormFields form{
        {QStringLiteral("serverip"), link_.serverIp},
        {QStringLiteral("userpeerip"), account_.peerIp},
        {QStringLiteral("clientip"), clientAddress},
        {QStringLiteral("uniqueid"), reported},
        {QStringLiteral("username"), account_.userName},
        {QStringLiteral("xmitdata"), QString::number(ras.bytesXmited())},
        {QStringLiteral("recvdata"), QString::number(ras.bytesRcved())},
        {QStringLiteral("onlinetime"),
         QString::number(onlinemillis(link_.connectTime, platform_.clock->now()))},
    };
    const HttpReply reply = platform_.http->post(
        endpointurl(account_.serverHost, QString::fromLatin1(paths::kStatusCheck)), form,
        kReadTimeoutMs, QString::fromLatin1(kUserAgent));
    platform_.clock->processEvents();
    // A failed post is dropped without a retry here.
    if (!reply.ok) return;  // lost; the next tick reports again
    // Any other body leaves the link alone.
    if (reply.body != QLatin1String(kOverLimitReply)) return;
    // The window kept handling events during the request: a link dialled since then is
    // another session, and the verdict is not about it.
    if (link_.uniqueId != reported) return;

    // The link is only dropped when a disconnect action is set, but the label and the warning are
    // still shown either way.
    if (actions_.disconnect) actions_.disconnect();
    form_.statusLabel->setText(
        langtext(ui_.language, QStringLiteral("Disconnected"), QStringLiteral("已经断开")));
    platform_.dialogs->messageBox(
        QString::fromUtf8(kAppTitle),
        langtext(ui_.language,
                 QStringLiteral("Your account has been beyond the online computer connection "
                                "number, please check the previous connection is disconnected"),
                 QStringLiteral("您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开")),
        MsgIcon::Warning, MsgButtons::Ok);
}

}  // namespace zenrun
