// The pppd dial-up service at its boundaries that need no network: the entries it writes, what
// it refuses to hand to pppd, pppd's exit codes, and the clean-up of leftovers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>

#include "platform/os/dialup/ourprocesses.h"
#include "platform/os/dialup/pppdexit.h"
#include "pppdfixture.h"

namespace zenrun {
namespace {

using testing::kStandinPppd;
using testing::PppdFixture;
using testing::ScopedEnv;

// --- Quoting and reading back

TEST(PppdOptions, QuotedWordsReadBackAsWritten) {
    // Each value probes one quoting case for pppd::quote: a backslash, embedded double quotes with
    // a trailing backslash, a space, a leading '#', a single quote, non-ASCII text, an empty
    // value, and raw newline, tab and CR; each must come back unchanged through pppd::words.
    for (const QString& v :
         {QStringLiteral("alice"), QStringLiteral("vazevezoz05\\alice"),
          QStringLiteral("pa\"ss\\wo\"rd\\"), QStringLiteral("two words"),
          QStringLiteral("#not a comment"), QStringLiteral("it's"), QStringLiteral("密码"),
          QStringLiteral(""), QStringLiteral("line\nbreak\tand\rCR")}) {
        SCOPED_TRACE(v.toStdString());
        // The quoted word is followed by a '#' comment, so quoting that left a '#' or a quote
        // unclosed would either pull the comment in as words or swallow it.
        const QString text =
            QStringLiteral("user ") + pppd::quote(v) + QStringLiteral(" # after\n");
        // The only newline allowed is the terminator, so quote must encode '\n' and '\r' inside
        // the word rather than write them raw; the "line\nbreak" value is the case that checks
        // this.
        EXPECT_EQ(text.count(QLatin1Char('\n')), 1) << "a value must never start a new option line";
        // words must drop the trailing comment and undo the quoting, which leaves exactly the
        // option name and the original value.
        EXPECT_EQ(pppd::words(text), (QStringList{QStringLiteral("user"), v}));
    }
}

// checkServer returns an empty string to accept a server and non-empty text to refuse it, so
// isEmpty() is compared with the expected verdict.
TEST(PppdOptions, ServerMustBeAnAddressOrAHostName) {
    struct Case {
        const char* server;
        bool ok;
    };
    // Digit-and-dot strings are judged as IPv4 addresses, so an octet of 256 or only three parts
    // is refused; "a" passes as a one-label host name, while "a..b" (an empty label), spaces,
    // quotes, shell characters and a leading '-' are refused.
    for (const Case& c : {Case{"1.2.3.4", true}, Case{"vpn-3.example.net", true}, Case{"a", true},
                          Case{"1.2.3.4; touch /tmp/pwned", false}, Case{"$(reboot)", false},
                          Case{"`id`", false}, Case{"-oProxyCommand=x", false}, Case{"a b", false},
                          Case{"host\nname", false}, Case{"", false}, Case{"256.1.1.1", false},
                          Case{"1.2.3", false}, Case{"a..b", false}, Case{"x\"y", false}}) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(pppd::checkServer(QString::fromUtf8(c.server)).isEmpty(), c.ok);
    }
}

// exitMeaning maps each pppd exit status from 0 to 20, plus -1, to a code; several statuses share
// a code (2, 3, 4, 6 and 7 all give 633), and every status must also carry a non-empty reason.
TEST(PppdOptions, EveryExitStatusOfPppdHasItsCode) {
    const std::map<int, int> expected{
        {0, 628},  {1, 630},  {2, 633},  {3, 633},  {4, 633},  {5, 631},  {6, 633},  {7, 633},
        {8, 800},  {9, 800},  {10, 720}, {11, 930}, {12, 629}, {13, 628}, {14, 628}, {15, 629},
        {16, 800}, {17, 737}, {18, 800}, {19, 691}, {20, 630}, {-1, 630}};
    for (const auto& [status, code] : expected) {
        SCOPED_TRACE(status);
        const pppd::ExitMeaning m = pppd::exitMeaning(status);
        EXPECT_EQ(m.code, code);
        EXPECT_FALSE(m.reason.isEmpty());
    }
    // The text for status 4 is checked word for word; the installed-pppd test below expects
    // exactly this status on a machine without /dev/ppp.
    EXPECT_EQ(
        pppd::exitMeaning(4).reason,
        QStringLiteral("this system has no kernel PPP support (/dev/ppp, module ppp_generic)"));
}

// --- The phonebook

struct PppdEntries : PppdFixture {};

TEST_F(PppdEntries, AnEntryIsOnePrivatePeersFileOfOursUntilDeleted) {
    const QString name = QStringLiteral("1211093045");
    // validateName returns 0 for a usable name; once the entry exists, the same call fails further
    // down, and after deletion it passes again, so it also refuses names that are already taken.
    EXPECT_EQ(ras->validateName(name), 0);
    // writeEntry is the fixture's helper, taking the name, the server, the L2TP flag and the
    // strong-encryption flag; statusStr explains a failure.
    ASSERT_EQ(writeEntry(name, QStringLiteral("10.9.8.7"), false, true), 0)
        << ras->statusStr().toStdString();
    // Only "zenrun-<name>" may be in the peers folder after a write, so no temporary file is left
    // behind.
    EXPECT_EQ(ourFiles(), QStringList{QStringLiteral("zenrun-") + name})
        << "no temporary file stays";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ras->peersPath(name)).constData(), &st), 0);
    // Masking with 0777 drops the file-type bits from st_mode, leaving only the permission bits to
    // compare with 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds a password";
    EXPECT_NE(ras->validateName(name), 0);
    // phoneNumberOf reads the server back from the entry's file; an unknown name gives a null
    // QString.
    EXPECT_EQ(ras->phoneNumberOf(name), QStringLiteral("10.9.8.7"));
    EXPECT_EQ(ras->phoneNumberOf(QStringLiteral("999")), QString());

    // Replacing the entry keeps its credentials.
    ras->entry().phoneNumber = QStringLiteral("vpn.example.net");
    // putAllEntryProps rewrites the entry from entry(), which now has a new server; the
    // credentials read back next show that the rewrite kept them.
    ASSERT_EQ(ras->putAllEntryProps(name), 0);
    ras->setEntryName(name);
    // getDialParams loads the user and password of the entry chosen by setEntryName, so
    // setEntryName must come first.
    ASSERT_EQ(ras->getDialParams(), 0);
    EXPECT_EQ(ras->dialUser(), QStringLiteral("vazevezoz05\\alice"));
    EXPECT_EQ(ras->dialPassword(), QStringLiteral("s3cret"));
    EXPECT_EQ(ras->phoneNumberOf(name), QStringLiteral("vpn.example.net"));

    // deletePhonebook removes the current entry's file and clears entryName, so a second call has
    // no name to act on.
    EXPECT_EQ(ras->deletePhonebook(), 0);
    EXPECT_EQ(ras->entryName(), QString());
    EXPECT_TRUE(ourFiles().isEmpty());
    EXPECT_NE(ras->deletePhonebook(), 0) << "the second delete meets an empty name";
    EXPECT_EQ(ras->validateName(name), 0);
    ras->setEntryName(name);
    // Once deleted, the entry cannot be loaded and getDialParams reports
    // kCannotFindPhonebookEntry.
    EXPECT_EQ(ras->getDialParams(), rascode::kCannotFindPhonebookEntry);
}

