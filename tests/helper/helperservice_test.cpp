// The helper's bus object in this process, unprivileged, on a private bus, over the simulated
// services and an authorizer the test answers: what each call checks before anything is asked
// or changed, whose things a client may touch, what is undone when a client vanishes, and what
// a helper that was killed leaves for the next one to undo.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <functional>

#include "helper/helperservice.h"
#include "helperapi/helperwire.h"
#include "helperclient/helperlink.h"
#include "helperclient/helperras.h"
#include "helperclient/helperregistry.h"
#include "platform/notices.h"
#include "platform/ipv4.h"
#include "platform/regstore.h"
#include "platform/sim/simadapterdns.h"
#include "platform/sim/simclock.h"
#include "platform/sim/simicmp.h"
#include "platform/sim/simiphelper.h"
#include "platform/sim/simras.h"
#include "platform/sim/simservices.h"
#include "privatebus.h"

using namespace zenrun;
using namespace zenrun::helperbus;

namespace {

// Answers every question as told, a moment later, as polkit does.
class ScriptedAuthorizer : public Authorizer {
public:
    // The answer every later question gets. Tests switch it between calls, and it stays as set
    // until changed again.
    Answer answer = Answer::Allowed;
    // Counts every call to check as it is made, before its answer is delivered, so a test can tell
    // how many changes were put to the authorizer.
    int asked = 0;

    // Ignores the action, the subject and the flag. It counts the question at once, then answers
    // from the event loop after check has returned, never from inside it. The answer is copied
    // when check is called, so changing `answer` later does not alter a question already pending.
    void check(const QString&, const QString&, bool, std::function<void(Answer)> done) override {
        ++asked;
        const Answer a = answer;
        QTimer::singleShot(0, [done = std::move(done), a] { done(a); });
    }
};

// The states of a link's object a client of the bus hears.
class StateListener : public QObject {
    Q_OBJECT
public:
    // Subscribes to StateChanged and Up from any sender at the entry's link path, but on this
    // client's own connection only. It therefore records just what the helper sends to that
    // client, which is how the tests show that a link's signals reach its owner alone.
    StateListener(QDBusConnection bus, const QString& entry) {
        bus.connect(QString(), linkPath(entry), QString::fromLatin1(kLinkInterface),
                    QStringLiteral("StateChanged"), this, SLOT(onStateChanged(ushort, QString)));
        bus.connect(QString(), linkPath(entry), QString::fromLatin1(kLinkInterface),
                    QStringLiteral("Up"), this, SLOT(onUp(QVariantMap)));
    }
    // Every state heard, in order of arrival. It stays empty for a client that is sent nothing.
    QList<ushort> states;
    // The map from the last Up signal, empty until one arrives.
    QVariantMap projection;

public slots:
    void onStateChanged(ushort state, const QString&) { states << state; }
    void onUp(const QVariantMap& p) { projection = p; }
};

// Turns a dotted IPv4 literal into its number. The result of parseIpv4 is used without a check, so
// only the tests' fixed, well-formed literals are passed here.
std::uint32_t ip(const char* text) { return *parseIpv4(QLatin1StringView(text)); }

// 127.0.0.0/8 on interface 1, the network every route of the tests goes through.
Ipv4Route connectedNetwork() {
    // The kernel-made network the simulated table starts with. The killed-helper test checks that
    // it survives cleanup while the helper's own route does not.
    Ipv4Route r;
    r.destination = ip("127.0.0.0");
    r.mask = ip("255.0.0.0");
    r.ifIndex = 1;
    r.protocol = 2;  // the kernel's
    return r;
}

Ipv4Route ourRoute(const char* destination) {
    Ipv4Route r;
    r.destination = ip(destination);
    r.mask = ip("255.255.0.0");
    r.nextHop = ip("127.0.0.1");
    r.ifIndex = 1;
    r.protocol = kZenrunRouteProtocol;
    return r;
}

// True when any entry of the table is sameRoute to the route; an empty table gives false. The
// tests use it to check that a route was added, kept or removed.
bool inTable(const std::vector<Ipv4Route>& table, const Ipv4Route& route) {
    return std::any_of(table.begin(), table.end(),
                       [&](const Ipv4Route& r) { return r.sameRoute(route); });
}

// The one simulated adapter, index 1, whose name servers the DNS tests set and restore.
const QString kAdapter = QStringLiteral("eth0");
// The servers the adapter has before any client acts; a restore must bring these back.
const QStringList kSystemServers{QStringLiteral("127.0.0.53")};
// The servers a client sets; they differ from kSystemServers, so a check can tell which list is in
// place.
const QStringList kClientServers{QStringLiteral("127.0.0.8"), QStringLiteral("127.0.0.9")};

// The simulated services, and where the test reaches them once the helper owns them.
struct Sims {
    // Pointers that do not own, into the services the helper was given. They stay valid only while
    // that helper lives, and each startHelper overwrites them with the new set.
    SimClock* clock = nullptr;
    SimIpHelper* routes = nullptr;
    SimRas* ras = nullptr;
    SimAdapterDns* dns = nullptr;
    SimIcmp* icmp = nullptr;

