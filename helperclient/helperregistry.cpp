#include "helperclient/helperregistry.h"

#include "helperclient/helperlink.h"

namespace zenrun {

namespace {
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

bool HelperRegistry::systemKey(Hive hive, const QString& key) {
    return hive == Hive::LocalMachine &&
           trimmed(key) == trimmed(QString::fromLatin1(kRasParametersKey));
}

bool HelperRegistry::keyExists(Hive hive, const QString& key) const {
    if (!systemKey(hive, key)) return own_->keyExists(hive, key);
    return link_.call(QStringLiteral("GetDialUpParametersKey")).at(0).toBool();
}

void HelperRegistry::createKey(Hive hive, const QString& key) {
    if (!systemKey(hive, key)) return own_->createKey(hive, key);
    // Made once per machine: later starts need not ask polkit for a key that is there.
    if (keyExists(hive, key)) return;
    const HelperLink::Answer a =
        link_.call(QStringLiteral("AddDialUpParametersKey"), {}, HelperLink::Wait::Change);
    if (!a.ok()) refused(a);
}

bool HelperRegistry::valueExists(Hive hive, const QString& key, const QString& name) const {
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
    const HelperLink::Answer a = link_.call(QStringLiteral("GetDialUpParameter"), {name});
    if (!a.ok() || !a.at(0).toBool()) return std::nullopt;
    return a.at(1).toInt();
}

void HelperRegistry::writeString(Hive hive, const QString& key, const QString& name,
                                 const QString& value) {
    if (!systemKey(hive, key)) return own_->writeString(hive, key, name, value);
    throw RegistryError("the dial-up parameters hold numbers only");
}

void HelperRegistry::writeInteger(Hive hive, const QString& key, const QString& name,
                                  qint32 value) {
    if (!systemKey(hive, key)) return own_->writeInteger(hive, key, name, value);
    const HelperLink::Answer a = link_.call(QStringLiteral("SetDialUpParameter"), {name, value},
                                            HelperLink::Wait::Change);
    if (!a.ok()) refused(a);
}

bool HelperRegistry::deleteValue(Hive hive, const QString& key, const QString& name) {
    if (!systemKey(hive, key)) return own_->deleteValue(hive, key, name);
    return false;  // the system's parameters are only ever set
}

}  // namespace zenrun
