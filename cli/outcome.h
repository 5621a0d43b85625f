#pragma once

#include <QString>

namespace zenrun::cli {

// The exit codes scripts rely on; the manual page lists them.
enum Exit : int {
    kDone = 0,
    kRefused = 1,  // the client refused, or the attempt failed
    kUsage = 2,
    kNoClient = 3,  // no client runs in this user's session
    kTimedOut = 4,  // --wait ran out
};

// How a verb ended: the exit code and, for anything but kDone, a short error code for JSON
// ("busy", "unknown-line", "timeout", ...) and the reason in words.
struct Outcome {
    int exit = kDone;
    QString error;
    QString reason;
};

}  // namespace zenrun::cli
