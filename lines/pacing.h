#pragma once

#include <algorithm>
#include <chrono>

namespace zenrun {

// The deadline of a paced sender's next request after one sent at `due`. Deadlines are
// absolute, so that a wake-up a little late does not slow the pace down; one much later is
// not made up with a burst: never more requests than one a step (beyond `slack`).
inline std::chrono::steady_clock::time_point nextdue(std::chrono::steady_clock::time_point due,
                                                     std::chrono::milliseconds step,
                                                     std::chrono::steady_clock::time_point now,
                                                     std::chrono::milliseconds slack) {
    return std::max(due + step, now + step - slack);
}

}  // namespace zenrun
