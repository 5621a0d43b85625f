// The pppd dial-up service's preflight: what a dial needs from this machine, named before
// anything is started.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>

#include "pppdfixture.h"

namespace zenrun {
namespace {

using testing::PppdFixture;

// The fixture unchanged, under a suite name of its own.
struct PppdPreflight : PppdFixture {};

TEST_F(PppdPreflight, ThisMachineHasNoKernelPppAndTheDialSaysSoAtOnce) {
    // The case needs the real /dev/ppp path to be absent, so it cannot run on a machine that has
    // it.
    if (QFileInfo::exists(QStringLiteral("/dev/ppp"))) GTEST_SKIP() << "this machine has /dev/ppp";
    PppdRasPaths paths = standinPaths();
    paths.devPpp = QStringLiteral("/dev/ppp");
    makeRas(paths);
    ASSERT_EQ(writeEntry(QStringLiteral("7"), QStringLiteral("127.0.0.1"), false, true), 0);
    ras->setEntryName(QStringLiteral("7"));
    ASSERT_EQ(ras->getDialParams(), 0);
    int handle = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ras->connectEx(handle), rascode::kPortNotAvailable);
    // Well under a second shows that the refusal comes before anything is started or waited for.
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(
        ras->statusStr(),
        QStringLiteral("this system has no kernel PPP support (/dev/ppp, module ppp_generic)"));
    EXPECT_EQ(ras->statusReason(), RasReason::NoKernelPpp);
    EXPECT_FALSE(QFileInfo::exists(record())) << "pppd was started";
    EXPECT_EQ(ras->getConnection().handle, 0);
}

TEST_F(PppdPreflight, NamesTheFirstMissingPieceInTheOrderAUserFixesThem) {
    struct Case {
        const char* what;
        bool l2tp;
        std::function<void(PppdRasPaths&)> spoil;
        QString says;
        RasReason reason;
    };
    // A path inside the temporary folder that nothing creates, so every check against it fails.
    const QString none = dir.path() + QStringLiteral("/missing");
    // The first case spoils both devPpp and pppd yet expects only the kernel message, which fixes
    // the order of the checks. The xl2tpd case uses a bare name, and the message repeats it as
    // given. The last case shows that a missing pptp passes for L2TP, with empty words and
    // RasReason::Unknown.
    const QList<Case> cases{
        {"no kernel support before a missing pppd", false,
         [&](PppdRasPaths& p) {
             p.devPpp = none;
             p.pppd = none;
         },
         "this system has no kernel PPP support (" + none + ", module ppp_generic)",
         RasReason::NoKernelPpp},
        {"pppd", false,
         [&](PppdRasPaths& p) {
             p.pppd = none;
             p.pptp = none;
         },
         "pppd is not installed (" + none + ", package ppp)", RasReason::PppdMissing},
        {"pptp", false, [&](PppdRasPaths& p) { p.pptp = none; },
         "pptp is not installed (" + none + ", package pptp-linux)", RasReason::PptpMissing},
        {"xl2tpd", true,
         [&](PppdRasPaths& p) { p.xl2tpd = QStringLiteral("zenrun-no-such-xl2tpd"); },
         "xl2tpd is not installed (zenrun-no-such-xl2tpd, package xl2tpd)",
         RasReason::Xl2tpdMissing},
        {"pptp is not needed for L2TP", true, [&](PppdRasPaths& p) { p.pptp = none; }, "",
         RasReason::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh paths and a fresh service for each case, so no spoiled path carries over into the
        // next one.
        PppdRasPaths paths = standinPaths();
        c.spoil(paths);
        makeRas(paths);
        const PppdRas::Missing missing = ras->preflight(c.l2tp);
        EXPECT_EQ(missing.why, c.says);
        EXPECT_EQ(missing.reason, c.reason);
        // Asked before a dial: the code and words a failed dial would have.
        const int code = ras->checkDialUp(c.l2tp);
        // 0 exactly when preflight found nothing missing; otherwise kPortNotAvailable, with the
        // same words and reason as preflight.
        EXPECT_EQ(code, c.says.isEmpty() ? 0 : rascode::kPortNotAvailable);
        if (code != 0) {
            EXPECT_EQ(ras->statusStr(), c.says);
            EXPECT_EQ(ras->statusReason(), c.reason);
        }
    }
}

}  // namespace
}  // namespace zenrun
