/*
 * Gives each dial-up test its own PppdRas, built on a QtClock with PppdRasPaths that point into a
 * fresh QTemporaryDir and that run the STANDIN_PPPD and STANDIN_XL2TPD programs as pppd and
 * xl2tpd. SetUp creates the peers and pid folders, exports the STANDIN_* variables through
 * ScopedEnv objects held in env, and only then builds the service. TearDown destroys the service;
 * the variables are restored afterwards, when the fixture itself is destroyed, and the folder goes
 * last. writeEntry and dial make the same calls a connect makes, and waitFor, waitForState and
 * recorded let a test poll the service and read back what the started programs wrote.
 */
#pragma once

// A dial-up service whose phonebook, pid files and run folder are a test's own temporary
// folders, and whose pppd and xl2tpd are the stand-ins the project builds.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/os/dialup/pppdoptions.h"
#include "platform/os/dialup/pppdras.h"
#include "platform/qtclock.h"

namespace zenrun::testing {

// The STANDIN_PPPD and STANDIN_XL2TPD macros must expand to string literals, since QStringLiteral
// accepts nothing else.
inline const QString kStandinPppd = QStringLiteral(STANDIN_PPPD);
inline const QString kStandinXl2tpd = QStringLiteral(STANDIN_XL2TPD);

// Sets an environment variable for the programs the test starts; restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name) {
        // had_ is read before anything is changed, because qgetenv gives an empty array both for
        // an unset variable and for an empty one, so old_ alone cannot tell them apart.
        had_ = qEnvironmentVariableIsSet(name);
        old_ = qgetenv(name);
        qputenv(name, value.toLocal8Bit());
    }
    // name_ is the pointer given to the constructor, so the string must outlive this object; every
    // caller in these tests passes a literal.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // Without copies, each variable is saved and restored by exactly one object.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_ = false;
};

struct PppdFixture : ::testing::Test {
    QTemporaryDir dir;
    QtClock clock;
    // Built by makeRas and reset by TearDown, so the service is gone before env puts the variables
    // back and before dir deletes its folders.
    std::unique_ptr<PppdRas> ras;
    // Each setEnv call adds one entry, kept until the fixture is destroyed; a variable set twice
    // is restored in reverse order, so it ends with its value from before the test.
    std::vector<std::unique_ptr<ScopedEnv>> env;

    QString peersDir() const { return dir.path() + QStringLiteral("/peers"); }
    // SetUp creates peersDir and pidDir but not runDir.
    QString runDir() const { return dir.path() + QStringLiteral("/run"); }
    QString pidDir() const { return dir.path() + QStringLiteral("/pids"); }
    QString record() const { return dir.path() + QStringLiteral("/pppd.record"); }
    QString xl2tpdRecord() const { return dir.path() + QStringLiteral("/xl2tpd.record"); }

    // Everything present, the kernel check passed by a device that opens.
    PppdRasPaths standinPaths() const {
        PppdRasPaths p;
        p.pppd = kStandinPppd;
        // /bin/true is present and exits with success, so the check for a pptp program finds one.
        p.pptp = QStringLiteral("/bin/true");
        p.xl2tpd = kStandinXl2tpd;
        p.peersDir = peersDir();
        p.runDir = runDir();
        p.pidDir = pidDir();
        p.devPpp = QStringLiteral("/dev/null");
        return p;
    }
    void makeRas(const PppdRasPaths& paths) {
        // The old service is destroyed before the new one is built, so two services never share
        // the same folders at once.
        ras.reset();
        ras = std::make_unique<PppdRas>(clock, paths);
    }
    void setEnv(const char* name, const QString& value) {
        env.push_back(std::make_unique<ScopedEnv>(name, value));
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(peersDir());
        QDir().mkpath(pidDir());
        // Set before makeRas, so the service and every program it starts inherit them.
        setEnv("STANDIN_PIDDIR", pidDir());
        setEnv("STANDIN_RECORD", record());
        setEnv("STANDIN_XL2TPD_RECORD", xl2tpdRecord());
        setEnv("STANDIN_XL2TPD_PPPD", kStandinPppd);
        makeRas(standinPaths());
    }
    void TearDown() override { ras.reset(); }

    // The entry as connect writes it (PPTP strong, PPTP optional or L2TP), with credentials.
    int writeEntry(const QString& name, const QString& server, bool l2tp, bool strong,
                   const QString& user = QStringLiteral("vazevezoz05\\alice"),
                   const QString& password = QStringLiteral("s3cret")) {
        ras->pppDefault();
        RasEntry& e = ras->entry();
        e.vpn = true;
        e.deviceType = QStringLiteral("vpn");
        e.deviceName =
            l2tp ? QStringLiteral("WAN Miniport (L2TP)") : QStringLiteral("WAN Miniport (PPTP)");
        e.strategy = l2tp ? VpnStrategy::L2tpOnly : VpnStrategy::PptpFirst;
        e.phoneNumber = server;
        for (auto o : {kSwCompression, kCustom, kPreviewPhoneNumber, kPreviewUserPw,
                       kRequireDataEncryption, kRequireEncryptedPw, kRequireMsChap2})
            e.set(o);
        e.set(kPromoteAlternates, false);
        // Only a strong PPTP entry counts as max, with RequireMax and no PAP, CHAP or MS-CHAP
        // flags; a strong L2TP entry, as the drop test writes, still gets those three flags and
        // Optional encryption.
        const bool max = strong && !l2tp;
        if (!max) {
            e.set(kRequirePap);
            e.set(kRequireChap);
            e.set(kRequireMsChap);
        }
        e.encryption = max ? EntryEncryption::RequireMax : EntryEncryption::Optional;
        // A nonzero code is returned at once, so credentials are never stored for an entry that
        // failed to be written; 0 means both steps succeeded.
        if (const int rc = ras->putAllEntryProps(name)) return rc;
        ras->setDialCredentials(user, password);
        return ras->putDialProps(name);
    }
    // Dials `name` as connect does; the handle, or 0 with the failure recorded.
    int dial(const QString& name) {
        ras->setEntryName(name);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void; a failure is logged with statusStr and the handle, possibly
        // 0, is still returned.
        EXPECT_EQ(ras->getDialParams(), 0) << ras->statusStr().toStdString();
        int handle = 0;
        const int rc = ras->connectEx(handle);
        EXPECT_EQ(rc, 0) << ras->statusStr().toStdString();
        return handle;
    }
    bool waitFor(const std::function<bool()>& done, int ms = 10000) {
        // Checks every 20 ms through clock.waitms and once more after the last wait, so ms = 10000
        // allows up to 500 waits; an ms of 0 or less checks just once.
        for (int waited = 0; waited < ms; waited += 20) {
            if (done()) return true;
            clock.waitms(20);
        }
        return done();
    }
    bool waitForState(std::uint16_t state, int ms = 10000) {
        return waitFor([&] { return ras->connectState() == state; }, ms);
    }
    QStringList recorded(const QString& path, const QString& kind) const {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(kind + QLatin1Char('\t'))) out << line.mid(kind.size() + 1);
        return out;
    }
    // QDir::Hidden makes files whose names start with a dot count too.
    QStringList ourFiles() const { return QDir(peersDir()).entryList(QDir::Files | QDir::Hidden); }
};

}  // namespace zenrun::testing
