// L2TP preparation, the forced repair and the dial-up service repair with its waits.
#include "core/langtext.h"
#include "refusingstore.h"
#include "vpnrig.h"

namespace zenrun::testing {
namespace {

using L2tp_ = VpnRig;

// The first-use L2TP prompt, its two points separated by two CRLF pairs; tests compare box texts
// against it exactly.
const QString kPrompt = QStringLiteral(
    "1、此台电脑是第一次使用L2TP模式，点击确定后将自动进行必要的参数设置，请稍等10秒左右\r\n\r\n"
    "2、如果导致您的网络断线或无法成功连接，请重新启动电脑再试");
// The command line that marks an xl2tpd process as the dial-up host the repair ends. Tests
// register it as process 900 or similar.
const QString kHostCmd =
    QStringLiteral("xl2tpd -D -c /run/zenrun/xl2tpd.conf -p /run/zenrun/xl2tpd.pid");

// Reads ProhibitIPSec as an integer from the parameters key. Tests expect it to be empty when no
// value was written.
std::optional<qint32> prohibit(const RegStore& r) {
    return r.readInteger(Hive::LocalMachine, kRasParametersKey, QStringLiteral("ProhibitIPSec"));
}

// Only an existing integer 1 skips the prompt and repair. Missing, 0, 2 and the string "1" all
// prompt, end process 900 and spend at least 11 s in the repair's waits. Every case ends with
// integer 1 stored, and the dial still goes on as L2tpOnly.
TEST_F(L2tp_, FirstUsePromptAndRepairOnlyWhenTheValueIsNotOne) {
    const struct {
        const char* name;
        std::function<void(RegStore&)> value;
        bool prompt;
    } cases[] = {
        {"missing", [](RegStore&) {}, true},
        {"zero",
         [](RegStore& r) {
             r.writeInteger(Hive::LocalMachine, kRasParametersKey, kProhibitIpSec, 0);
         },
         true},
        {"two",
         [](RegStore& r) {
             r.writeInteger(Hive::LocalMachine, kRasParametersKey, kProhibitIpSec, 2);
         },
         true},
        {"text",
         [](RegStore& r) {
             r.writeString(Hive::LocalMachine, kRasParametersKey, kProhibitIpSec, "1");
         },
         true},
        {"one",
         [](RegStore& r) {
             r.writeInteger(Hive::LocalMachine, kRasParametersKey, kProhibitIpSec, 1);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a key with no value, then writes its own value.
        sim.registry.deleteValue(Hive::LocalMachine, kRasParametersKey, kProhibitIpSec);
        sim.registry.createKey(Hive::LocalMachine, kRasParametersKey);
        c.value(sim.registry);
        sim.services.clearCalls();
        sim.services.addProcess(900, QStringLiteral("xl2tpd"), kHostCmd);
        sim.dialogs.boxes.clear();
        form->l2tpRadio->setChecked(true);
        const qint64 before = sim.clock.elapsedMs();
        connectTo(QStringLiteral("T1"));
        EXPECT_EQ(boxes(), c.prompt ? QStringList{kPrompt} : QStringList{});
        EXPECT_EQ(sim.services.calls().contains(QStringLiteral("terminate 900")), c.prompt);
        EXPECT_EQ(sim.clock.elapsedMs() - before >= 11000, c.prompt) << "the repair's waits";
        EXPECT_EQ(prohibit(sim.registry), 1);
        EXPECT_EQ(sim.ras.lastWritten().strategy, VpnStrategy::L2tpOnly) << "the connect went on";
        if (c.prompt) {
            EXPECT_EQ(status(), QStringLiteral("正在进行L2TP设置，请稍等10秒左右......"));
        }
        disconnect->onDisconnectClicked();
        // Process 900 is ended so the next case can add it again.
        sim.services.terminate(900);
    }
}

TEST_F(L2tp_, APptpConnectNeverTouchesTheParameter) {
    connectTo(QStringLiteral("T1"));
    EXPECT_FALSE(sim.registry.keyExists(Hive::LocalMachine, kRasParametersKey));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(sim.services.calls().isEmpty());
}

// When this system cannot dial at all, the user reads why at once, worded as a failed dial
// is; nothing is prepared for the dial: no prompt, no parameter, no repair, no back-end
// request, no routes, no entry. Where the L2TP key is missing the attempt turns PPTP first,
// and the PPTP dial is the one checked.
TEST_F(L2tp_, ADialThatCannotWorkIsSaidBeforeAnythingIsPrepared) {
    // This text appears in the list of boxes only when the parameters key is missing, worded
    // through langtext for the case's language.
    const QString fallback = QStringLiteral("系统出错，不支持L2TP，将以PPTP模式连接");
    // Each case gives a language index, the chosen protocol, whether the key exists, the
    // missing-dial reason, the one checkDialUp call expected and the exact status. In the first
    // case L2TP is chosen but the key is missing, so the PPTP check is made and the fallback box
    // is shown.
    const struct {
        int lang;
        bool l2tp;
        bool key;
        RasReason reason;
        const char* checked;
        const char* shown;
    } cases[] = {
        {3, true, false, RasReason::PptpMissing, "checkDialUp pptp",
         "錯誤代碼633-未安裝pptp（軟件包pptp-linux）"},
        {1, true, true, RasReason::NoKernelPpp, "checkDialUp l2tp",
         "错误代码633-系统内核不支持PPP（模块ppp_generic）"},
        {2, true, true, RasReason::Xl2tpdMissing, "checkDialUp l2tp",
         "Error cole:633-xl2tpd is not installed (package xl2tpd)"},
        {1, false, true, RasReason::NeedsRoot, "checkDialUp pptp",
         "错误代码633-拨号需要管理员权限，请以root身份运行"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        state.ui.language = languageFromIndex(c.lang);
        if (c.key) sim.registry.createKey(Hive::LocalMachine, kRasParametersKey);
        ASSERT_EQ(sim.registry.keyExists(Hive::LocalMachine, kRasParametersKey), c.key);
        sim.services.addProcess(900, QStringLiteral("xl2tpd"), kHostCmd);
        sim.services.clearCalls();
        sim.dialogs.boxes.clear();
        sim.http.requests.clear();
        sim.ras.clearCalls();
        // The status wording comes from the reason alone; this detail text appears in none of the
        // expected statuses.
        sim.ras.setMissing(c.reason, QStringLiteral("/dev/ppp: No such device"));
        (c.l2tp ? form->l2tpRadio : form->pptpRadio)->setChecked(true);
        const qint64 before = sim.clock.elapsedMs();
        connectTo(QStringLiteral("T0"));  // a line whose credentials the back-end decides
        EXPECT_EQ(status(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(idle());
        EXPECT_EQ(boxes(), c.key ? QStringList{}
                                 : QStringList{langtext(languageFromIndex(c.lang), {}, fallback)});
        EXPECT_FALSE(prohibit(sim.registry).has_value()) << "no parameter written";
        EXPECT_TRUE(sim.services.calls().isEmpty()) << "no repair";
        // The repair waits seconds, so any connect shorter than one second cannot have run it.
        EXPECT_LT(sim.clock.elapsedMs() - before, 1000) << "no repair's waits";
        EXPECT_TRUE(sim.http.requests.isEmpty()) << "no IP check";
        EXPECT_EQ(ourRoutes(), 0u);
        EXPECT_FALSE(state.link.routesAdded);
        // Exactly one dial-up check is made, for the protocol the attempt ends up using.
        EXPECT_EQ(sim.ras.calls().filter(QStringLiteral("checkDialUp")),
                  QStringList{QString::fromLatin1(c.checked)});
        EXPECT_TRUE(sim.ras.calls().filter(QStringLiteral("putAllEntryProps")).isEmpty());
        sim.services.terminate(900);
    }
    // Once it can dial, the same L2TP connect prepares as before: the prompt, then the dial.
    sim.ras.setMissing(RasReason::Unknown, {});
    sim.registry.createKey(Hive::LocalMachine, kRasParametersKey);
    sim.dialogs.boxes.clear();
    form->l2tpRadio->setChecked(true);
    connectTo(QStringLiteral("T1"));
    EXPECT_EQ(boxes(), QStringList{kPrompt});
    EXPECT_EQ(prohibit(sim.registry), 1);
    EXPECT_EQ(sim.ras.lastWritten().strategy, VpnStrategy::L2tpOnly);
}

// createparameterkey creates the key only when the dial-up host reports itself installed. It never
// writes ProhibitIPSec itself.
TEST_F(L2tp_, TheParameterKeyExistsWhereTheL2tpDaemonIsInstalled) {
    for (bool installed : {false, true}) {
        Services::DialUpHost h = sim.services.dialUpHost();
        h.installed = installed;
        sim.services.setDialUpHost(h);
        l2tp->createparameterkey(sim.services);
        EXPECT_EQ(sim.registry.keyExists(Hive::LocalMachine, kRasParametersKey), installed);
        EXPECT_FALSE(
            sim.registry.valueExists(Hive::LocalMachine, kRasParametersKey, kProhibitIpSec));
    }
}

// RefusingStore refuses changes, so a separate repair and preparation are built over it. With no
// key, parametersavailable is false and the PPTP fallback box is shown.
TEST_F(L2tp_, AStoreThatRefusesChangesGivesTheSameMessagesAndRepair) {
    RefusingStore store;
    ServiceRepair refusedRepair(store, sim.services, sim.clock, {});
    L2tpPreparation refused(state.ui, store, sim.dialogs, *form, refusedRepair);
    Services::DialUpHost h = sim.services.dialUpHost();
    h.installed = true;
    sim.services.setDialUpHost(h);

    // No key can be made: the connect is told it goes as PPTP.
    refused.createparameterkey(sim.services);
    EXPECT_FALSE(store.keyExists(Hive::LocalMachine, kRasParametersKey));
    EXPECT_FALSE(refused.parametersavailable());
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("系统出错，不支持L2TP，将以PPTP模式连接")});

    // The key is there but the value cannot be set: the prompt and the repair run all the same.
    store.RegStore::createKey(Hive::LocalMachine, kRasParametersKey);
    sim.dialogs.boxes.clear();
    sim.services.addProcess(900, QStringLiteral("xl2tpd"), kHostCmd);
    // The prompt, status text and the end of process 900 still happen, though the value can never
    // be stored and reads back empty.
    refused.prepareparameter();
    EXPECT_EQ(boxes(), QStringList{kPrompt});
    EXPECT_EQ(status(), QStringLiteral("正在进行L2TP设置，请稍等10秒左右......"));
    EXPECT_TRUE(sim.services.calls().contains(QStringLiteral("terminate 900")));
    EXPECT_EQ(prohibit(store), std::nullopt);
}

// The forced repair first asks a Yes/No question under the "Zenrun 11.0" caption. No ends after
// that one box with no service call and no value. Yes runs the repair, creates the value and shows
// a second, informational box. The Traditional done text comes from a Simplified wording different
// from the Simplified case, with no blank lines.
TEST_F(L2tp_, ForcedRepairAsksFirstAndEndsWithItsOwnWording) {
    const QString p = QStringLiteral("\r\n\r\n");
    const struct {
        int lang;
        MsgAnswer answer;
        QString question, done;
    } cases[] = {
        {1, MsgAnswer::No, "确定要强制生效L2TP的设置吗？", {}},
        {1, MsgAnswer::Yes, "确定要强制生效L2TP的设置吗？", "强制生效OK!" + p + "尝试继续连接"},
        {2, MsgAnswer::Yes, "Will force L2TP settings ?",
         "Have finished setting!" + p + "Try to connect"},
        {3, MsgAnswer::Yes, totraditional("确定要强制生效L2TP的设置吗？"),
         totraditional("强制生效完成,尝试继续连接")},
    };
    for (const auto& c : cases) {
        state.ui.language = languageFromIndex(c.lang);
        sim.dialogs.boxes.clear();
        sim.services.clearCalls();
        sim.dialogs.queueAnswer(c.answer);
        l2tp->onForceL2tp();
        ASSERT_GE(sim.dialogs.boxes.size(), 1);
        EXPECT_EQ(sim.dialogs.boxes[0].text, c.question);
        EXPECT_EQ(sim.dialogs.boxes[0].icon, MsgIcon::Question);
        EXPECT_EQ(sim.dialogs.boxes[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(sim.dialogs.boxes[0].caption, QStringLiteral("Zenrun 11.0"));
        if (c.answer == MsgAnswer::No) {
            EXPECT_EQ(sim.dialogs.boxes.size(), 1);
            EXPECT_TRUE(sim.services.calls().isEmpty());
            // The No case runs first, so nothing has written the value yet.
            EXPECT_FALSE(prohibit(sim.registry));
            continue;
        }
        ASSERT_EQ(sim.dialogs.boxes.size(), 2);
        EXPECT_EQ(sim.dialogs.boxes[1].text, c.done);
        EXPECT_EQ(sim.dialogs.boxes[1].icon, MsgIcon::Information);
        EXPECT_EQ(prohibit(sim.registry), 1) << "the key is created when missing";
    }
}

TEST_F(L2tp_, ProtocolLabelFollowsTheButtons) {
    for (int lang : {1, 2, 3}) {
        state.ui.language = languageFromIndex(lang);
        // The L2TP button shows the L2TP mode text and the PPTP button the automatic one, in each
        // language through langtext.
        l2tp->onL2tpChosen();
        EXPECT_EQ(form->protocolLabel->text(),
                  langtext(languageFromIndex(lang), "Mode: L2TP", "连接方式:L2TP"));
        l2tp->onPptpChosen();
        EXPECT_EQ(form->protocolLabel->text(),
                  langtext(languageFromIndex(lang), "Mode: Auto", "连接方式:自动"));
    }
}

using Repair_ = VpnRig;

// Only processes named xl2tpd, in any letter case, have their command line read, so pppd process
// 12 is never read. Process 10 has another command line and 11 has none. Process 13 is the first
// match and is ended, while 14 keeps running. Each of the two services is then started twice. The
// waits give 1 + 1 + 10 = 12 s, and the 500 ms timer fires about 24 times within them.
TEST_F(Repair_, EndsOnlyTheFirstMatchingHostThenStartsTheDaemonsWithTheirWaits) {
    Services::DialUpHost h = sim.services.dialUpHost();
    h.services = {QStringLiteral("one"), QStringLiteral("two")};
    sim.services.setDialUpHost(h);
    sim.services.addProcess(10, QStringLiteral("xl2tpd"),
                            QStringLiteral("xl2tpd -c /etc/xl2tpd/xl2tpd.conf"));
    sim.services.addProcess(11, QStringLiteral("xl2tpd"), {});  // unreadable
    sim.services.addProcess(12, QStringLiteral("pppd"), kHostCmd);
    sim.services.addProcess(13, QStringLiteral("XL2TPD"), kHostCmd);
    sim.services.addProcess(14, QStringLiteral("xl2tpd"), kHostCmd);

    QStringList timeline;
    auto stamp = [&](const QString& what) {
        timeline << QStringLiteral("%1 %2").arg(sim.clock.elapsedMs()).arg(what);
    };
    auto t = sim.clock.createTimer(500);
    int ticks = 0;
    t->setHandler([&] { ++ticks; });
    t->setEnabled(true);
    repair->repairrasservice();
    stamp(QStringLiteral("done"));
    EXPECT_EQ(prohibit(sim.registry), 1);
    EXPECT_EQ(sim.services.calls(),
              (QStringList{"processes", "commandLine 10", "commandLine 11", "commandLine 13",
                           "terminate 13", "start one", "start one", "start two", "start two"}));
    EXPECT_TRUE(sim.services.running(14)) << "only the first match is ended";
    EXPECT_EQ(timeline, QStringList{"12000 done"}) << "1 s per daemon, then 10 s";
    EXPECT_GE(ticks, 23) << "timers ran during the waits";
}

// No process matches the host command line, so there is no termination, no start and no wait: the
// clock stays at 0, yet the value is still written.
TEST_F(Repair_, WithoutAHostOnlyTheValueIsWritten) {
    sim.services.addProcess(5, QStringLiteral("xl2tpd"),
                            QStringLiteral("xl2tpd -c /etc/xl2tpd/xl2tpd.conf"));
    repair->repairrasservice();
    EXPECT_EQ(prohibit(sim.registry), 1);
    EXPECT_EQ(sim.services.calls(), (QStringList{"processes", "commandLine 5"}));
    EXPECT_EQ(sim.clock.elapsedMs(), 0);
}

// The timer sets shuttingDown at 3000 ms. The wait must then end within 20 ms instead of running
// the full repair time.
TEST_F(Repair_, ClosingTheProgramEndsTheWaitAtOnce) {
    sim.services.addProcess(7, QStringLiteral("xl2tpd"), kHostCmd);
    auto closer = sim.clock.createTimer(3000);
    closer->setHandler([&] { shuttingDown = true; });
    closer->setEnabled(true);
    repair->repairrasservice();
    EXPECT_LE(sim.clock.elapsedMs(), 3020);
    EXPECT_GE(sim.clock.elapsedMs(), 3000);
}

TEST(WaitMs, WaitsTheTimeAcrossTheTickCounterWrap) {
    // A clock whose tick count wraps during the wait.
    struct WrapClock : SimClock {
        // The tick count starts 256 below the 32-bit limit, so it wraps to 0 after 256 ms of the
        // wait.
        std::uint32_t tickCount() const override {
            return static_cast<std::uint32_t>(0xFFFFFF00u +
                                              static_cast<std::uint32_t>(elapsedMs()));
        }
    } clock;
    // The predicate never asks to stop, so only the time ends the wait. The wait must last exactly
    // 1000 ms despite the wrap, and a 0 ms wait must return without advancing the clock.
    waitms(clock, 1000, [] { return false; });
    EXPECT_EQ(clock.elapsedMs(), 1000);
    waitms(clock, 0, [] { return false; });
    EXPECT_EQ(clock.elapsedMs(), 1000);
}

}  // namespace
}  // namespace zenrun::testing
