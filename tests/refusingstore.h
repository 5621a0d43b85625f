#pragma once

#include "platform/regstore.h"

namespace zenrun::testing {

// A store the client may read but not change, as a machine file it has no right to write:
// every change raises RegistryError. What is already in it (put there through RegStore's own
// calls) reads as usual.
class RefusingStore : public RegStore {
public:
    void createKey(Hive, const QString&) override { refuse(); }
    void writeString(Hive, const QString&, const QString&, const QString&) override { refuse(); }
    void writeInteger(Hive, const QString&, const QString&, qint32) override { refuse(); }

private:
    [[noreturn]] static void refuse() { throw RegistryError("cannot write the store"); }
};

}  // namespace zenrun::testing
