#pragma once

#include <QList>
#include <QVariantMap>

#include "cli/arguments.h"
#include "cli/outcome.h"

namespace zenrun::cli {

class ClientCall;
class Printout;

// Each verb of the command line: the client's methods it calls, what it waits for, what it
// prints.
class Verbs {
public:
    Verbs(ClientCall& client, const Printout& out) : client_(client), out_(out) {}

    Outcome run(const Command& command);

private:
    Outcome status();
    Outcome areas();
    Outcome lines(const QString& area);
    Outcome test(const QString& area, int seconds);
    Outcome connect(const QString& line, bool l2tp, std::optional<int> seconds);
    Outcome disconnect(std::optional<int> seconds);
    Outcome show();

    // The lines of an area (the one shown for an empty name), or the refusal.
    Outcome listLines(const QString& area, QList<QVariantMap>& lines);
    Outcome timedOut(const QString& english, const QString& chinese, int seconds) const;

    ClientCall& client_;
    const Printout& out_;
};

// Seconds a verb waits when it must and no --wait is given.
inline constexpr int kTestSeconds = 60;

}  // namespace zenrun::cli