TEST_F(PppdEntries, EncryptionAndGatewayBecomePppdOptions) {
    struct Case {
        const char* what;
        bool l2tp, strong;
        QStringList present, absent;
    };
    // These words appear in every kind of entry; each case adds its own words or lists words that
    // must be absent.
    const QStringList common{"linkname", "nodetach", "noauth", "defaultroute",
                             "replacedefaultroute"};
    // Strong PPTP refuses PAP, CHAP and MS-CHAP but not MS-CHAPv2 and requires 128-bit MPPE;
    // optional PPTP refuses nothing; L2TP gets neither a pty nor encryption options, even when the
    // strong flag is set.
    const QList<Case> cases{
        {"PPTP strong",
         false,
         true,
         common +
             QStringList{"refuse-pap", "refuse-chap", "refuse-mschap", "require-mppe-128", "pty"},
         {"refuse-mschap-v2", "novj", "nobsdcomp"}},
        {"PPTP optional",
         false,
         false,
         common + QStringList{"pty"},
         {"refuse-pap", "refuse-chap", "refuse-mschap", "refuse-mschap-v2", "require-mppe-128"}},
        {"L2TP (strong box ticked)",
         true,
         true,
         common,
         {"pty", "require-mppe-128", "refuse-pap", "refuse-mschap-v2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case rewrites the same entry "42", so these checks also confirm that a rewrite
        // replaces the earlier options; for example, the PPTP pty must be gone in the L2TP case.
        ASSERT_EQ(writeEntry(QStringLiteral("42"), QStringLiteral("10.9.8.7"), c.l2tp, c.strong),
                  0);
        QFile f(ras->peersPath(QStringLiteral("42")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList words = pppd::words(QString::fromUtf8(f.readAll()));
        for (const QString& w : c.present) EXPECT_TRUE(words.contains(w)) << w.toStdString();
        for (const QString& w : c.absent) EXPECT_FALSE(words.contains(w)) << w.toStdString();
        // If the option were missing, indexOf would return -1 and value(0) would give the first
        // word, so the comparison fails instead of reading out of range.
        EXPECT_EQ(words.value(words.indexOf(QStringLiteral("linkname")) + 1),
                  QStringLiteral("zenrun-42"));
        if (!c.l2tp) {
            // The pty command is a single quoted word made of the helper program, the server and
            // --nolaunchpppd; with the fixture's paths the helper is /bin/true.
            EXPECT_EQ(words.value(words.indexOf(QStringLiteral("pty")) + 1),
                      QStringLiteral("/bin/true 10.9.8.7 --nolaunchpppd"));
        }
        EXPECT_EQ(words.value(words.indexOf(QStringLiteral("user")) + 1),
                  QStringLiteral("vazevezoz05\\alice"));
    }
}

// Values from the back-end that must never become options or commands.
TEST_F(PppdEntries, HostileValuesAreRefusedOrEscapedAndNothingRuns) {
    // This file is created only if some refused value reaches a shell, so its absence at the end
    // shows that nothing ran.
    const QString pwned = dir.path() + QStringLiteral("/pwned");
    struct Case {
        const char* what;
        QString name, server, user, password;
        // A putDial of -1 means putDialProps is never reached, because putAllEntryProps already
        // refuses the case.
        int putEntry, putDial;  // expected results
    };
    // The server and the name are checked by putAllEntryProps (kCannotLoadString for the server,
    // kInvalidName for the name); newline, NUL and CR in the user or password pass the entry write
    // and are refused by putDialProps.
    const QList<Case> cases{
        {"shell in the server", "100", "1.2.3.4; touch " + pwned, "alice", "pw",
         rascode::kCannotLoadString, -1},
        {"command substitution", "101", "$(touch " + pwned + ")", "alice", "pw",
         rascode::kCannotLoadString, -1},
        {"option after a newline in the user", "102", "1.2.3.4", "alice\nplugin /tmp/evil.so", "pw",
         0, rascode::kCannotLoadString},
        {"NUL in the password", "103", "1.2.3.4", "alice", QStringLiteral("pw") + QChar(0) + "x", 0,
         rascode::kCannotLoadString},
        {"CR in the password", "104", "1.2.3.4", "alice", "pw\rrequire-pap", 0,
         rascode::kCannotLoadString},
        {"path in the entry name", "../../x", "1.2.3.4", "alice", "pw", rascode::kInvalidName, -1},
        {"shell in the entry name", "1;id", "1.2.3.4", "alice", "pw", rascode::kInvalidName, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ras->pppDefault();
        ras->entry().phoneNumber = c.server;
        EXPECT_EQ(ras->putAllEntryProps(c.name), c.putEntry);
        // A refused entry still leaves a status text and the RefusedValue reason, and nothing is
        // written to the peers folder.
        if (c.putEntry != 0) {
            EXPECT_FALSE(ras->statusStr().isEmpty());
            EXPECT_EQ(ras->statusReason(), RasReason::RefusedValue);
            EXPECT_TRUE(ourFiles().isEmpty()) << "nothing is written";
            continue;
        }
        QFile f(ras->peersPath(c.name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file's bytes before the credentials are set serve as the reference for showing that
        // a refused putDialProps changed nothing.
        const QByteArray before = f.readAll();
        f.close();
        ras->setDialCredentials(c.user, c.password);
        EXPECT_EQ(ras->putDialProps(c.name), c.putDial);
        // Every credential case in the table contains a control character, so each refusal must
        // name one.
        EXPECT_TRUE(ras->statusStr().contains(QStringLiteral("control character")))
            << ras->statusStr().toStdString();
        EXPECT_EQ(ras->statusReason(), RasReason::RefusedValue);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "the entry keeps no part of a refused value";
        // The entry is removed so that the next case's check for an empty peers folder holds.
        QFile::remove(ras->peersPath(c.name));
    }

    // Quotes and backslashes are a password's own business: escaped, and read back whole.
    const QString password = QStringLiteral("a\"b\\c\" require-pap \\\"");
    ASSERT_EQ(writeEntry(QStringLiteral("105"), QStringLiteral("1.2.3.4"), false, true,
                         QStringLiteral("bob"), password),
              0);
    ras->setEntryName(QStringLiteral("105"));
    ASSERT_EQ(ras->getDialParams(), 0);
    EXPECT_EQ(ras->dialPassword(), password);
    QFile f(ras->peersPath(QStringLiteral("105")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(
        pppd::words(QString::fromUtf8(f.readAll())).contains(QStringLiteral("require-pap")));

    // An entry edited behind our back: checked again before anything starts.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray text = f.readAll();
    text.replace("#@ server \"1.2.3.4\"", ("#@ server \"1.2.3.4;touch " + pwned + "\"").toUtf8());
    // resize(0) empties the file and moves the position back to 0; without it the write would land
    // after the old content, because readAll left the position at the end.
    f.resize(0);
    f.write(text);
    f.close();
    int handle = 0;
    // The dial is refused with kCannotLoadString, and the handle stays 0.
    EXPECT_EQ(ras->connectEx(handle), rascode::kCannotLoadString);
    EXPECT_EQ(handle, 0);
    // The pause gives any pppd that was started time to write its record, so a missing record()
    // means kStandinPppd never ran.
    clock.waitms(300);
    EXPECT_FALSE(QFileInfo::exists(record())) << "pppd was started";
    EXPECT_FALSE(QFileInfo::exists(pwned));
}

// --- pppd's exit status through the process boundary

TEST_F(PppdFixture, EachExitStatusOfPppdEndsTheDialWithItsCode) {
    ASSERT_EQ(writeEntry(QStringLiteral("77"), QStringLiteral("127.0.0.1"), false, false), 0);
    for (int status = 1; status <= 19; ++status) {
        SCOPED_TRACE(status);
        if (status == 5) continue;  // a signal: covered by hang-up
        // STANDIN_EXIT makes kStandinPppd record its arguments and exit at once with this status;
        // ScopedEnv limits the setting to this iteration.
        ScopedEnv exitWith("STANDIN_EXIT", QString::number(status));
        const int handle = dial(QStringLiteral("77"));
        ASSERT_NE(handle, 0);
        const int code = pppd::exitMeaning(status).code;
        // The dial only reaches this state if the service turned the child's exit status into the
        // same code that exitMeaning gives.
        ASSERT_TRUE(waitForState(static_cast<std::uint16_t>(code)))
            << "state " << ras->connectState();
        EXPECT_EQ(ras->statusStr(), pppd::exitMeaning(status).reason);
        // After the failure, querying the handle reports kRasQueryFailed and the stored connection
        // no longer has a handle.
        ras->currentStatusEx(handle);
        EXPECT_EQ(ras->connectState(), kRasQueryFailed) << "a failed dial names a dead connection";
        EXPECT_EQ(ras->getConnection().handle, 0);
    }
    // What pppd was given: the options file of the entry, without a shell in between.
    EXPECT_EQ(recorded(record(), QStringLiteral("argv")),
              (QStringList{kStandinPppd, QStringLiteral("file"),
                           ras->peersPath(QStringLiteral("77")), QStringLiteral("linkname"),
                           QStringLiteral("zenrun-77"), QStringLiteral("nodetach")}));
    // "opt" lines are the words kStandinPppd read from the options file, so the user with its
    // backslash arrived intact.
    EXPECT_TRUE(
        recorded(record(), QStringLiteral("opt")).contains(QStringLiteral("vazevezoz05\\alice")));
}

// --- The real pppd as the judge of our options

TEST_F(PppdFixture, InstalledPppdAcceptsEveryKindOfEntryWeWrite) {
    const QString real = QStringLiteral("/usr/sbin/pppd");
    if (!QFileInfo(real).isExecutable()) GTEST_SKIP() << "pppd is not installed";
    // pppd accepts linkname and noauth only from root; as any other user it would refuse them, so
    // the run would prove nothing.
    if (geteuid() != 0) GTEST_SKIP() << "pppd takes linkname and noauth from root only";
    if (QFileInfo::exists(QStringLiteral("/dev/ppp")))
        GTEST_SKIP() << "this machine has kernel PPP: pppd would go on to dial";
    struct Kind {
        const char* what;
        bool l2tp, strong;
    };
    for (const Kind& k : {Kind{"PPTP strong", false, true}, Kind{"PPTP optional", false, false},
                          Kind{"L2TP", true, false}}) {
        SCOPED_TRACE(k.what);
        // The password mixes a quote, '#', a backslash, a space and non-ASCII text, all of which
        // pppd's own option parser must read.
        ASSERT_EQ(
            writeEntry(QStringLiteral("5"), QStringLiteral("127.0.0.1"), k.l2tp, k.strong,
                       QStringLiteral("vazevezoz05\\alice"), QStringLiteral("q\"uo#te\\ 密码")),
            0);
        // Started as we start it for PPTP, and as xl2tpd starts it (on a pseudo-terminal) for L2TP.
        QStringList args{QStringLiteral("file"), ras->peersPath(QStringLiteral("5")),
                         QStringLiteral("linkname"), QStringLiteral("zenrun-5"),
                         QStringLiteral("nodetach")};
        // O_CLOEXEC keeps pppd from inheriting the master side; grantpt and unlockpt each return 0
        // on success, so OR-ing their results fails the check if either returns -1.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master) | ::unlockpt(master), 0);
        // For L2TP the slave pty from ptsname becomes pppd's device, the way xl2tpd starts it; the
        // PPTP kinds leave the master unused.
        if (k.l2tp)
            args = QStringList{QStringLiteral("passive"),
                               QStringLiteral("nodetach"),
                               QStringLiteral(":"),
                               QStringLiteral("file"),
                               ras->peersPath(QStringLiteral("5")),
                               QStringLiteral("ipparam"),
                               QStringLiteral("127.0.0.1"),
                               QString::fromLocal8Bit(::ptsname(master))};
        QProcess pppd;
        pppd.setProcessChannelMode(QProcess::MergedChannels);
        pppd.start(real, args);
        ASSERT_TRUE(pppd.waitForFinished(20000));
        EXPECT_EQ(pppd.exitStatus(), QProcess::NormalExit);
        // pppd exits with 4 only after it has accepted every option, which matches the
        // no-kernel-PPP reason checked in the exit-status test.
        EXPECT_EQ(pppd.exitCode(), 4)
            << "2 means an option was refused: " << pppd.readAll().toStdString();
        ::close(master);
    }
}

// --- Leftovers of a killed process

TEST_F(PppdFixture, PeersFilesAndPppdOfAKilledRunAreGoneAfterTheNextStart) {
    // A run killed in the middle of a dial leaves its entry (with the password) and its pppd.
    ScopedEnv noLink("STANDIN_NOLINK", QStringLiteral("1"));
    QProcess killed;
    // KILLED_HELPER is given the peers, pid and run folders and kStandinPppd, and prints "dialled"
    // once its dial of entry 123 is under way; with STANDIN_NOLINK, kStandinPppd only writes its
    // pid file and waits for a signal.
    killed.start(QStringLiteral(KILLED_HELPER), {peersDir(), pidDir(), runDir(), kStandinPppd});
    ASSERT_TRUE(killed.waitForReadyRead(10000)) << killed.readAllStandardError().toStdString();
    ASSERT_TRUE(killed.readAllStandardOutput().startsWith("dialled"));
    const QString pidFile = pidDir() + QStringLiteral("/ppp-zenrun-123.pid");
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(pidFile); }));
    const pid_t pppd = procs::readPidFile(pidFile);
    // QProcess::kill sends SIGKILL, so the helper gets no chance to clean up, leaving both the
    // entry file and its pppd.
    killed.kill();
    killed.waitForFinished();
    ASSERT_TRUE(procs::alive(pppd)) << "the killed run took its pppd with it";

    // Beside them: a half-written entry of ours, another program's peers, and a pppd of another
    // phonebook that merely looks like ours.
    const QString entry = peersDir() + QStringLiteral("/zenrun-123");
    // A dot-prefixed copy stands for an interrupted write of entry 124, and "provider" is a peers
    // file that cleanup must keep.
    for (const QString& path : {peersDir() + QStringLiteral("/.zenrun-124.Ab12Cd"),
                                peersDir() + QStringLiteral("/provider")})
        ASSERT_TRUE(QFile::copy(entry, path));
    // This pppd has the same entry name, but its options file lies outside the peers folder and
    // its pid file goes to elsewhere (via STANDIN_PIDDIR), so cleanup must leave it running.
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    QFile::copy(entry, elsewhere + QStringLiteral("/zenrun-123"));
    QProcess foreign;
    QProcessEnvironment foreignEnv = QProcessEnvironment::systemEnvironment();
    foreignEnv.insert(QStringLiteral("STANDIN_PIDDIR"), elsewhere);
    foreign.setProcessEnvironment(foreignEnv);
    foreign.start(kStandinPppd, {QStringLiteral("file"), elsewhere + QStringLiteral("/zenrun-123"),
                                 QStringLiteral("nodetach")});
    ASSERT_TRUE(foreign.waitForStarted());

    // A new service is created as at the next program start; cleanupLeftovers must end the
    // orphaned pppd and remove its pid file and the entry files.
    makeRas(standinPaths());  // the next start
    ras->cleanupLeftovers();
    EXPECT_TRUE(waitFor([&] { return !procs::alive(pppd); }, 3000)) << "our pppd was not hung up";
    EXPECT_FALSE(QFileInfo::exists(pidFile));
    // Both zenrun files, the complete one and the dot-prefixed one, are gone, and only the other
    // program's "provider" remains.
    EXPECT_EQ(ourFiles(), QStringList{QStringLiteral("provider")});
    EXPECT_EQ(foreign.state(), QProcess::Running) << "a pppd of another phonebook was hung up";
    foreign.terminate();
    foreign.waitForFinished(3000);

    // A normal end leaves nothing either.
    ASSERT_EQ(writeEntry(QStringLiteral("125"), QStringLiteral("127.0.0.1"), false, true), 0);
    // Destroying the service removes the entries it wrote during its life.
    ras.reset();
    EXPECT_EQ(ourFiles(), QStringList{QStringLiteral("provider")});
}

}  // namespace
}  // namespace zenrun
