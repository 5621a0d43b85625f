// Every change a client asks for waits for the authorizer's answer (polkit's, in the helper)
// without holding up the helper, and is refused when the client gave up on it meanwhile.

#include <QTimer>

#include "helper/helperservice.h"

namespace zenrun {

using namespace helperbus;

QDBusMessage HelperService::refusal(const QDBusMessage& call, const char* error,
                                    const QString& why) const {
    return call.createErrorReply(QString::fromLatin1(error), why);
}

void HelperService::refuse(const char* error, const QString& why) {
    sendErrorReply(QString::fromLatin1(error), why);
}

void HelperService::authorized(const char* action,
                               std::function<QDBusMessage(const QDBusMessage&)> work) {
    setDelayedReply(true);
    const QDBusMessage call = message();
    const QString who = caller();
    const bool interactive = call.isInteractiveAuthorizationAllowed();
    const int generation = cancels_[who];
    // polkit answers at once unless it asks the user: past a moment the caller is told, so its
    // wait may last as long as the question does, and told again when it is answered.
    auto asking = std::make_shared<Asking>(Asking::Pending);
    if (interactive)
        QTimer::singleShot(kAskingNoticeMs, this, [this, who, asking] {
            if (*asking != Asking::Pending || !record_.has(who)) return;
            *asking = Asking::Told;
            emitTo(who, QStringLiteral("Authorizing"), {true});
        });
    authorizer_->check(
        QString::fromLatin1(action), who, interactive,
        [this, call, who, generation, asking, work = std::move(work)](Authorizer::Answer answer) {
            if (*asking == Asking::Told && record_.has(who))
                emitTo(who, QStringLiteral("Authorizing"), {false});
            *asking = Asking::Answered;
            if (answer != Authorizer::Answer::Allowed) {
                bus_.send(refusal(call, kNotAuthorized,
                                  answer == Authorizer::Answer::Denied
                                      ? QStringLiteral("polkit refused the change")
                                      : QStringLiteral("polkit could not be asked")));
                return;
            }
            // The caller left while polkit thought: nothing of it is done.
            if (!record_.has(who)) return;
            // The caller gave up on it (Disconnect): done later, it would surprise the user.
            if (const auto c = cancels_.find(who); c != cancels_.end() && c->second != generation) {
                bus_.send(refusal(call, kFailed, QStringLiteral("cancelled by the caller")));
                return;
            }
            bus_.send(work(call));
        });
}

void HelperService::CancelPending() {
    ++cancels_[caller()];
}

}  // namespace zenrun