    // Builds a fresh set of simulated services seeded with the given route table and adapter
    // servers. It keeps pointers for the test and moves ownership into the HostedServices for the
    // helper. The dial-up sim takes the clock by reference, so advancing that clock drives the
    // dials. The services and machine store are not kept, as no test reaches them directly.
    HostedServices make(const std::vector<Ipv4Route>& table, const QStringList& servers) {
        HostedServices h;
        auto c = std::make_unique<SimClock>();
        auto r = std::make_unique<SimIpHelper>();
        auto ra = std::make_unique<SimRas>(*c);
        auto d = std::make_unique<SimAdapterDns>();
        auto i = std::make_unique<SimIcmp>();
        r->setRoutes(table);
        d->setAdapters({NetAdapter{kAdapter, 1, QStringLiteral("127.0.0.1"),
                                   {QStringLiteral("127.0.0.2")}}});
        d->setNameServers(kAdapter, servers);
        // The servers seeded just above must not count as a helper write; the refusal test expects
        // writes() to be empty.
        d->clearWrites();
        i->setRtt(QStringLiteral("127.0.0.1"), 7);
        // The pointers are taken before the moves below, after which the unique_ptrs are empty.
        clock = c.get();
        routes = r.get();
        ras = ra.get();
        dns = d.get();
        icmp = i.get();
        h.clock = std::move(c);
        h.routes = std::move(r);
        h.ras = std::move(ra);
        h.dns = std::move(d);
        h.services = std::make_unique<SimServices>();
        h.machine = std::make_unique<RegStore>();
        h.icmp = std::move(i);
        return h;
    }
};

// Each test gets its own bus daemon in a temporary directory and a helper served on this thread.
// The record file in the same directory outlives a stopped helper, so a restarted one can find it.
class HelperServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary directory holds the bus's socket and the helper's record; without it
        // nothing can start.
        ASSERT_TRUE(dir_.isValid());
        address_ = QString::fromLatin1(zenrun::testing::startPrivateBus(bus_, dir_.path()));
        // When no daemon can be started, the test body is skipped; TearDown then finds no helper
        // to stop.
        if (address_.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        // The custom wire types must be registered before any call carries them.
        registerTypes();
        startHelper({connectedNetwork()}, kSystemServers);
    }

    // The helper goes first, then every connection still named in names_, and last the daemon,
    // which is killed and waited for so none outlives the test.
    void TearDown() override {
        stopHelper();
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        bus_.kill();
        bus_.waitForFinished();
    }

    // Each helper gets a new connection name, helper-0, helper-1 and so on, so a restarted helper
    // never reuses the earlier connection. The authorizer's pointer is kept for the tests, while
    // the helper owns it.
    void startHelper(const std::vector<Ipv4Route>& table, const QStringList& servers) {
        const QString name = QStringLiteral("helper-%1").arg(names_.size());
        names_ << name;
        helperBus_ = QDBusConnection::connectToBus(address_, name);
        ASSERT_TRUE(helperBus_.isConnected());
        auto authorizer = std::make_unique<ScriptedAuthorizer>();
        authorizer_ = authorizer.get();
        // The record path stays the same across restarts, which is what lets a later helper see
        // what an earlier one left.
        helper_ = std::make_unique<HelperService>(sims_.make(table, servers),
                                                  std::move(authorizer), helperBus_,
                                                  dir_.filePath(QStringLiteral("helper.record")),
                                                  600000);
        helper_->cleanUpLeftovers();
        // Leftovers are cleaned before the object and the name go on the bus, so no client call
        // can arrive first.
        ASSERT_TRUE(helperBus_.registerObject(QString::fromLatin1(kPath), helper_.get()));
        ASSERT_TRUE(helperBus_.registerService(QString::fromLatin1(kService)));
    }

    // As when the helper is killed: nothing is undone, the record stays.
    void stopHelper() {
        // Returns at once when no helper is running, as after a skipped SetUp.
        if (!helper_) return;
        helperBus_.unregisterService(QString::fromLatin1(kService));
        helperBus_.unregisterObject(QString::fromLatin1(kPath));
        // Only the service object is destroyed; the simulated state and the record file stay for a
        // following startHelper.
        helper_.reset();
    }

    // Each client gets its own named connection, recorded so TearDown closes it. EXPECT is used
    // rather than ASSERT because ASSERT cannot be used in a function that returns a value.
    QDBusConnection client(const QString& name) {
        names_ << name;
        QDBusConnection c = QDBusConnection::connectToBus(address_, name);
        EXPECT_TRUE(c.isConnected());
        return c;
    }

    // Closing the connection is how a client vanishes for the helper. The name is dropped from
    // names_ so TearDown does not close it again.
    void leave(const QString& name) {
        QDBusConnection::disconnectFromBus(name);
        names_.removeAll(name);
    }

