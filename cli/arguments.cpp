/*
 * Turns the command-line words into an Arguments value. parseArguments walks the list once: dash
 * words before a lone "--" go to Parser::option, and all other words go to Parser::word, which
 * takes the first one as the verb and the rest as operands. Parser::check then tests the operands
 * and options against the verb's row in kVerbs. Only the first mistake is kept, and a command is
 * handed out only when there is no mistake and neither help nor version was asked for.
 */
#include "cli/arguments.h"

#include <array>

#include "core/langtext.h"

namespace zenrun::cli {

namespace {

// None allows no operand; Optional and Required allow at most one; Required also demands that one.
enum class Operand { None, Optional, Required };

struct VerbRule {
    const char* name;
    Verb verb;
    Operand operand;
    bool waits;  // takes --wait
};

// findVerb searches this table by exact name, and check() reads the waits flag to accept or refuse
// --wait.
constexpr std::array<VerbRule, 7> kVerbs{{
    {"status", Verb::Status, Operand::None, false},
    {"areas", Verb::Areas, Operand::None, false},
    {"lines", Verb::Lines, Operand::Optional, false},
    {"test", Verb::Test, Operand::Optional, true},
    {"connect", Verb::Connect, Operand::Required, true},
    {"disconnect", Verb::Disconnect, Operand::None, true},
    {"show", Verb::Show, Operand::None, false},
}};

const VerbRule* findVerb(const QString& name) {
    // Linear, case-sensitive match; "Connect" is not found and becomes an unknown command.
    for (const VerbRule& rule : kVerbs)
        if (name == QLatin1String(rule.name)) return &rule;
    return nullptr;
}

// Splits "--wait=5" into its option and value.
QString takeInlineValue(QString& arg) {
    // With no "=" or no leading "--", arg is left whole, so "-h=x" never matches "-h" and ends as
    // an unknown option.
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    if (!arg.startsWith(QLatin1String("--")) || eq < 0) return {};
    QString value = arg.mid(eq + 1);
    arg.truncate(eq);
    // An inline value also makes the flag options fail their isEmpty test, so "--json=1" is
    // truncated to "--json" and reported as an unknown option.
    return value.isEmpty() ? QStringLiteral(" ") : value;  // "--wait=" is a mistake too
}

// Collects state across the whole loop; rule stays null until a word names a known verb.
struct Parser {
    Language language;
    Arguments out;
    const VerbRule* rule = nullptr;
    Command command;
    QStringList operands;
    bool l2tpSeen = false;

    void mistake(const QString& english, const QString& chinese) {
        // Only the first mistake survives, so a later one never replaces the message the user sees
        // first.
        if (out.mistake.isEmpty()) out.mistake = langtext(language, english, chinese);
    }

    void waitValue(const QString& value) {
        bool ok = false;
        // The value must convert whole: "5" gives 5, while "0", "-3", "5s" and the trimmed
        // "--wait=" marker are all refused.
        const int seconds = value.toInt(&ok);
        if (!ok || seconds <= 0)
            return mistake(QStringLiteral("--wait takes a whole number of seconds above 0."),
                           QStringLiteral("--wait 需要一个大于 0 的整秒数。"));
        command.waitSeconds = seconds;
    }

    // arg is taken by value because takeInlineValue truncates it, and i by reference because a
    // separate --wait value consumes the next argument.
    void option(QString arg, const QStringList& args, int& i) {
        const QString inlineValue = takeInlineValue(arg);
        if (arg == QLatin1String("--json") && inlineValue.isEmpty()) {
            out.json = command.json = true;
        } else if (arg == QLatin1String("--l2tp") && inlineValue.isEmpty()) {
            // l2tpSeen is kept apart from the command so check() can refuse --l2tp on verbs other
            // than connect.
            l2tpSeen = command.l2tp = true;
        } else if ((arg == QLatin1String("--help") || arg == QLatin1String("-h")) &&
                   inlineValue.isEmpty()) {
            out.help = true;
        } else if (arg == QLatin1String("--version") && inlineValue.isEmpty()) {
            out.version = true;
        } else if (arg == QLatin1String("--wait")) {
            if (!inlineValue.isEmpty()) return waitValue(inlineValue.trimmed());
            if (i + 1 >= args.size())
                return mistake(QStringLiteral("--wait needs a number of seconds."),
                               QStringLiteral("--wait 需要秒数。"));
            // The next argument is taken even when it starts with a dash, so "--wait --json"
            // reports a bad number rather than reading --json as a flag.
            waitValue(args.at(++i));
        } else {
            mistake(QStringLiteral("Unknown option %1.").arg(arg),
                    QStringLiteral("未知的选项 %1。").arg(arg));
        }
    }

