/*
 * Publishes the client's state on the session bus as properties and takes method calls that act
 * through the main window's own controls. claim runs before the login: it takes the bus name, or
 * asks the client already holding it to Show itself and reports a hand-over. serve registers the
 * object, snapshots the properties into announced_ and starts the single-shot look timer. Each
 * look recomputes every property, signals only those that differ, and re-arms itself. The methods
 * first refuse signed-out or busy calls with an error in the user's language, then pick the area
 * and line and click the window's buttons.
 */
#include "app/clientbus.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "app/clientapp.h"
#include "core/clientbusnames.h"
#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/clientstate.h"
#include "lines/lineview.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/ras.h"
#include "ui/mainwindow.h"
#include "vpn/disconnect.h"

namespace zenrun {

namespace {
// How soon a change reaches the bus: at once after a method, else at the next look.
constexpr int kLookSteadyMs = 1000;
// Used while a speed test runs or the state is neither idle nor connected, so transitions reach
// the bus within about 200 ms.
constexpr int kLookBusyMs = 200;
// How long claim blocks waiting for the running client to answer Show before this start goes on
// without the name.
constexpr int kHandOverMs = 5000;

// Converts the Latin-1 name constants from clientbusnames into QStrings.
QString q(const char* s) {
    return QString::fromLatin1(s);
}

// "NA" or a number of milliseconds, as the list shows it; -1 for no answer yet.
int delayMs(const QString& text) {
    // For example "35" gives 35, while "NA" fails the conversion and gives -1.
    bool ok = false;
    const int ms = text.toInt(&ok);
    return ok ? ms : -1;
}
}  // namespace

ClientBus::ClientBus(QDBusConnection bus, ClientApp& client, ClientState& state, Platform& platform)
    : bus_(std::move(bus)), client_(client), state_(state), platform_(platform) {
    // Lets QtDBus marshal ListLines' return type, a list of maps.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    // Single-shot because look() re-arms the timer itself, choosing the next interval each time.
    looks_.setSingleShot(true);
    connect(&looks_, &QTimer::timeout, this, [this] { look(); });
}

ClientBus::~ClientBus() {
    // Registration is undone only when registerObject succeeded in serve.
    if (!serving_) return;
    bus_.unregisterObject(q(clientbus::kPath));
    bus_.unregisterService(q(clientbus::kService));
}

ClientBus::Claim ClientBus::claim(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        qCInfo(lcApp) << "no session bus: the client runs without its interface";
        return Claim::None;
    }
    // DontQueueService makes the request fail at once instead of waiting in line for the name.
    const auto taken = bus.interface()->registerService(
        q(clientbus::kService), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply means the bus daemon refused the request itself.
    if (!taken.isValid()) {
        qCInfo(lcApp) << "the interface's name was not granted:" << taken.error().message();
        return Claim::None;
    }
    if (taken.value() == QDBusConnectionInterface::ServiceRegistered) return Claim::Owned;
    // Another client of this user holds the name: it shows its window, and this start ends.
    // One that does not answer is stuck or on its way out: this start runs on without the
    // name.
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(q(clientbus::kService), q(clientbus::kPath),
                                                q(clientbus::kInterface), QStringLiteral("Show")),
                 QDBus::Block, kHandOverMs);
    // Any proper reply means the other client ran Show.
    if (reply.type() == QDBusMessage::ReplyMessage) return Claim::HandedOver;
    qCInfo(lcApp) << "the running client did not answer:" << reply.errorMessage();
    return Claim::None;
}

