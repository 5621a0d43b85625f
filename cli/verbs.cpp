/*
 * Carries out each command-line verb against the running client: run picks the verb, the verb
 * calls one client method through ClientCall, turns a failed reply into that call's Outcome and
 * prints through Printout. Test polls ListLines until every line is measured. Connect and
 * disconnect, when given seconds, follow the client's properties until a wanted state or the time
 * limit. Returning {} is success; callers compare exit with kDone.
 */
#include "cli/verbs.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <algorithm>

#include "cli/clientcall.h"
#include "cli/printout.h"
#include "core/clientbusnames.h"

namespace zenrun::cli {

namespace {
// Pause between ListLines polls in a speed test; the default 60 s allows up to 240 polls.
constexpr int kTestPollMs = 250;

// An error reply, or any message type other than a method reply, counts as failure.
bool failed(const QDBusMessage& reply) {
    return reply.type() != QDBusMessage::ReplyMessage;
}

QString state(const QVariantMap& properties) {
    return properties.value(QStringLiteral("State")).toString();
}

// A state with no attempt in progress; waits for connect and disconnect end on either.
bool settled(const QString& s) {
    return s == QLatin1String(clientbus::kStateIdle) ||
           s == QLatin1String(clientbus::kStateSignedOut);
}

// Answered lines first, fastest first; then those that did not answer; then the unmeasured.
int rank(const QVariantMap& line) {
    // An unmeasured line ranks 2 whatever its delay. A measured line ranks 0 with a delay of 0 or
    // more, and 1 with a negative delay.
    if (!line.value(QStringLiteral("measured")).toBool()) return 2;
    return line.value(QStringLiteral("delay")).toInt() >= 0 ? 0 : 1;
}
void sortByDelay(QList<QVariantMap>& lines) {
    // Lines of equal rank, other than rank 0, compare equal, and the stable sort keeps the
    // client's order among them. Measured delays 40, -1, 12 come out as 12, 40, -1.
    std::stable_sort(lines.begin(), lines.end(), [](const QVariantMap& a, const QVariantMap& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return rank(a) == 0 &&
               a.value(QStringLiteral("delay")).toInt() < b.value(QStringLiteral("delay")).toInt();
    });
}
}  // namespace

// Only test falls back to kTestSeconds; connect and disconnect pass the optional on, and without
// --wait they return without waiting.
Outcome Verbs::run(const Command& c) {
    switch (c.verb) {
        case Verb::Status:
            return status();
        case Verb::Areas:
            return areas();
        case Verb::Lines:
            return lines(c.operand);
        case Verb::Test:
            return test(c.operand, c.waitSeconds.value_or(kTestSeconds));
        case Verb::Connect:
            return connect(c.operand, c.l2tp, c.waitSeconds);
        case Verb::Disconnect:
            return disconnect(c.waitSeconds);
        case Verb::Show:
            return show();
    }
    // Reached only when c.verb matches no case above.
    return {};
}

Outcome Verbs::timedOut(const QString& english, const QString& chinese, int seconds) const {
    // Exit kTimedOut with code "timeout"; %1 takes the seconds, so 60 gives "... in 60 s.".
    return {kTimedOut, QStringLiteral("timeout"), out_.word(english, chinese).arg(seconds)};
}

Outcome Verbs::status() {
    const QDBusMessage reply = client_.readProperties();
    // The properties are printed only after a successful read.
    if (failed(reply)) return ClientCall::outcomeOf(reply);
    out_.status(client_.properties());
    return {};
}

Outcome Verbs::areas() {
    const QDBusMessage reply = client_.call(QStringLiteral("ListAreas"));
    if (failed(reply)) return ClientCall::outcomeOf(reply);
    // A reply with no arguments yields an empty list.
    out_.areas(reply.arguments().value(0).toStringList());
    return {};
}

Outcome Verbs::listLines(const QString& area, QList<QVariantMap>& lines) {
    // Registers the list-of-maps type so that qdbus_cast below can read the reply.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    const QDBusMessage reply = client_.call(QStringLiteral("ListLines"), {area});
    if (failed(reply)) return ClientCall::outcomeOf(reply);
    lines = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
    return {};
}

Outcome Verbs::lines(const QString& area) {
    QList<QVariantMap> list;
    // A refused listing is returned before anything is printed.
    if (Outcome o = listLines(area, list); o.exit != kDone) return o;
    // The area the client answered for: the one its window shows when none was named.
    QString shown = area;
    // A failed property read here leaves the heading empty instead of failing the verb, since the
    // lines are already in hand.
    if (shown.isEmpty() && !failed(client_.readProperties()))
        shown = client_.properties().value(QStringLiteral("Area")).toString();
    out_.lines(shown, list);
    return {};
}

// The window's speed test of the area, one pass of it: every line probed once, then the
// same button stops it.
Outcome Verbs::test(const QString& area, int seconds) {
    // The same SpeedTest call starts the test and, further down, stops it.
    const QDBusMessage started = client_.call(QStringLiteral("SpeedTest"), {area});
    if (failed(started)) return ClientCall::outcomeOf(started);
    client_.readProperties();
    // Area names the area under test, which is the window's own when none was named; it is used
    // both to poll and to stop.
    const QString shown = client_.properties().value(QStringLiteral("Area")).toString();
    QList<QVariantMap> list;
    Outcome o;
    // Polling ends when a listing fails (o keeps the refusal) or when every line is measured; an
    // empty list counts as all measured. If passed is false, the timeout outcome follows.
    const bool passed = ClientCall::poll(
        [&] {
            o = listLines(shown, list);
            return o.exit != kDone || std::all_of(list.cbegin(), list.cend(), [](const auto& l) {
                       return l.value(QStringLiteral("measured")).toBool();
                   });
        },
        kTestPollMs, seconds);
    client_.readProperties();
    // If the test is still running after a timeout or a failure, a second SpeedTest on the same
    // area stops it, like pressing the button again.
    if (client_.properties().value(QStringLiteral("Testing")).toBool())
        client_.call(QStringLiteral("SpeedTest"), {shown});
    // A refused listing takes precedence over the timeout, and it is reported only after the test
    // has been stopped.
    if (o.exit != kDone) return o;
    sortByDelay(list);
    // What was measured is worth seeing; JSON keeps to one object, the error's.
    if (passed || !out_.json()) out_.lines(shown, list);
    // In text mode the partial lines are printed first, then the timeout.
    if (!passed)
        return timedOut(QStringLiteral("The speed test did not reach every line in %1 s."),
                        QStringLiteral("测速在 %1 秒内没有测完所有线路。"), seconds);
    return {};
}

Outcome Verbs::connect(const QString& line, bool l2tp, std::optional<int> seconds) {
    // Following starts before Connect is sent, and only when a wait was asked for.
    if (seconds) client_.follow();
    // Without --l2tp this sends pptp, never "", so the window's own choice is not kept.
    const QString protocol = QLatin1String(l2tp ? clientbus::kL2tp : clientbus::kPptp);
    const QDBusMessage reply = client_.call(QStringLiteral("Connect"), {line, protocol});
    if (failed(reply)) return ClientCall::outcomeOf(reply);
    if (!seconds) {
        client_.readProperties();
        const QString name = client_.properties().value(QStringLiteral("Line")).toString();
        out_.done(out_.word(QStringLiteral("Connecting to %1."), QStringLiteral("正在连接 %1。"))
                      .arg(name),
                  client_.properties());
        return {};
    }
    const auto end = client_.waitFor(
        [](const QVariantMap& p) {
            // A settled state means the attempt ended without a connection.
            return state(p) == QLatin1String(clientbus::kStateConnected) || settled(state(p));
        },
        *seconds);
    const QVariantMap& p = client_.properties();
    // A client that disappears gives kNoClient with no reason text.
    if (end == ClientCall::WaitEnd::Gone) return {kNoClient, QStringLiteral("no-client"), {}};
    if (end == ClientCall::WaitEnd::TimedOut) {
        Outcome o = timedOut(QStringLiteral("Not connected after %1 s."),
                             QStringLiteral("%1 秒后仍未连接。"), *seconds);
        // A box in the window may be what the attempt waits on.
        if (const QString prompt = p.value(QStringLiteral("Prompt")).toString(); !prompt.isEmpty())
            o.reason +=
                QLatin1Char(' ') +
                out_.word(QStringLiteral("The window asks: "), QStringLiteral("窗口提示：")) +
                prompt;
        return o;
    }
    // The wait ended in a settled state, so the client's Message becomes the reason for kRefused,
    // code "failed".
    if (state(p) != QLatin1String(clientbus::kStateConnected))
        return {kRefused, QStringLiteral("failed"), p.value(QStringLiteral("Message")).toString()};
    out_.done(out_.word(QStringLiteral("Connected to %1."), QStringLiteral("已连接 %1。"))
                  .arg(p.value(QStringLiteral("Line")).toString()),
              p);
    return {};
}

Outcome Verbs::disconnect(std::optional<int> seconds) {
    if (seconds) client_.follow();
    const QDBusMessage reply = client_.call(QStringLiteral("Disconnect"));
    if (failed(reply)) return ClientCall::outcomeOf(reply);
    if (seconds) {
        const auto end =
            client_.waitFor([](const QVariantMap& p) { return settled(state(p)); }, *seconds);
        // Gone and TimedOut are handled as in connect.
        if (end == ClientCall::WaitEnd::Gone) return {kNoClient, QStringLiteral("no-client"), {}};
        if (end == ClientCall::WaitEnd::TimedOut)
            return timedOut(QStringLiteral("Still not disconnected after %1 s."),
                            QStringLiteral("%1 秒后仍未断开。"), *seconds);
    } else if (failed(client_.readProperties())) {
        return {kNoClient, QStringLiteral("no-client"), {}};
    }
    // Choosing between the two sentences: for example, state "disconnecting" right after an
    // unwaited call prints "Disconnecting.".
    const bool down = settled(state(client_.properties()));
    out_.done(down ? out_.word(QStringLiteral("Disconnected."), QStringLiteral("已断开连接。"))
                   : out_.word(QStringLiteral("Disconnecting."), QStringLiteral("正在断开连接。")),
              client_.properties());
    return {};
}

Outcome Verbs::show() {
    const QDBusMessage reply = client_.call(QStringLiteral("Show"));
    if (failed(reply)) return ClientCall::outcomeOf(reply);
    // The client raised its window; there is no sentence and there are no properties to pass.
    out_.done({}, {});
    return {};
}

}  // namespace zenrun::cli
