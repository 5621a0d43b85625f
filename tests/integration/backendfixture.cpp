/*
 * Runs a private zenrun-backend process for one test and talks to it over loopback HTTP. The
 * constructor writes the JSON data into a temporary folder and starts the executable on port 0
 * with data, database and fault arguments. It then scans the process's standard output for the
 * line naming its address and confirms the server with a "ready" control request. started()
 * depends only on host_ being non-empty, so every failure path leaves host_ empty and puts the
 * reason in error_. Run-time fault switches and grant queries are GETs under /_control/, and
 * stop() ends the process from the destructor or a failed start.
 */
#include "backendfixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QUrl>

#include "platform/os/desktop/qthttp.h"

namespace zenrun::testing {

namespace {
// Bounds both waitForStarted and the wait for the address line, so a start can take up to about 30
// s before it fails.
constexpr int kStartMs = 15000;
}

// Default Options have empty data and no faults, which means the demo data with no faults switched
// on.
BackendFixture::BackendFixture() : BackendFixture(Options{}) {}

// Never throws: each early return leaves host_ empty, so started() is false and error() says why.
BackendFixture::BackendFixture(const Options& options) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString dataFile = dir_.filePath(QStringLiteral("data.json"));
    QFile f(dataFile);
    const QJsonObject data = options.data.isEmpty() ? demoData() : options.data;
    // QFile::write returns -1 on error, which the negative check catches.
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(data).toJson()) < 0) {
        error_ = QStringLiteral("cannot write ") + dataFile;
        return;
    }
    f.close();

    // Port 0 lets the system pick a free port, so the real address has to be read back from the
    // server's output. The database goes in the same temporary folder and is removed with it.
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("--data"),   dataFile,
                     QStringLiteral("--db"),     dbFile()};
    // Each entry becomes its own option pair, e.g. {"/a=stall:5000"} gives "--fault
    // /a=stall:5000".
    for (const QString& fault : options.faults) args << QStringLiteral("--fault") << fault;

    process_ = std::make_unique<QProcess>();
    // Separate channels keep stderr out of the lines scanned for the prefix. Stderr is added to
    // the error text only if no address arrives.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QStringLiteral(ZENRUN_BACKEND_EXE), args);
    if (!process_->waitForStarted(kStartMs)) {
        error_ = QStringLiteral("zenrun-backend did not start: ") + process_->errorString();
        return;
    }
    // The server names its port once it accepts connections.
    const QByteArray prefix = "zenrun-backend: listening on ";
    QDeadlineTimer deadline(kStartMs);
    QByteArray out;
    while (!deadline.hasExpired() && process_->state() == QProcess::Running) {
        // Waits at most 100 ms per round, so the deadline and the process state are checked again
        // before the next read.
        if (!process_->canReadLine() && !process_->waitForReadyRead(100)) continue;
        while (process_->canReadLine()) {
            const QByteArray line = process_->readLine().trimmed();
            if (line.startsWith(prefix)) {
                host_ = QString::fromLatin1(line.mid(prefix.size()));
                // Leaves only the inner loop; the outer loop ends on the check below.
                break;
            }
            // Other output is kept so the error message can show what the server printed instead.
            out += line + '\n';
        }
        if (!host_.isEmpty()) break;
    }
    if (host_.isEmpty()) {
        error_ = QStringLiteral("zenrun-backend gave no address: ") +
                 QString::fromLocal8Bit(out + process_->readAllStandardError());
        stop();
        return;
    }
    // Must come after host_ is set, because control() builds its URL from host_.
    if (control(QStringLiteral("ready")) != "ready") {
        error_ = QStringLiteral("zenrun-backend does not answer on ") + host_;
        stop();
        // Clearing host_ is what makes started() report the failure.
        host_.clear();
    }
}

// stop() runs before the members are destroyed, so the process has ended before dir_ removes its
// folder.
BackendFixture::~BackendFixture() {
    stop();
}

void BackendFixture::stop() {
    // Returns at once if the process was never created or has already exited, so repeated calls do
    // nothing.
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    // Asks the process to end; it is killed only if it has not finished within 10 s.
    process_->terminate();
    if (!process_->waitForFinished(10000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QString BackendFixture::url(const QString& path) const {
    return QStringLiteral("http://") + host_ + path;
}

Hosts BackendFixture::hosts() const {
    Hosts h;
    h.primary = h.secondary = h.clientPages = h.accountSite = h.siblingAccount = h.siblingPages =
        h.helpSite = host_;
    h.customerService = url(QStringLiteral("/kivclient11/service.htm"));
    return h;
}

QByteArray BackendFixture::control(const QString& pathAndQuery) {
    QtHttp http("UTF-8");
    const HttpReply r = http.get(url(QStringLiteral("/_control/") + pathAndQuery), 10000, {});
    // Any failure gives an empty array, which never equals "ready" or "ok", so callers turn errors
    // into false.
    return r.ok ? r.body.toUtf8() : QByteArray();
}

bool BackendFixture::setFault(const QString& path, const QString& spec) {
    // Percent-encoding keeps ':', '/' and '&' in a path or spec from breaking the query, e.g.
    // "stall:5000" becomes "stall%3A5000".
    return control(QStringLiteral("fault?path=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(path)) + QStringLiteral("&fault=") +
                   QString::fromLatin1(QUrl::toPercentEncoding(spec))) == "ok";
}

bool BackendFixture::clearFaults() {
    return control(QStringLiteral("clear")) == "ok";
}

QStringList BackendFixture::grants() {
    // Skipping empty parts drops the piece after a trailing newline, so a server with no grants
    // gives an empty list.
    return QString::fromUtf8(control(QStringLiteral("grants")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString BackendFixture::dbFile() const {
    return dir_.filePath(QStringLiteral("state.db"));
}

QJsonObject BackendFixture::demoData() {
    // If the file cannot be opened, or its JSON does not parse, the result is an empty object.
    QFile f(QStringLiteral(ZENRUN_DEMO_DATA));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

}  // namespace zenrun::testing