void ClientBus::serve() {
    if (!bus_.isConnected()) return;
    // serving_ records whether registration succeeded; look() does nothing while it is false.
    serving_ =
        bus_.registerObject(q(clientbus::kPath), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    // The baseline, so the first PropertiesChanged carries only what changed after serve.
    announced_ = properties();
    looks_.start(kLookSteadyMs);
}

// --- Properties --------------------------------------------------------------------------

MainWindow& ClientBus::form() const {
    return client_.mainForm();
}

bool ClientBus::linkUp() const {
    return state_.account.signedIn && state_.link.connected;
}

// Order matters: a disconnect is reported while the link still counts as connected, and connecting
// is inferred from queued bus connects or the locked Connect button.
QString ClientBus::state() const {
    if (!state_.account.signedIn) return q(clientbus::kStateSignedOut);
    if (client_.disconnector().running()) return q(clientbus::kStateDisconnecting);
    if (state_.link.connected) return q(clientbus::kStateConnected);
    // The connecting layout locks the Connect button until the attempt ends.
    if (connectsQueued_ > 0 || !form().connectButton->isEnabled())
        return q(clientbus::kStateConnecting);
    return q(clientbus::kStateIdle);
}

QString ClientBus::line() const {
    return state_.account.signedIn ? form().lineCombo->currentText() : QString();
}

QString ClientBus::area() const {
    return state_.account.signedIn ? form().areaCombo->currentText() : QString();
}

QString ClientBus::protocol() const {
    return q(form().l2tpRadio->isChecked() ? clientbus::kL2tp : clientbus::kPptp);
}

// Asked of the dial-up service once per link: through the helper it is a call of its own.
QString ClientBus::localIp() const {
    if (!linkUp() || !platform_.ras) return {};
    const int handle = state_.link.handle;
    // The address is queried again when the link handle changes or when the last query returned
    // nothing; otherwise the cached one is reused.
    if (handle != projectionHandle_ || projectionAddress_.isEmpty()) {
        const auto projection = platform_.ras->ipProjection(handle);
        projectionHandle_ = handle;
        projectionAddress_ = projection ? projection->clientAddress : QString();
    }
    return projectionAddress_;
}

QString ClientBus::serverIp() const {
    // Empty when idle or signed out; while connecting, connected or disconnecting it reports the
    // link's server address.
    return state() == q(clientbus::kStateIdle) || !state_.account.signedIn ? QString()
                                                                           : state_.link.serverIp;
}

qlonglong ClientBus::onlineSeconds() const {
    if (!linkUp() || !state_.link.connectTime.isValid()) return 0;
    // Clamped at zero so a clock that reads earlier than connectTime never yields a negative
    // count.
    return std::max<qlonglong>(0, state_.link.connectTime.secsTo(platform_.clock->now()));
}

// As of the traffic display's last reading.
qulonglong ClientBus::bytesSent() const {
    return linkUp() && platform_.ras ? platform_.ras->bytesXmited() : 0;
}

qulonglong ClientBus::bytesReceived() const {
    return linkUp() && platform_.ras ? platform_.ras->bytesRcved() : 0;
}

QString ClientBus::message() const {
    return form().statusLabel->text();
}

bool ClientBus::testing() const {
    return state_.lines.pinging;
}

QString ClientBus::prompt() const {
    // The text of whichever message box is currently modal, so a script can see what the user is
    // being asked; empty otherwise.
    const auto* box = qobject_cast<const QMessageBox*>(QApplication::activeModalWidget());
    return box ? box->text() : QString();
}

// Each look compares this whole map with the previous one, so any new property must be added here
// to reach the bus.
QVariantMap ClientBus::properties() const {
    return {{QStringLiteral("State"), state()},
            {QStringLiteral("Line"), line()},
            {QStringLiteral("Area"), area()},
            {QStringLiteral("Protocol"), protocol()},
            {QStringLiteral("LocalIp"), localIp()},
            {QStringLiteral("ServerIp"), serverIp()},
            {QStringLiteral("OnlineSeconds"), onlineSeconds()},
            {QStringLiteral("BytesSent"), bytesSent()},
            {QStringLiteral("BytesReceived"), bytesReceived()},
            {QStringLiteral("Message"), message()},
            {QStringLiteral("Testing"), testing()},
            {QStringLiteral("Prompt"), prompt()},
            {QStringLiteral("Quality"), quality()}};
}

void ClientBus::look() {
    if (!serving_) return;
    const QVariantMap now = properties();
    QVariantMap changed;
    // A key missing from announced_ yields an invalid QVariant, which differs from any real value
    // and so is always reported.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (announced_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    announced_ = now;
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(
            q(clientbus::kPath), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // The standard PropertiesChanged arguments: the interface name, the changed values and an
        // empty list of invalidated names.
        signal << q(clientbus::kInterface) << changed << QStringList();
        bus_.send(signal);
    }
    const QString state = now.value(QStringLiteral("State")).toString();
    // For example, state Connecting with no test gives 200 ms; state Connected with a test running
    // also gives 200 ms; Idle with no test gives 1000 ms.
    const bool underWay =
        testing() || (state != q(clientbus::kStateIdle) && state != q(clientbus::kStateConnected));
    looks_.start(underWay ? kLookBusyMs : kLookSteadyMs);
}

// --- Refusals ------------------------------------------------------------------------------

bool ClientBus::refuse(const char* error, const QString& english, const QString& chinese) {
    // Answers the current call with the named error; returns true so callers can write "if
    // (refuse...) return".
    sendErrorReply(q(error), langtext(state_.ui.language, english, chinese));
    return true;
}

bool ClientBus::refuseSignedOut() {
    if (state_.account.signedIn) return false;
    return refuse(clientbus::kErrorNotSignedIn, QStringLiteral("Not signed in: sign in first."),
                  QStringLiteral("尚未登录，请先登录。"));
}

// The window locks the line choice while a link is made, up or taken down.
bool ClientBus::refuseBusy() {
    // Not busy only when no bus connect is pending, the Connect button is enabled and no
    // disconnect is running.
    if (connectsQueued_ == 0 && form().connectButton->isEnabled() &&
        !client_.disconnector().running())
        return false;
    // A connected link gets its own message telling the caller to disconnect first.
    if (state_.link.connected)
        return refuse(clientbus::kErrorBusy, QStringLiteral("Already connected: disconnect first."),
                      QStringLiteral("已经连接，请先断开连接。"));
    return refuse(clientbus::kErrorBusy, QStringLiteral("A connection is under way."),
                  QStringLiteral("正在建立或断开连接，请稍候。"));
}

// --- Selection, as the window's clicks make it ----------------------------------------------

QString ClientBus::knownArea(const QString& area) const {
    // An empty name means the area shown now; otherwise the match ignores case and returns the
    // book's own spelling, or empty when there is none.
    if (area.isEmpty()) return form().areaCombo->currentText();
    for (const QString& name : state_.lines.book.sections())
        if (name.compare(area, Qt::CaseInsensitive) == 0) return name;
    return {};
}

// The area chosen in the area selector. While a batch speed test runs the window keeps the
// list it tests (and says so in a box): the caller refuses before.
bool ClientBus::showArea(const QString& area) {
    QComboBox* combo = form().areaCombo;
    // MatchFixedString compares without case, like knownArea.
    const int index = combo->findText(area, Qt::MatchFixedString);
    if (index < 0) return false;
    combo->setCurrentIndex(index);
    // Emitting activated runs the same handler a user's pick would, so the line list reloads for
    // the area.
    emit combo->activated(index);
    // The window may put its previous area back, so success is judged by the index that stuck.
    return combo->currentIndex() == index;
}

bool ClientBus::focusLine(const QString& name) {
    // Null nodes are skipped; the first line whose name matches without regard to case gets the
    // focus and the click handler.
    for (const LineNode& node : client_.lineView().lines()) {
        if (!node || node->name.compare(name, Qt::CaseInsensitive) != 0) continue;
        client_.lineView().setFocusedNode(node);
        client_.lineView().onLineClicked();
        return true;
    }
    return false;
}

// --- Methods --------------------------------------------------------------------------------

QStringList ClientBus::ListAreas() {
    if (refuseSignedOut()) return {};
    return state_.lines.book.sections();
}

QList<QVariantMap> ClientBus::ListLines(const QString& area) {
    if (refuseSignedOut()) return {};
    const QString known = knownArea(area);
    if (known.isEmpty()) {
        refuse(clientbus::kErrorUnknownArea, QStringLiteral("No area named \"%1\".").arg(area),
               QStringLiteral("没有名为“%1”的区域。").arg(area));
        return {};
    }
    QList<QVariantMap> out;
    // A delay of "NA" gives measured false and delay -1.
    for (const LineNode& node : state_.lines.book.lines(known))
        out.append({{QStringLiteral("name"), node->name},
                    {QStringLiteral("address"), node->ip},
                    {QStringLiteral("type"), node->marknum},
                    {QStringLiteral("rate"), node->onlinerate},
                    {QStringLiteral("l2tp"), node->l2tp},
                    {QStringLiteral("delay"), delayMs(node->delay)},
                    {QStringLiteral("measured"), node->delay != QLatin1String("NA")},
                    {QStringLiteral("stale"), node->stale}});
    return out;
}

// The window's speed-test button: it starts the test of the area the list shows, and the
// same press stops it.
void ClientBus::SpeedTest(const QString& area) {
    if (refuseSignedOut()) return;
    // The window disables this button while a link is being made or is up.
    if (!form().batchSpeedTestButton->isEnabled())
        return void(refuse(clientbus::kErrorBusy,
                           QStringLiteral("No speed test while a link is made or up."),
                           QStringLiteral("连接时不能测速。")));
    const QString known = knownArea(area);
    if (known.isEmpty())
        return void(refuse(clientbus::kErrorUnknownArea,
                           QStringLiteral("No area named \"%1\".").arg(area),
                           QStringLiteral("没有名为“%1”的区域。").arg(area)));
    // Pressing the button while the shown area is under test stops that test; only a request for
    // another area is refused.
    const bool shown = known == form().areaCombo->currentText();
    if (testing() && !shown)
        return void(refuse(clientbus::kErrorBusy, QStringLiteral("A speed test is running."),
                           QStringLiteral("正在测速，请稍候。")));
    if (!shown) showArea(known);
    form().batchSpeedTestButton->click();
    // Publishes the change at once rather than at the next scheduled look.
    look();
}

void ClientBus::Connect(const QString& line, const QString& protocol) {
    if (refuseSignedOut() || refuseBusy()) return;
    // An empty protocol leaves the current radio choice as it is.
    if (!protocol.isEmpty() && protocol != q(clientbus::kPptp) && protocol != q(clientbus::kL2tp)) {
        refuse(clientbus::kErrorInvalidProtocol,
               QStringLiteral("Unknown protocol \"%1\": pptp or l2tp.").arg(protocol),
               QStringLiteral("未知的连接方式“%1”：pptp 或 l2tp。").arg(protocol));
        return;
    }
    // The line's area: the one shown first, then the others in the list's order.
    const LineBook& book = state_.lines.book;
    // The shown area is put first so an ambiguous line name resolves there; it may then appear
    // twice, which only repeats a lookup.
    QStringList areas = book.sections();
    areas.prepend(form().areaCombo->currentText());
    QString area;
    for (const QString& a : areas)
        if (!line.isEmpty() && book.line(a, line)) {
            area = a;
            break;
        }
    if (area.isEmpty())
        return void(refuse(clientbus::kErrorUnknownLine,
                           QStringLiteral("No line named \"%1\".").arg(line),
                           QStringLiteral("没有名为“%1”的线路。").arg(line)));
    // focusLine is called only when the area already matches; otherwise the area is switched first
    // and then the line is focused, and any failure is reported as a running speed test.
    const bool shown = area == form().areaCombo->currentText() && focusLine(line);
    if (!shown && (testing() || !showArea(area) || !focusLine(line)))
        return void(refuse(clientbus::kErrorBusy, QStringLiteral("A speed test is running."),
                           QStringLiteral("正在测速，请稍候。")));
    if (protocol == q(clientbus::kPptp)) form().pptpRadio->click();
    if (protocol == q(clientbus::kL2tp)) form().l2tpRadio->click();
    // The click comes once this call is answered: a dial may wait on the network and on
    // boxes the user must close, and the caller follows the state instead.
    ++connectsQueued_;
    // The turn captured here goes stale if Disconnect arrives before the zero-delay timer fires,
    // so the click is skipped; the queue count drops either way, letting the state leave
    // Connecting.
    QTimer::singleShot(0, this, [this, turn = connectTurn_] {
        --connectsQueued_;
        if (turn == connectTurn_) form().connectButton->click();
        look();
    });
    look();
}

void ClientBus::Disconnect() {
    if (refuseSignedOut()) return;
    ++connectTurn_;  // a Connect not yet clicked is dropped, as if never made
    form().disconnectButton->click();
    look();
}

void ClientBus::Show() {
    // Once signed in, the main window is brought back even from the tray.
    if (state_.account.signedIn) {
        client_.shell().restoreFromTray();
        return;
    }
    // Before the sign-in the login window is the one to see.
    if (QWidget* login = QApplication::activeModalWidget()) {
        login->raise();
        login->activateWindow();
    }
}

}  // namespace zenrun
