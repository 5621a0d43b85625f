/*
 * Builds the back-end URLs and picks which back-end host answers. Hosts::defaults fills every host
 * from build-time macros, each of which falls back to a loopback address when it is not
 * predefined. langpath, endpointurl and queryvalue compose a URL from a host, a language form of a
 * path and encoded query values, and the line-list URLs join them with the account's server host
 * and view code. probehosts fetches the net-check page from the primary host and then the
 * secondary, and parseprobereply cuts the first non-empty reply into the fields copied into the
 * account.
 */
#include "backend/endpoints.h"

#include <QUrl>

#include "backend/mystring.h"
#include "platform/codepage.h"
#include "platform/http.h"

#ifndef ZENRUN_PRIMARY_HOST
#define ZENRUN_PRIMARY_HOST "127.0.0.1:9000"
#endif
#ifndef ZENRUN_SECONDARY_HOST
#define ZENRUN_SECONDARY_HOST "127.0.0.2:9000"
#endif
#ifndef ZENRUN_CLIENTPAGE_HOST
#define ZENRUN_CLIENTPAGE_HOST "127.0.0.1:9000"
#endif
#ifndef ZENRUN_ACCOUNT_HOST
#define ZENRUN_ACCOUNT_HOST "127.0.0.1:9000"
#endif
#ifndef ZENRUN_HELP_HOST
#define ZENRUN_HELP_HOST "127.0.0.1:9000"
#endif
#ifndef ZENRUN_CUSTOMER_SERVICE_URL
#define ZENRUN_CUSTOMER_SERVICE_URL "http://127.0.0.1:9000/kivclient11/service.htm"
#endif

namespace zenrun {

Hosts Hosts::defaults() {
    Hosts h;
    h.primary = QStringLiteral(ZENRUN_PRIMARY_HOST);
    h.secondary = QStringLiteral(ZENRUN_SECONDARY_HOST);
    h.clientPages = QStringLiteral(ZENRUN_CLIENTPAGE_HOST);
    h.accountSite = QStringLiteral(ZENRUN_ACCOUNT_HOST);
    // No macro of their own: siblingAccount reuses the account host and siblingPages the
    // client-page host.
    h.siblingAccount = QStringLiteral(ZENRUN_ACCOUNT_HOST);
    h.siblingPages = QStringLiteral(ZENRUN_CLIENTPAGE_HOST);
    h.helpSite = QStringLiteral(ZENRUN_HELP_HOST);
    h.customerService = QStringLiteral(ZENRUN_CUSTOMER_SERVICE_URL);
    return h;
}

// The suffix goes before the first ".php" only. English turns kVpnList into
// ".../vpnlistkiv11_en.php". Any language other than English or Traditional leaves the path as it
// is, and so does every language for a path without ".php", such as kMainTop.
QString langpath(const char* path, Language language) {
    QString p = QString::fromLatin1(path);
    const QString suffix = language == Language::English       ? QStringLiteral("_en")
                           : language == Language::Traditional ? QStringLiteral("_tw")
                                                               : QString();
    const qsizetype at = p.indexOf(QLatin1String(".php"));
    if (!suffix.isEmpty() && at >= 0) p.insert(at, suffix);
    return p;
}

QString endpointurl(const QString& host, const QString& path) {
    return QStringLiteral("http://") + host + path;
}

// When toCodePage yields no value, the UTF-8 bytes are encoded instead. toPercentEncoding escapes
// every byte except letters, digits and "-._~", so "a&b=c" becomes "a%26b%3Dc".
QString queryvalue(const QString& value) {
    const std::optional<QByteArray> encoded = toCodePage(value, ZENRUN_ANSI_CODEPAGE);
    const QByteArray bytes = encoded ? *encoded : value.toUtf8();
    return QString::fromLatin1(bytes.toPercentEncoding());
}

QString vpnlisturl(const Account& account, const AccountCodes& codes, Language language,
                   const QString& user) {
    // The viewed user is passed in here, while flushvpnlisturl always uses account.userName.
    return endpointurl(account.serverHost, langpath(paths::kVpnList, language)) +
           QStringLiteral("?viewstr=") + queryvalue(codes.viewCode) +
           QStringLiteral("&&viewuser=") + queryvalue(user);
}

QString flushvpnlisturl(const Account& account, const AccountCodes& codes, Language language) {
    return endpointurl(account.serverHost, langpath(paths::kFlushVpnList, language)) +
           QStringLiteral("?viewstr=") + queryvalue(codes.viewCode) +
           QStringLiteral("&&viewuser=") + queryvalue(account.userName);
}

// Relies on the splitting rule in the header: a reply beginning "(" gives an empty first piece
// that moves up, so "(abc)" becomes "abc)" after the "(" cut and "abc" after the ")" cut.
ProbeFields parseprobereply(const QString& reply) {
    const auto f = strings(reply).split5(QStringLiteral("-"));
    ProbeFields out;
    out.userpeerip = f[0];
    out.newversion = f[1];
    out.serverhostip = f[2];
    strings update(f[3]);
    update.settext(update.split5(QStringLiteral("("))[0]);
    out.updateurl = update.split5(QStringLiteral(")"))[0];
    out.routeenable = f[4];
    return out;
}

// An empty reply counts as an unreachable host. The host that answered becomes serverHost and the
// other becomes fallbackHost, which postcredentials retries on.
bool probehosts(Account& account, Http& http, const Hosts& hosts) {
    const QString path = QString::fromLatin1(paths::kNetCheck);
    strings reply(gethtml(http, endpointurl(hosts.primary, path)));
    if (!reply.gettext().isEmpty()) {
        account.serverHost = hosts.primary;
        account.fallbackHost = hosts.secondary;
    } else {
        reply.settext(gethtml(http, endpointurl(hosts.secondary, path)));
        if (reply.gettext().isEmpty()) return false;
        account.serverHost = hosts.secondary;
        account.fallbackHost = hosts.primary;
    }
    const ProbeFields f = parseprobereply(reply.gettext());
    account.peerIp = f.userpeerip;
    account.newVersion = f.newversion;
    account.serverHostIp = f.serverhostip;
    account.updateUrl = f.updateurl;
    // Routes count as enabled only when the fifth field is exactly "2"; any other text, including
    // an empty one, disables them.
    account.routesEnabled = f.routeenable == QLatin1String("2");
    return true;
}

}  // namespace zenrun