    // The call's reply, with this thread serving the helper meanwhile.
    static QDBusMessage call(const QDBusConnection& from, const char* method,
                             const QList<QVariant>& args = {}) {
        // The call goes to the well-known name, so it reaches whichever helper holds kService at
        // that moment.
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
                                                        QString::fromLatin1(kPath),
                                                        QString::fromLatin1(kInterface),
                                                        QString::fromLatin1(method));
        m.setArguments(args);
        // An asynchronous call with a 10 s timeout. The local loop lets the helper, served on this
        // same thread, receive and answer it.
        QDBusPendingCall pending = from.asyncCall(m, 10000);
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // The loop is entered only while no reply is in yet. On a timeout or a failure, the result
        // is an error message.
        if (!pending.isFinished()) loop.exec();
        return pending.reply();
    }

    // Polls the condition, handling events in 20 ms slices, for up to 10 s, and returns false if
    // it never holds. Signals, disconnections and the authorizer's delayed answers arrive only
    // while events are being handled.
    template <class Condition>
    static bool eventually(Condition done) {
        const QDeadlineTimer deadline(10000);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // A Connect request for a VPN entry whose phone number is the server, with user "player". The
    // defaults give a request the helper accepts; tests vary the name, server or password to build
    // refused ones.
    static QVariant request(const QString& name, const char* server = "127.0.0.3",
                            const QString& password = QStringLiteral("s3cret")) {
        RasEntry e;
        e.vpn = true;
        e.deviceType = QStringLiteral("vpn");
        e.phoneNumber = QString::fromLatin1(server);
        return toRequest({name, e, QStringLiteral("player"), password});
    }

    // Writes entry `name` with its credentials and dials it to the link up; the link's object.
    QDBusObjectPath dialUp(const QDBusConnection& c, const QString& name) {
        // The reply's first argument is decoded as Dialled. On failure, its code, the error text
        // and the status are printed with the expectation.
        const QDBusMessage reply = call(c, "Connect", {request(name)});
        const auto d = qdbus_cast<Dialled>(reply.arguments().value(0));
        EXPECT_EQ(d.code, 0) << reply.errorMessage().toStdString() << d.status.toStdString();
        // Advancing the simulated clock by 3000 is what brings the simulated dial up in these
        // tests.
        sims_.clock->advance(3000);
        return d.link;
    }

    static QVariant object(const QDBusObjectPath& p) { return QVariant::fromValue(p); }

    QTemporaryDir dir_;
    QProcess bus_;
    QString address_;
    QStringList names_;
    // A connection with an empty name, not connected until startHelper replaces it.
    QDBusConnection helperBus_{QString()};
    Sims sims_;
    // Owned by helper_; it dangles once that helper is destroyed and is reset by the next
    // startHelper.
    ScriptedAuthorizer* authorizer_ = nullptr;
    std::unique_ptr<HelperService> helper_;
};

// The byte form of a route list that AddRoutes and DeleteRoutes take.
QVariant routes(const std::vector<Ipv4Route>& list) { return RouteBlock::of(list).bytes; }
// One result per route of a plan of `count`; none when the call was refused whole.
std::vector<int> results(const QDBusMessage& reply, std::size_t count = 1) {
    // An error reply gives an empty vector, so a comparison with {0} fails instead of reading a
    // missing argument. For example, a two-route plan answered EINVAL then 0 gives {EINVAL, 0}.
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return RouteFailures{reply.arguments().value(0).toByteArray()}.results(count);
}

