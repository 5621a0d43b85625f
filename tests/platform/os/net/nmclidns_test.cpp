// The NetworkManager DNS service against a stand-in `nmcli` put first on PATH: the exact
// calls it makes, and how it reads the answers.
#include "platform/os/net/nmclidns.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/sim/simadapterdns.h"

using namespace zenrun;

namespace {

// The connection UUID that the script lists for eth0. The expected calls build their show and
// modify arguments from it, so it has to match the script's text character for character.
const QString kUuid = QStringLiteral("0b4a0c4e-5a7b-4f2e-9a61-3c1d2e3f4a5b");

// Records each call as one line of bracketed arguments and answers like nmcli 1.4x does.
const char kStandIn[] = R"(#!/bin/sh
line=""
for a in "$@"; do line="$line[$a]"; done
echo "$line" >> "$NMCLI_LOG"
[ -n "$NMCLI_FAIL" ] && [ "$*" = "$NMCLI_FAIL" ] && exit 8
case "$*" in
  "-t -f RUNNING general") echo running ;;
  "-t -f DEVICE,UUID connection show --active")
    echo "eth0:0b4a0c4e-5a7b-4f2e-9a61-3c1d2e3f4a5b"
    echo "lo:9d0e1f2a-3b4c-4d5e-8f60-718293a4b5c6" ;;
  "-g ipv4.dns connection show uuid 0b4a0c4e-5a7b-4f2e-9a61-3c1d2e3f4a5b") echo "$NMCLI_DNS" ;;
  "-t -f DHCP4.OPTION device show eth0")
    echo "DHCP4.OPTION[1]:dhcp_lease_time = 86400"
    echo "DHCP4.OPTION[2]:domain_name_servers = 192.168.1.1 192.168.1.2"
    echo "DHCP4.OPTION[3]:routers = 192.168.1.1" ;;
  "connection modify "*|"device reapply "*) ;;
  *) exit 2 ;;
esac
)";

// Each test gets a fresh temporary directory holding an executable nmcli script that is placed
// first on PATH. Every nmcli call the service makes therefore lands in the script and is logged.
// The NmcliDns under test gets an adapter lister that returns nothing, plus a SimAdapterDns as its
// fallback.
struct NmcliFixture : ::testing::Test {
    QTemporaryDir dir;
    // The script appends one line per call to this file through NMCLI_LOG. The file does not exist
    // until the first call, which is why calls() returns an empty list when it cannot open it.
    QString log = dir.filePath(QStringLiteral("calls"));
    // Captured when the fixture is constructed, before SetUp changes PATH, so TearDown can restore
    // it and later tests no longer reach the script.
    QByteArray savedPath = qgetenv("PATH");
    // Raw pointer into the SimAdapterDns whose ownership moves into dns. It stays valid only as
    // long as dns lives.
    SimAdapterDns* unowned = nullptr;
    std::unique_ptr<NmcliDns> dns;

