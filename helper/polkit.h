#pragma once

#include <QDBusConnection>
#include <QString>
#include <functional>

#include "helper/authorizer.h"

namespace zenrun {

// Asks polkit whether the bus client `busName` may do `action`, without ever blocking the
// helper: the answer arrives later through `done`. The user may be asked to confirm (polkit's
// agent); the question stays open for as long as the caller's own call may wait.
class PolkitCheck : public Authorizer {
public:
    explicit PolkitCheck(QDBusConnection bus) : bus_(std::move(bus)) {}

    void check(const QString& action, const QString& busName, bool allowInteraction,
               std::function<void(Answer)> done) override;

private:
    QDBusConnection bus_;
};

}  // namespace zenrun