// Each malformed call must end in its listed error before any question or change. The count of one
// question at the end shows that none of the refused calls reached the authorizer.
TEST_F(HelperServiceTest, EveryValueIsCheckedBeforeTheAuthorizerIsAskedOrAnythingChanges) {
    const QDBusConnection c = client(QStringLiteral("checked"));
    // One route more than the per-call maximum is refused with LimitExceeded, not InvalidArgument.
    const std::vector<Ipv4Route> tooMany(kMaxRoutesPerCall + 1, ourRoute("127.10.0.0"));
    // Three otherwise valid requests: one with an extra key, one without the password, and one
    // whose server is an integer.
    QVariantMap unknownKey = request(QStringLiteral("1001")).toMap();
    unknownKey.insert(QStringLiteral("plugin"), QStringLiteral("/tmp/x.so"));
    QVariantMap noPassword = request(QStringLiteral("1001")).toMap();
    noPassword.remove(QString::fromLatin1(request::kPassword));
    QVariantMap wrongType = request(QStringLiteral("1001")).toMap();
    wrongType.insert(QString::fromLatin1(request::kServer), 7);
    Ipv4Route noMark = ourRoute("127.11.0.0");
    // Any protocol but the mark makes a route the helper will not touch.
    noMark.protocol = 4;
    struct Case {
        const char* method;
        QList<QVariant> args;
        const char* error;
    };
    // Refused cases: a path-like name, a server with a space and semicolon, a password with a
    // newline, hanging up or counting a link that was never dialled, route blocks of lengths the
    // decoder refuses, a bad server address or adapter name, and echoes or a repair with arguments
    // the helper rejects.
    const Case cases[] = {
        {"Connect", {request(QStringLiteral("../x"))}, kInvalidArgument},
        {"Connect", {request(QStringLiteral("1001"), "a b;c")}, kInvalidArgument},
        {"Connect", {request(QStringLiteral("1001"), "127.0.0.3", QStringLiteral("a\nb"))},
         kInvalidArgument},
        {"Connect", {unknownKey}, kInvalidArgument},
        {"Connect", {noPassword}, kInvalidArgument},
        {"Connect", {wrongType}, kInvalidArgument},
        {"Disconnect", {object(QDBusObjectPath(linkPath(QStringLiteral("1001"))))},
         kInvalidArgument},
        {"GetCounters", {object(QDBusObjectPath(linkPath(QStringLiteral("1001"))))},
         kInvalidArgument},
        {"AddRoutes", {routes(tooMany)}, kLimitExceeded},
        {"AddRoutes", {QByteArray(27, 'x')}, kInvalidArgument},
        {"DeleteRoutes", {QByteArray(29, 'x')}, kInvalidArgument},
        {"SetNameServers", {kAdapter, QStringList{QStringLiteral("not-an-address")}},
         kInvalidArgument},
        {"SetNameServers", {QStringLiteral("../eth0"), kClientServers}, kInvalidArgument},
        {"RestoreNameServers", {QStringLiteral("eth 0")}, kInvalidArgument},
        {"Echo", {QStringLiteral("127.0.0.1"), 70000, 64, 1000}, kInvalidArgument},
        {"Echo", {QStringLiteral("localhost"), 32, 64, 1000}, kInvalidArgument},
        {"RepairDialUp", {qlonglong{1}}, kInvalidArgument},
    };
    for (const Case& k : cases) {
        const QDBusMessage reply = call(c, k.method, k.args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << k.method;
        EXPECT_EQ(reply.errorName(), QString::fromLatin1(k.error))
            << k.method << ": " << reply.errorMessage().toStdString();
    }
    // A route without our mark is taken apart from the rest of its call, not refused whole.
    const QDBusMessage mixed =
        call(c, "AddRoutes", {routes({noMark, ourRoute("127.12.0.0")})});
    // The unmarked route fails alone with EINVAL; the marked one in the same call is added.
    EXPECT_EQ(results(mixed, 2), (std::vector<int>{EINVAL, 0}));
    EXPECT_EQ(authorizer_->asked, 1);  // only for that last call
    // None of the refused calls wrote an entry, a name server or the unmarked route.
    EXPECT_TRUE(sims_.ras->phonebook().empty());
    EXPECT_TRUE(sims_.dns->writes().isEmpty());
    EXPECT_FALSE(inTable(sims_.routes->routes(), noMark));
}

TEST_F(HelperServiceTest, AChangeTheAuthorizerRefusesIsNotMade) {
    const QDBusConnection c = client(QStringLiteral("refused"));
    // Both a refusal and an authorizer that cannot be reached end as NotAuthorized; only the
    // message tells them apart.
    for (const auto& [answer, why] :
         {std::pair{Authorizer::Answer::Denied, "polkit refused the change"},
          std::pair{Authorizer::Answer::NoAuthority, "polkit could not be asked"}}) {
        authorizer_->answer = answer;
        // The four calls that change the system, each put to the authorizer.
        for (const auto& [method, args] :
             {std::pair{"Connect", QList<QVariant>{request(QStringLiteral("1001"))}},
              std::pair{"AddRoutes", QList<QVariant>{routes({ourRoute("127.10.0.0")})}},
              std::pair{"SetNameServers", QList<QVariant>{kAdapter, kClientServers}},
              std::pair{"PrepareL2tp", QList<QVariant>{true}}}) {
            const QDBusMessage reply = call(c, method, args);
            EXPECT_EQ(reply.errorName(), QString::fromLatin1(kNotAuthorized)) << method;
            EXPECT_EQ(reply.errorMessage(), QString::fromLatin1(why)) << method;
        }
    }
    // Nothing any of the refused calls would have made exists afterwards.
    EXPECT_TRUE(sims_.ras->phonebook().empty());
    EXPECT_FALSE(inTable(sims_.routes->routes(), ourRoute("127.10.0.0")));
    EXPECT_EQ(sims_.dns->nameServers(kAdapter), kSystemServers);
    // A refused PrepareL2tp leaves the dial-up parameters absent.
    EXPECT_FALSE(qdbus_cast<DialUpHostState>(call(c, "GetDialUpHost").arguments().value(0))
                     .parametersPresent);
}

TEST_F(HelperServiceTest, AClientReachesOnlyWhatItMade) {
    const QDBusConnection owner = client(QStringLiteral("owner"));
    const QDBusConnection other = client(QStringLiteral("other"));
    const QString name = QStringLiteral("1001");
    // Both listeners subscribe before the dial, so a signal sent to either would be recorded.
    StateListener ownerHears(owner, name);
    StateListener otherHears(other, name);
    const QDBusObjectPath link = dialUp(owner, name);
    ASSERT_EQ(link.path(), linkPath(name));
    const Ipv4Route route = ourRoute("127.10.0.0");
    // A single-route call answers one result; 0 means added.
    ASSERT_EQ(results(call(owner, "AddRoutes", {routes({route})})),
              std::vector<int>{0});

    // A link's states and addresses go to its owner alone; the entry and its password are
    // gone once the link is up.
    EXPECT_TRUE(eventually([&] { return ownerHears.states.contains(kRasConnected); }));
    // The owner's Up map carries a client address.
    EXPECT_FALSE(ownerHears.projection.value(QStringLiteral("client")).toString().isEmpty());
    // Once the link is up, the entry is removed from the phonebook, and its password with it.
    EXPECT_TRUE(eventually([&] { return sims_.ras->phonebook().empty(); }));
    // The other client heard no state at all.
    EXPECT_TRUE(otherHears.states.isEmpty());

    // The other client counts, hangs up and dials nothing of it, nor routes it did not add.
    for (const auto& [method, args] :
         {std::pair{"GetCounters", QList<QVariant>{object(link)}},
          std::pair{"Disconnect", QList<QVariant>{object(link)}},
          std::pair{"Connect", QList<QVariant>{request(name, "127.0.0.4")}}})
        EXPECT_EQ(call(other, method, args).errorName(), QString::fromLatin1(kInvalidArgument))
            << method;
    // Another client's route is refused per route with EPERM, not with an error reply. Its link
    // calls fail as InvalidArgument, as for a link that does not exist.
    EXPECT_EQ(results(call(other, "DeleteRoutes", {routes({route})})),
              std::vector<int>{EPERM});
    // After the other client's attempts, the link is still up and the route still in the table.
    const int handle = sims_.ras->getConnection().handle;
    ASSERT_NE(handle, 0);
    EXPECT_TRUE(sims_.ras->connection(handle)->up);
    EXPECT_TRUE(inTable(sims_.routes->routes(), route));

    EXPECT_EQ(call(owner, "GetCounters", {object(link)}).type(), QDBusMessage::ReplyMessage);
    // Disconnect answers the state after hanging up, which must no longer be connected.
    EXPECT_NE(call(owner, "Disconnect", {object(link)}).arguments().value(0).value<ushort>(),
              kRasConnected);
    EXPECT_FALSE(sims_.ras->connection(handle)->up);
    // Hung up: no longer the owner's either.
    EXPECT_EQ(call(owner, "GetCounters", {object(link)}).errorName(),
              QString::fromLatin1(kInvalidArgument));
    // Taking back its own routes is not put to polkit: leaving the bus would undo them too.
    authorizer_->answer = Authorizer::Answer::Denied;
    // Even with the authorizer answering Denied, the owner's own route is deleted with result 0.
    EXPECT_EQ(results(call(owner, "DeleteRoutes", {routes({route})})),
              std::vector<int>{0});
    EXPECT_FALSE(inTable(sims_.routes->routes(), route));
}

TEST_F(HelperServiceTest, TheEntryAndItsPasswordGoOnceTheDialIsOver) {
    const QDBusConnection c = client(QStringLiteral("dialler"));
    struct Case {
        const char* what;
        std::function<void()> before;  // how the dial-up service will answer
        std::function<void()> after;   // what happens to the dial once it started
        const char* error;             // Connect refused with it
        int code;                      // or answered with it (0: the link's object)
        bool linkKept;
    };
    // Dial outcomes, in order: up, where the link stays; a later dial error reported by the sim; a
    // dial that cannot start and answers its code with no link; an entry that cannot be written,
    // so Connect is refused with Failed. The codes are what the sim is told to report.
    const Case cases[] = {
        {"up", [] {}, [&] { sims_.clock->advance(3000); }, nullptr, 0, true},
        {"dial error", [] {}, [&] { sims_.ras->notify(sims_.ras->lastHandle(), 691); }, nullptr,
         0, false},
        {"cannot start",
         [&] { sims_.ras->failNextConnect(633, QStringLiteral("no pppd"), RasReason::PppdMissing); },
         [] {}, nullptr, 633, false},
        {"cannot write", [&] { sims_.ras->failNextPut(624, QStringLiteral("disk full")); }, [] {},
         kFailed, 0, false},
    };
    // A counter giving each case its own entry name, 2001 to 2004, so cases do not meet each
    // other's entries.
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString name = QStringLiteral("200%1").arg(++n);
        k.before();
        const QDBusMessage reply = call(c, "Connect", {request(name)});
        k.after();
        if (k.error) {
            EXPECT_EQ(reply.errorName(), QString::fromLatin1(k.error));
        } else {
            const auto d = qdbus_cast<Dialled>(reply.arguments().value(0));
            EXPECT_EQ(d.code, k.code);
            // Code 0 comes with the link's path; any other code comes with the root path, meaning
            // no link.
            EXPECT_EQ(d.link.path(), k.code == 0 ? linkPath(name) : QStringLiteral("/"));
        }
        // The entry is gone in every case, whether the dial succeeded, failed later, failed at
        // once or never started.
        EXPECT_TRUE(eventually([&] { return sims_.ras->phonebook().empty(); }));
        const QDBusMessage counted =
            call(c, "GetCounters", {object(QDBusObjectPath(linkPath(name)))});
        // GetCounters succeeds only for the case whose link is still up.
        EXPECT_EQ(counted.type() == QDBusMessage::ReplyMessage, k.linkKept);
    }
}

