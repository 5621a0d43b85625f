/*
 * Reads and writes per-adapter DNS servers by running nmcli as a child process under LC_ALL=C,
 * with ten seconds per run, and parsing its terse output. Every public method first maps the
 * adapter to the UUID of its active connection through connectionOf, which also checks the name.
 * An empty UUID hands the call to unowned_. Hand-set servers come from the connection's ipv4.dns
 * and lease servers from the device's DHCP4 options. A write modifies the connection and then
 * reapplies the device.
 */
#include "platform/os/net/nmclidns.h"

#include <QProcess>
#include <QRegularExpression>

#include "platform/ipv4.h"

namespace zenrun {

namespace {
// Ten seconds per nmcli run; a child still running after that is killed.
constexpr int kTimeoutMs = 10000;

// *ok is true only when the child finished within the limit, exited normally and returned 0.
// Stdout is returned even when ok is false. LC_ALL=C keeps output words such as "running"
// untranslated.
QString runProgram(const QString& program, const QStringList& args, bool* ok) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool done = p.waitForFinished(kTimeoutMs);
    // A child past the limit is killed and given one more second to end before its output is read.
    if (!done) p.kill(), p.waitForFinished(1000);
    *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An interface name as the kernel allows it; anything else could pass as an option.
void checkInterface(const QString& name) {
    // The first character cannot be '-', so the name is never read as an option, and the name is 1
    // to 15 characters long: "eth0" and "ppp0" match, "-x" does not.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.:@-]{0,14}$"));
    if (!ok.match(name).hasMatch()) throw DnsError("not an interface name");
}

QStringList quadsIn(const QString& text) {
    QStringList out;
    for (const QString& item :
         text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
        if (isIpv4(item)) out << item;
    return out;
}
}  // namespace

NmcliDns::NmcliDns(Lister lister, std::unique_ptr<AdapterDns> unowned, QString program)
    : lister_(std::move(lister)), unowned_(std::move(unowned)), program_(std::move(program)) {}

bool NmcliDns::running(const QString& program) {
    bool ok = false;
    const QString out = runProgram(program,
                                   {QStringLiteral("-t"), QStringLiteral("-f"),
                                    QStringLiteral("RUNNING"), QStringLiteral("general")},
                                   &ok);
    // A failed run, or any output other than exactly "running" after trimming, gives false.
    return ok && out.trimmed() == QLatin1String("running");
}

QString NmcliDns::run(const QStringList& args) const {
    bool ok = false;
    const QString out = runProgram(program_, args, &ok);
    // Every nmcli step below either yields output or throws, with the arguments named in the
    // message.
    if (!ok) throw DnsError("nmcli " + args.join(QLatin1Char(' ')).toStdString() + " failed");
    return out;
}

QString NmcliDns::connectionOf(const QString& adapter) const {
    checkInterface(adapter);
    const QString out =
        run({QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("DEVICE,UUID"),
             QStringLiteral("connection"), QStringLiteral("show"), QStringLiteral("--active")});
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Terse output escapes a ':' inside a value; interface names and UUIDs hold none.
        const QStringList f = line.split(QLatin1Char(':'));
        // A line with an escaped colon splits into more than two fields and is skipped. The first
        // line whose device matches wins.
        if (f.size() != 2 || f[0] != adapter) continue;
        static const QRegularExpression uuid(QStringLiteral("^[0-9A-Fa-f-]{36}$"));
        // A matching id that is not 36 hex digits and dashes throws rather than reaching the later
        // commands.
        if (!uuid.match(f[1].trimmed()).hasMatch()) throw DnsError("unexpected connection id");
        return f[1].trimmed();
    }
    // The adapter has no active connection: the empty string tells callers to use unowned_.
    return {};
}

QStringList NmcliDns::nameServers(const QString& adapter) {
    const QString uuid = connectionOf(adapter);
    if (uuid.isEmpty()) return unowned_->nameServers(adapter);
    return quadsIn(
        run({QStringLiteral("-g"), QStringLiteral("ipv4.dns"), QStringLiteral("connection"),
             QStringLiteral("show"), QStringLiteral("uuid"), uuid}));
}

QStringList NmcliDns::leaseNameServers(const QString& adapter) {
    const QString uuid = connectionOf(adapter);
    if (uuid.isEmpty()) return unowned_->leaseNameServers(adapter);
    const QString out =
        run({QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("DHCP4.OPTION"),
             QStringLiteral("device"), QStringLiteral("show"), adapter});
    // "DHCP4.OPTION[3]:domain_name_servers = 192.168.1.1 192.168.1.2"
    for (const QString& line : out.split(QRegularExpression(QStringLiteral("[\\n|]")))) {
        const int at = line.indexOf(QLatin1String("domain_name_servers"));
        if (at < 0) continue;
        const int eq = line.indexOf(QLatin1Char('='), at);
        if (eq >= 0) return quadsIn(line.mid(eq + 1));
    }
    return {};
}

void NmcliDns::setNameServers(const QString& adapter, const QStringList& servers) {
    checkdnsaddresses(servers);
    const QString uuid = connectionOf(adapter);
    if (uuid.isEmpty()) {
        unowned_->setNameServers(adapter, servers);
        return;
    }
    // For a non-empty list, ignore-auto-dns "yes" keeps DHCP servers from being added to it. For
    // an empty list, ipv4.dns becomes "" and ignore-auto-dns "no", so the lease's servers come
    // back.
    run({QStringLiteral("connection"), QStringLiteral("modify"), QStringLiteral("uuid"), uuid,
         QStringLiteral("ipv4.dns"), servers.join(QLatin1Char(',')),
         QStringLiteral("ipv4.ignore-auto-dns"),
         servers.isEmpty() ? QStringLiteral("no") : QStringLiteral("yes")});
    // The setting is stored; a device that cannot take it now gets it at its next connect.
    try {
        run({QStringLiteral("device"), QStringLiteral("reapply"), adapter});
    } catch (const DnsError&) {
    }
}

}  // namespace zenrun
