#pragma once

#include <QString>
#include <functional>

namespace zenrun {

// Decides whether a client of the bus may make a change. The answer may come later (the user
// may be asked to confirm); until then the helper goes on serving others.
class Authorizer {
public:
    enum class Answer { Allowed, Denied, NoAuthority };
    virtual ~Authorizer() = default;
    // `busName` is the client's unique name; `done` runs once, on the helper's thread.
    virtual void check(const QString& action, const QString& busName, bool allowInteraction,
                       std::function<void(Answer)> done) = 0;
};

}  // namespace zenrun