// The client's dial-up on top of the calls: the platform interface as the connect logic
// drives it, each outcome where that logic looks for it.
TEST_F(HelperServiceTest, TheClientsDialUpKeepsItsShapeOverTheCalls) {
    // Client-side wrappers over this bus: the same dial-up interface the connect logic uses,
    // carried by the helper's calls.
    const HelperLink link(client(QStringLiteral("ras")), std::make_shared<ServiceNotices>());
    HelperRas ras(link);
    int ended = 0;
    // Counts link-ended callbacks; the drop below must raise it to exactly one.
    ras.onLinkEnded = [&](int) { ++ended; };
    // Resets the entry to defaults, makes it a VPN to the given server, writes it, then writes the
    // credentials. The credentials' code is returned, since a refusal shows there.
    const auto write = [&](const QString& name, const char* server) {
        ras.pppDefault();
        ras.entry().vpn = true;
        ras.entry().phoneNumber = QString::fromLatin1(server);
        EXPECT_EQ(ras.putAllEntryProps(name), 0);
        ras.setDialCredentials(QStringLiteral("player"), QStringLiteral("s3cret"));
        return ras.putDialProps(name);
    };

    // Up: the password never comes back; states, addresses and counts are the link's.
    ASSERT_EQ(write(QStringLiteral("3001"), "127.0.0.3"), 0);
    ras.setEntryName(QStringLiteral("3001"));
    // The user comes back from the written entry, but the password is always read back empty.
    ASSERT_EQ(ras.getDialParams(), 0);
    EXPECT_EQ(ras.dialUser(), QStringLiteral("player"));
    EXPECT_TRUE(ras.dialPassword().isEmpty());
    int handle = 0;
    ASSERT_EQ(ras.connectEx(handle), 0);
    sims_.clock->advance(3000);
    EXPECT_TRUE(eventually([&] { return ras.connectState() == kRasConnected; }));
    EXPECT_TRUE(ras.ipProjection(handle).has_value());
    EXPECT_EQ(ras.getConnection().handle, handle);
    // The sim is given 700 and 900 as the link's traffic; bytesXmited reads back the 700 after
    // watch and refreshCounters.
    sims_.ras->setTraffic(sims_.ras->lastHandle(), 700, 900);
    ras.watch(0, handle);
    ras.refreshCounters();
    EXPECT_EQ(ras.bytesXmited(), 700u);
    // Deleting the phonebook succeeds, and the entry's phone number then reads as empty.
    EXPECT_EQ(ras.deletePhonebook(), 0);
    EXPECT_EQ(ras.phoneNumberOf(QStringLiteral("3001")), QString());
    // A drop reaches onLinkEnded; a later query finds no link.
    sims_.ras->dropLink(sims_.ras->lastHandle());
    EXPECT_TRUE(eventually([&] { return ended == 1; }));
    // After the drop, a status query for the old handle reports QueryFailed.
    ras.currentStatusEx(handle);
    EXPECT_EQ(ras.connectState(), kRasQueryFailed);

    // The failures: where the connect logic reads them, with their code and reason.
    struct Case {
        const char* what;
        std::function<void()> before;
        const char* server;
        int entryCode;  // putDialProps
        int dialCode;   // connectEx
        RasReason reason;
    };
    // A refused server fails the entry write with kCannotLoadString and reason RefusedValue. A
    // denial fails it with kNotAuthorized and no specific reason. A connect failure passes the
    // write and fails connectEx with the sim's code and reason.
    const Case cases[] = {
        {"refused server", [] {}, "a b;c", rascode::kCannotLoadString, 0, RasReason::RefusedValue},
        {"polkit says no", [&] { authorizer_->answer = Authorizer::Answer::Denied; }, "127.0.0.3",
         rascode::kNotAuthorized, 0, RasReason::Unknown},
        {"cannot start",
         [&] { sims_.ras->failNextConnect(633, QStringLiteral("no pppd"), RasReason::PppdMissing); },
         "127.0.0.3", 0, 633, RasReason::PppdMissing},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Resetting to Allowed keeps one case's denial from reaching the next.
        authorizer_->answer = Authorizer::Answer::Allowed;
        k.before();
        const QString name = QStringLiteral("310%1").arg(++n);
        const int code = write(name, k.server);
        EXPECT_EQ(code, k.entryCode);
        // Dialling is tried only when the write passed; either way, the reason and the status text
        // are read.
        if (code == 0) {
            ras.setEntryName(name);
            ASSERT_EQ(ras.getDialParams(), 0);
            int h = 0;
            EXPECT_EQ(ras.connectEx(h), k.dialCode);
        }
        EXPECT_EQ(ras.statusReason(), k.reason);
        EXPECT_FALSE(ras.statusStr().isEmpty());
    }

    // A dial that fails later: its error is the state, its reason the status text.
    authorizer_->answer = Authorizer::Answer::Allowed;
    ASSERT_EQ(write(QStringLiteral("3201"), "127.0.0.3"), 0);
    ras.setEntryName(QStringLiteral("3201"));
    ASSERT_EQ(ras.connectEx(handle), 0);
    // The sim reports code 691 for this dial; the client's state becomes that same number.
    sims_.ras->notify(sims_.ras->lastHandle(), 691);
    EXPECT_TRUE(eventually([&] { return ras.connectState() == 691; }));
    EXPECT_TRUE(eventually([&] { return sims_.ras->phonebook().empty(); }));
    // Hanging up leaves no link to query, so the state reads QueryFailed.
    ras.disconnectEx(handle);
    EXPECT_EQ(ras.connectState(), kRasQueryFailed);
}

