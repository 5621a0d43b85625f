/*
 * Routes typed values either to own_, the user's store, or to zenrun-helperd; only the dial-up
 * parameters key under LocalMachine goes over the bus. That key holds just ProhibitIpSec, which
 * can be read or set to 1. A read already asks the helper to set it and records the outcome in
 * prepared_, and the write that follows replays that outcome instead of asking again. Refusals
 * become RegistryError with the helper's text.
 */
#include "helperclient/helperregistry.h"

#include "helperapi/helperwire.h"
#include "helper1proxy.h"
#include "helperclient/helperlink.h"

namespace zenrun {

namespace {
// Compares key paths without their leading and trailing backslashes and without case: "\Foo\Bar\"
// and "foo\bar" both become "foo\bar", and inner backslashes stay.
QString trimmed(QString key) {
    while (key.startsWith(QLatin1Char('\\'))) key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
    return key.toLower();
}

bool prohibitIpSec(const QString& name) {
    return name.compare(QLatin1String(kProhibitIpSec), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void refused(const HelperLink::Answer& a) {
    throw RegistryError(a.text.toStdString());
}
}  // namespace

HelperRegistry::HelperRegistry(const HelperLink& link, std::unique_ptr<Registry> own)
    : link_(link), own_(std::move(own)) {}

HelperRegistry::~HelperRegistry() = default;

// The same path under any hive other than LocalMachine stays in the user's own files.
bool HelperRegistry::systemKey(Hive hive, const QString& key) {
    return hive == Hive::LocalMachine &&
           trimmed(key) == trimmed(QString::fromLatin1(kRasParametersKey));
}

bool HelperRegistry::keyExists(Hive hive, const QString& key) const {
    if (!systemKey(hive, key)) return own_->keyExists(hive, key);
    return link_.call([](Helper1Proxy& h) { return h.GetDialUpHost(); })
        .value<helperbus::DialUpHostState>()
        .parametersPresent;
}

void HelperRegistry::createKey(Hive hive, const QString& key) {
    if (!systemKey(hive, key)) return own_->createKey(hive, key);
    // Made once per machine: later starts need not ask polkit for a key that is there.
    if (keyExists(hive, key)) return;
    // Passes false, where the ProhibitIpSec read and write pass true; a refusal throws, so the
    // caller learns the key could not be made.
    const HelperLink::Answer a = link_.change(QStringLiteral("PrepareL2tp"), {false});
    if (!a.ok()) refused(a);
}

bool HelperRegistry::valueExists(Hive hive, const QString& key, const QString& name) const {
    // Only ProhibitIpSec can exist here, and asking goes through readInteger, which may already
    // prepare L2TP and set prepared_ for the next write.
    if (!systemKey(hive, key)) return own_->valueExists(hive, key, name);
    return readInteger(hive, key, name).has_value();
}

std::optional<QString> HelperRegistry::readString(Hive hive, const QString& key,
                                                  const QString& name) const {
    if (!systemKey(hive, key)) return own_->readString(hive, key, name);
    if (prohibitIpSec(name) && readInteger(hive, key, name))
        throw RegistryError("ProhibitIpSec is a number");
    return std::nullopt;
}

std::optional<qint32> HelperRegistry::readInteger(Hive hive, const QString& key,
                                                  const QString& name) const {
    if (!systemKey(hive, key)) return own_->readInteger(hive, key, name);
    if (!prohibitIpSec(name)) return std::nullopt;
    // The value is read only to be made 1 where it is not: the helper does both in one, and
    // answers as a read when it is 1 already. The write that follows is then done.
    const HelperLink::Answer a =
        link_.change(QStringLiteral("PrepareL2tp"), {true});
    // Returns 1 only when the helper answered that the value was 1 already; nothing is recorded
    // then, so a later write still asks.
    if (a.ok() && a.value<bool>()) return 1;
    // Otherwise the helper either set it just now (Done) or refused (Refused, with its text kept
    // in refusal_); the caller sees no value, writes 1 next, and writeInteger replays this
    // outcome.
    prepared_ = a.ok() ? Prepared::Done : Prepared::Refused;
    refusal_ = a.text;
    return std::nullopt;
}

void HelperRegistry::writeString(Hive hive, const QString& key, const QString& name,
                                 const QString& value) {
    if (!systemKey(hive, key)) return own_->writeString(hive, key, name, value);
    throw RegistryError("the dial-up parameters hold numbers only");
}

void HelperRegistry::writeInteger(Hive hive, const QString& key, const QString& name,
                                  qint32 value) {
    if (!systemKey(hive, key)) return own_->writeInteger(hive, key, name, value);
    if (!prohibitIpSec(name) || value != 1)
        throw RegistryError("the dial-up parameters take only ProhibitIpSec = 1");
    // std::exchange resets prepared_ to No, so one read's outcome serves one write only; a second
    // write asks the helper again.
    switch (std::exchange(prepared_, Prepared::No)) {
    case Prepared::Done:
        return;
    case Prepared::Refused:
        throw RegistryError(refusal_.toStdString());
    case Prepared::No:
        break;
    }
    const HelperLink::Answer a =
        link_.change(QStringLiteral("PrepareL2tp"), {true});
    if (!a.ok()) refused(a);
}

bool HelperRegistry::deleteValue(Hive hive, const QString& key, const QString& name) {
    if (!systemKey(hive, key)) return own_->deleteValue(hive, key, name);
    return false;  // the system's parameters are only ever set
}

}  // namespace zenrun