    void SetUp() override {
        QFile f(dir.filePath(QStringLiteral("nmcli")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kStandIn);
        f.close();
        // Without the owner execute bit the file could not be run, and every nmcli call would fail
        // instead of being logged.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Prepending keeps the rest of PATH usable while making nmcli resolve to the script first.
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + savedPath);
        qputenv("NMCLI_LOG", QFile::encodeName(log));
        // The script prints this value for the ipv4.dns query, comma-separated, and nameServers
        // must split it into two addresses.
        qputenv("NMCLI_DNS", "1.1.1.1,1.0.0.1");
        // Cleared so that no failure planted by an earlier test can apply here. The script fails
        // only when its whole argument string equals NMCLI_FAIL.
        qunsetenv("NMCLI_FAIL");
        auto sim = std::make_unique<SimAdapterDns>();
        // ppp0, with index 9, is known only to the sim. The script's active list has no ppp0, so
        // servers set for ppp0 must go to this fallback.
        sim->setAdapters({{QStringLiteral("ppp0"), 9, {}, {QStringLiteral("10.8.0.3")}}});
        unowned = sim.get();
        dns = std::make_unique<NmcliDns>([] { return std::vector<NetAdapter>{}; }, std::move(sim));
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        qunsetenv("NMCLI_FAIL");
    }
    // Each entry is one call with every argument in brackets, so argument boundaries stay visible
    // and an empty argument shows as [].
    QStringList calls() const {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// The active-connections query that comes before every lookup or change. It maps a device name to
// its connection UUID.
const QString kActive = QStringLiteral("[-t][-f][DEVICE,UUID][connection][show][--active]");

TEST_F(NmcliFixture, SeesThatNetworkManagerRuns) {
    EXPECT_TRUE(NmcliDns::running());
    EXPECT_EQ(calls(), QStringList{"[-t][-f][RUNNING][general]"});
}

// nameServers runs kActive, finds eth0's UUID, then reads ipv4.dns. leaseNameServers runs kActive
// again and takes the space-separated values of domain_name_servers from the DHCP4.OPTION lines.
TEST_F(NmcliFixture, ReadsTheConnectionsListAndTheLeasesServers) {
    EXPECT_EQ(dns->nameServers(QStringLiteral("eth0")), (QStringList{"1.1.1.1", "1.0.0.1"}));
    EXPECT_EQ(dns->leaseNameServers(QStringLiteral("eth0")),
              (QStringList{"192.168.1.1", "192.168.1.2"}));
    EXPECT_EQ(calls(),
              (QStringList{kActive, "[-g][ipv4.dns][connection][show][uuid][" + kUuid + "]",
                           kActive, "[-t][-f][DHCP4.OPTION][device][show][eth0]"}));
    // With NMCLI_DNS empty, the script prints a blank line, which must read as no servers rather
    // than as one empty address.
    qputenv("NMCLI_DNS", "");
    EXPECT_TRUE(dns->nameServers(QStringLiteral("eth0")).isEmpty());
}

// A list is joined with commas and written with ignore-auto-dns yes. An empty list writes an empty
// ipv4.dns with ignore-auto-dns no. Each change resolves the UUID anew and ends with a device
// reapply.
TEST_F(NmcliFixture, WritesTheListIntoTheConnectionAndReappliesIt) {
    dns->setNameServers(QStringLiteral("eth0"),
                        {QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4")});
    dns->setNameServers(QStringLiteral("eth0"), {});
    EXPECT_EQ(calls(), (QStringList{kActive,
                                    "[connection][modify][uuid][" + kUuid +
                                        "][ipv4.dns][8.8.8.8,8.8.4.4][ipv4.ignore-auto-dns][yes]",
                                    "[device][reapply][eth0]", kActive,
                                    "[connection][modify][uuid][" + kUuid +
                                        "][ipv4.dns][][ipv4.ignore-auto-dns][no]",
                                    "[device][reapply][eth0]"}));
}

// ppp0 is missing from the active list, so after that single lookup no nmcli change is made and
// the write reaches the sim.
TEST_F(NmcliFixture, ALinkNetworkManagerDoesNotOwnGoesToTheFallback) {
    dns->setNameServers(QStringLiteral("ppp0"), {QStringLiteral("9.9.9.9")});
    EXPECT_EQ(calls(), QStringList{kActive});
    EXPECT_EQ(unowned->writes(),
              (QList<SimAdapterDns::Write>{{QStringLiteral("ppp0"), {QStringLiteral("9.9.9.9")}}}));
}

// An address carrying an option and an interface name that starts with a dash are both refused
// before nmcli runs, so the log stays empty.
TEST_F(NmcliFixture, RefusesNonAddressesAndOptionLikeNamesBeforeAnyCall) {
    EXPECT_THROW(dns->setNameServers(QStringLiteral("eth0"), {QStringLiteral("8.8.8.8 --x")}),
                 DnsError);
    EXPECT_THROW(dns->setNameServers(QStringLiteral("--help"), {QStringLiteral("8.8.8.8")}),
                 DnsError);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(NmcliFixture, AFailedChangeIsReported) {
    // Set to the space-joined arguments of exactly the modify call, so the script exits 8 on that
    // call alone.
    qputenv("NMCLI_FAIL",
            ("connection modify uuid " + kUuid + " ipv4.dns 8.8.8.8 ipv4.ignore-auto-dns yes")
                .toUtf8());
    EXPECT_THROW(dns->setNameServers(QStringLiteral("eth0"), {QStringLiteral("8.8.8.8")}),
                 DnsError);
    EXPECT_EQ(calls().size(), 2);  // no reapply after a refused change
}

}  // namespace