// PrepareL2tp answers true only when nothing needed changing, and only a change is put to the
// authorizer. The third call therefore leaves the count at two.
TEST_F(HelperServiceTest, TheL2tpPreparationAsksOnlyWhenItChangesSomething) {
    const QDBusConnection c = client(QStringLiteral("l2tp"));
    const auto present = [&] {
        return qdbus_cast<DialUpHostState>(call(c, "GetDialUpHost").arguments().value(0))
            .parametersPresent;
    };
    EXPECT_FALSE(present());
    // The key alone (the components made), then the value, then nothing more to do.
    EXPECT_FALSE(call(c, "PrepareL2tp", {false}).arguments().value(0).toBool());
    EXPECT_TRUE(present());
    EXPECT_EQ(authorizer_->asked, 1);
    EXPECT_FALSE(call(c, "PrepareL2tp", {true}).arguments().value(0).toBool());
    EXPECT_EQ(authorizer_->asked, 2);
    EXPECT_TRUE(call(c, "PrepareL2tp", {true}).arguments().value(0).toBool());
    EXPECT_EQ(authorizer_->asked, 2);
}

// The client's L2TP preparation over the calls, as its connect logic reads and writes the
// machine-wide value: the first use prepares (one question to polkit), the next finds it done.
TEST_F(HelperServiceTest, TheClientsL2tpPreparationKeepsItsShapeOverTheCalls) {
    const HelperLink link(client(QStringLiteral("l2tp-client")), std::make_shared<ServiceNotices>());
    // The registry gets the link and a RegStore of its own; the checks below show its
    // local-machine reads and writes go through the helper.
    HelperRegistry machine(link, std::make_unique<RegStore>());
    const QString key = QString::fromLatin1(kRasParametersKey);
    const QString value = QString::fromLatin1(kProhibitIpSec);

    EXPECT_FALSE(machine.keyExists(Hive::LocalMachine, key));
    machine.createKey(Hive::LocalMachine, key);  // the dial-up components made at start
    EXPECT_TRUE(machine.keyExists(Hive::LocalMachine, key));
    // Creating the key was one question to the authorizer.
    EXPECT_EQ(authorizer_->asked, 1);

    // First use: not prepared yet; the write that follows is the preparation already done.
    EXPECT_FALSE(machine.readInteger(Hive::LocalMachine, key, value).has_value());
    EXPECT_NO_THROW(machine.writeInteger(Hive::LocalMachine, key, value, 1));
    EXPECT_EQ(authorizer_->asked, 2);
    // Then prepared: read as such, with no question; the repair's write asks nothing either.
    EXPECT_EQ(machine.readInteger(Hive::LocalMachine, key, value), 1);
    EXPECT_NO_THROW(machine.writeInteger(Hive::LocalMachine, key, QStringLiteral("ProhibitIPSec"), 1));
    EXPECT_EQ(authorizer_->asked, 2);
    EXPECT_THROW(machine.writeInteger(Hive::LocalMachine, key, value, 0), RegistryError);
}

