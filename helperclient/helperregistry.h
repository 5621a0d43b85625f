#pragma once

#include <memory>

#include "platform/registry.h"

namespace zenrun {

class HelperLink;

// The client's typed values as the desktop user: both hives in the user's own files, except
// the dial-up service's parameters key, which belongs to the system and is kept by
// zenrun-helperd. Only that key's existence and the L2TP preparation (its ProhibitIpSec
// number made 1) cross the bus.
class HelperRegistry : public Registry {
public:
    HelperRegistry(const HelperLink& link, std::unique_ptr<Registry> own);
    ~HelperRegistry() override;

    bool keyExists(Hive hive, const QString& key) const override;
    void createKey(Hive hive, const QString& key) override;
    bool valueExists(Hive hive, const QString& key, const QString& name) const override;
    std::optional<QString> readString(Hive hive, const QString& key,
                                      const QString& name) const override;
    std::optional<qint32> readInteger(Hive hive, const QString& key,
                                      const QString& name) const override;
    void writeString(Hive hive, const QString& key, const QString& name,
                     const QString& value) override;
    void writeInteger(Hive hive, const QString& key, const QString& name, qint32 value) override;
    bool deleteValue(Hive hive, const QString& key, const QString& name) override;

    // The key path the helper keeps, as the helper compares it.
    static bool systemKey(Hive hive, const QString& key);

private:
    const HelperLink& link_;
    std::unique_ptr<Registry> own_;
    // A read of ProhibitIpSec prepared L2TP already, or was refused: the write that follows.
    enum class Prepared { No, Done, Refused };
    mutable Prepared prepared_ = Prepared::No;
    mutable QString refusal_;
};

}  // namespace zenrun