    void word(const QString& arg) {
        // Words after the verb are kept as operands without any lookup; until a verb is found,
        // each word is tried as one, and every failed try reports a mistake.
        if (rule) return operands.append(arg);
        rule = findVerb(arg);
        if (!rule)
            mistake(QStringLiteral("Unknown command \"%1\".").arg(arg),
                    QStringLiteral("未知的命令“%1”。").arg(arg));
    }

    void check() {
        // A run without a verb is a mistake unless --help or --version was given.
        if (!rule) {
            if (!out.help && !out.version)
                mistake(QStringLiteral("No command given."), QStringLiteral("没有给出命令。"));
            return;
        }
        const QString name = QString::fromLatin1(rule->name);
        const qsizetype most = rule->operand == Operand::None ? 0 : 1;
        // Example: "connect a b" gives two operands against a limit of 1, so "Too many arguments".
        if (operands.size() > most)
            mistake(QStringLiteral("Too many arguments for %1.").arg(name),
                    QStringLiteral("%1 的参数太多。").arg(name));
        if (rule->operand == Operand::Required && operands.isEmpty())
            mistake(QStringLiteral("%1 needs the name of a line.").arg(name),
                    QStringLiteral("%1 需要线路名称。").arg(name));
        // waitSeconds is set only by a valid --wait, so this tests whether one was given.
        if (command.waitSeconds && !rule->waits)
            mistake(QStringLiteral("%1 does not take --wait.").arg(name),
                    QStringLiteral("%1 不接受 --wait。").arg(name));
        if (l2tpSeen && rule->verb != Verb::Connect)
            mistake(QStringLiteral("Only connect takes --l2tp."),
                    QStringLiteral("只有 connect 接受 --l2tp。"));
        command.verb = rule->verb;
        // value(0) yields an empty string when there is no operand, e.g. "lines" alone.
        command.operand = operands.value(0);
    }
};

}  // namespace

Arguments parseArguments(const QStringList& args, Language language) {
    // Fields in declaration order: language, out, rule, command, operands, l2tpSeen.
    Parser p{language, {}, nullptr, {}, {}, false};
    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // After "--" every word is a verb or operand, so "connect -- -odd" names the line "-odd";
        // a lone "-" is also a word, since the option branch needs length above 1.
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            p.option(arg, args, i);
        } else {
            p.word(arg);
        }
    }
    p.check();
    if (p.out.mistake.isEmpty() && !p.out.help && !p.out.version) p.out.command = p.command;
    return p.out;
}

QString usageText(Language language) {
    // The synopsis is English-only; just its heading follows the language.
    return langtext(language, QStringLiteral("Usage:"), QStringLiteral("用法：")) +
           QStringLiteral(
               "\n"
               "  zenrun-cli [--json] status\n"
               "  zenrun-cli [--json] areas\n"
               "  zenrun-cli [--json] lines [AREA]\n"
               "  zenrun-cli [--json] test [AREA] [--wait SECONDS]\n"
               "  zenrun-cli [--json] connect LINE [--l2tp] [--wait SECONDS]\n"
               "  zenrun-cli [--json] disconnect [--wait SECONDS]\n"
               "  zenrun-cli [--json] show\n"
               "  zenrun-cli --help | --version\n");
}

}  // namespace zenrun::cli