TEST_F(HelperServiceTest, APreparationPolkitRefusesFailsAtTheClientsWrite) {
    // The denial is set before any registry call, so each change below is refused.
    authorizer_->answer = Authorizer::Answer::Denied;
    const HelperLink link(client(QStringLiteral("l2tp-refused")), std::make_shared<ServiceNotices>());
    HelperRegistry machine(link, std::make_unique<RegStore>());
    const QString key = QString::fromLatin1(kRasParametersKey);
    const QString value = QString::fromLatin1(kProhibitIpSec);
    // The refused key creation and value write throw RegistryError; the key is still absent
    // afterwards.
    EXPECT_THROW(machine.createKey(Hive::LocalMachine, key), RegistryError);
    EXPECT_FALSE(machine.readInteger(Hive::LocalMachine, key, value).has_value());
    EXPECT_THROW(machine.writeInteger(Hive::LocalMachine, key, value, 1), RegistryError);
    EXPECT_FALSE(machine.keyExists(Hive::LocalMachine, key));
}

TEST_F(HelperServiceTest, WhatAVanishedClientChangedIsUndone) {
    // A client that ended cleanly (StopClient) keeps the DNS servers it set on purpose.
    for (const bool endedCleanly : {false, true}) {
        SCOPED_TRACE(endedCleanly ? "ended cleanly" : "vanished");
        const QString who = endedCleanly ? QStringLiteral("clean") : QStringLiteral("vanished");
        const QString name = endedCleanly ? QStringLiteral("1002") : QStringLiteral("1001");
        const Ipv4Route route = ourRoute("127.10.0.0");
        int handle = 0;
        {  // the connection closes when its last handle goes
            const QDBusConnection c = client(who);
            // The client dials, adds a route and sets the adapter's servers, so there is a link,
            // an entry, a route and a DNS change for the helper to undo.
            dialUp(c, name);
            handle = sims_.ras->getConnection().handle;
            call(c, "AddRoutes", {routes({route})});
            EXPECT_EQ(call(c, "SetNameServers", {kAdapter, kClientServers}).type(),
                      QDBusMessage::ReplyMessage);
            ASSERT_EQ(sims_.dns->nameServers(kAdapter), kClientServers);
            if (endedCleanly) call(c, "StopClient");
        }
        // Closing the connection tells the helper the client is gone.
        leave(who);
        // In both runs the route is removed, the link is down and the entry deleted. The servers
        // go back to the system's only for the client that vanished.
        EXPECT_TRUE(eventually([&] { return !inTable(sims_.routes->routes(), route); }));
        EXPECT_FALSE(sims_.ras->connection(handle)->up);
        EXPECT_EQ(sims_.ras->phonebook().count(name), 0u);
        EXPECT_EQ(sims_.dns->nameServers(kAdapter), endedCleanly ? kClientServers : kSystemServers);
        // The adapter is reset so the next run starts from the system's servers.
        sims_.dns->setNameServers(kAdapter, kSystemServers);
    }
}

