// zenrun-cli: asks the Zenrun client running in this user's session to show its state, list
// and test lines, connect and disconnect, as its window would.
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/clientcall.h"
#include "cli/printout.h"
#include "cli/verbs.h"
#include "core/appinfo.h"

namespace {

// Reports the parse mistake through failure (stderr, and JSON on stdout with --json), then prints
// the synopsis to stderr and exits 2.
int usageMistake(const zenrun::cli::Arguments& args, const zenrun::cli::Printout& out) {
    zenrun::cli::Outcome o{zenrun::cli::kUsage, QStringLiteral("usage"), args.mistake};
    out.failure(o);
    std::fputs(zenrun::cli::usageText(out.language()).toUtf8().constData(), stderr);
    return o.exit;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zenrun-cli"));
    using namespace zenrun::cli;
    const zenrun::Language language = userLanguage();
    const Arguments args = parseArguments(app.arguments().mid(1), language);
    const Printout out(language, args.json);
    // Help and version are honoured even beside a mistake: "--help bogus" prints the usage and
    // exits 0.
    if (args.help) {
        std::fputs(usageText(language).toUtf8().constData(), stdout);
        return kDone;
    }
    if (args.version) {
        std::printf("zenrun-cli %s\n", zenrun::kAppVersion);
        return kDone;
    }
    // At this point no command means a mistake was recorded.
    if (!args.command) return usageMistake(args, out);

    ClientCall client(QDBusConnection::sessionBus());
    Outcome o = Verbs(client, out).run(*args.command);
    if (o.exit == kDone) return kDone;
    // outcomeOf leaves the reason empty for this case, so the sentence is added here in the user's
    // language.
    if (o.exit == kNoClient)
        o.reason = out.word(QStringLiteral("Zenrun is not running in this session."),
                            QStringLiteral("本会话中没有运行 Zenrun 客户端。"));
    out.failure(o);
    return o.exit;
}
