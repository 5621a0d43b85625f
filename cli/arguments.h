#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/state/interface.h"

namespace zenrun::cli {

enum class Verb { Status, Areas, Lines, Test, Connect, Disconnect, Show };

struct Command {
    Verb verb = Verb::Status;
    QString operand;  // the AREA of lines and test, the LINE of connect
    bool json = false;
    bool l2tp = false;
    std::optional<int> waitSeconds;
};

// What the command line asks for: a command, the help or the version, or a usage mistake
// worded in `language`.
struct Arguments {
    std::optional<Command> command;
    bool help = false;
    bool version = false;
    bool json = false;  // --json was given, even on a mistake
    QString mistake;
};

Arguments parseArguments(const QStringList& args, Language language);
// The synopsis that --help and a usage mistake print.
QString usageText(Language language);

}  // namespace zenrun::cli