TEST_F(HelperServiceTest, AHelperThatWasKilledLeavesItsChangesForTheNextToUndo) {
    const QDBusConnection c = client(QStringLiteral("client"));
    const Ipv4Route route = ourRoute("127.10.0.0");
    // The route and the servers are changed through the first helper, which records them in its
    // file.
    ASSERT_EQ(results(call(c, "AddRoutes", {routes({route})})),
              std::vector<int>{0});
    ASSERT_EQ(call(c, "SetNameServers", {kAdapter, kClientServers}).type(),
              QDBusMessage::ReplyMessage);
    // The table is snapshotted with the added route. stopHelper undoes nothing, so the snapshot is
    // the state a killed helper leaves.
    const std::vector<Ipv4Route> table = sims_.routes->routes();
    stopHelper();

    // The system as the killed helper left it: its route in the table, the client's servers.
    startHelper(table, kClientServers);
    EXPECT_FALSE(inTable(sims_.routes->routes(), route));
    EXPECT_TRUE(inTable(sims_.routes->routes(), connectedNetwork()));
    EXPECT_EQ(sims_.dns->nameServers(kAdapter), kSystemServers);
}

TEST_F(HelperServiceTest, AnEchoIsAnsweredOnTheServicesThread) {
    const QDBusConnection c = client(QStringLiteral("echo"));
    const QDBusMessage answered = call(c, "Echo", {QStringLiteral("127.0.0.1"), 32, 64, 1000});
    ASSERT_EQ(answered.type(), QDBusMessage::ReplyMessage) << answered.errorMessage().toStdString();
    const auto echo = qdbus_cast<EchoAnswer>(answered.arguments().value(0));
    EXPECT_EQ(echo.status, static_cast<int>(EchoReply::Answered));
    EXPECT_EQ(echo.rttMs, 7);
    const QDBusMessage silent = call(c, "Echo", {QStringLiteral("127.0.0.9"), 32, 64, 1000});
    EXPECT_EQ(qdbus_cast<EchoAnswer>(silent.arguments().value(0)).status,
              static_cast<int>(EchoReply::NoAnswer));
}

}  // namespace

#include "helperservice_test.moc"
