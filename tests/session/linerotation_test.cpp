// Line rotation: its timings, the walk through the list in view order, the browser clean-up
// in the desktop user's home, and the lock after a one-click change.
#include "session/linerotation.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <optional>

#include "core/textutil.h"
#include "sessionrig.h"

namespace zenrun {
namespace {

using testing::SessionRig;
using testing::textcolour;

// These are the texts the rig's default language shows: the status while the next line is being
// prepared, the status while cleaning, and the text of the refusal box.
const QString kReady = QStringLiteral("正在准备连接下一条线路");
const QString kCleaning = QStringLiteral("正在清理缓存和cookies");
const QString kRefusal = QStringLiteral("你更换IP太频繁了，别累坏了，请稍等一下即可");

// Builds one line record with a name and a delay text. The default "NA" is what the sort test
// places after every numbered delay.
LineNode line(const QString& name, const QString& delay = QStringLiteral("NA")) {
    auto n = std::make_shared<ps>();
    n->name = name;
    n->delay = delay;
    return n;
}

struct RotationFixture : ::testing::Test {
    SessionRig rig;
    // LineRotation works on the rig's state, the simulated platform, the form, the view and the
    // link actions. Each test steers it through those objects and reads the results back from
    // them.
    LineRotation rotation{rig.state.ui, rig.state.lines, rig.state.options, rig.sim.platform,
                          rig.form,     *rig.view,       rig.actions};
    QTemporaryDir home;
    QString cookies;
    QString cached;

    void SetUp() override {
        MainWindow& f = rig.form;
        // The timers run only these handlers, so advancing the simulated clock is what drives a
        // rotation tick or a change-line tick.
        f.lineRotationTimer->setHandler([this] { rotation.onLineRotationTick(); });
        f.changeLineTimer->setHandler([this] { rotation.onChangeLineTick(); });
        // The link operations note what the window shows when they run.
        rig.actions.disconnect2 = [this] {
            rig.note(QStringLiteral("disconnect2 [%1]").arg(rig.form.statusLabel->text()));
        };
        rig.actions.reconnect2 = [this] {
            rig.note(QStringLiteral("reconnect2 %1 [%2]")
                         .arg(rig.form.lineCombo->currentText(), rig.form.statusLabel->text()));
        };
        // A desktop user with a Firefox profile: its cookies and one cache file.
        ASSERT_TRUE(home.isValid());
        // Pointing the shell's home at a temporary folder means the browser clean-up works on
        // files this fixture made. The two paths stand for a profile's cookie database and one
        // cache entry.
        rig.sim.shell.home = home.path();
        cookies = home.path() + "/.mozilla/firefox/ab12.default/cookies.sqlite";
        cached = home.path() + "/.cache/mozilla/firefox/ab12.default/cache2/entries/0A1B";
        browse();
    }
    // The browser writes its cookies and cache.
    void browse() {
        // mkpath makes the missing folders. Opening for writing creates each file empty, and
        // existence is all that clean() checks.
        for (const QString& file : {cookies, cached}) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }

    // Rows of the view and the items of the line selector.
    std::vector<LineNode> setLines(const QStringList& names) {
        std::vector<LineNode> rows;
        for (const QString& n : names) rows.push_back(line(n));
        // The view and the selector get the same names in the same order.
        // NextLineFollowsTheViewAndWrapsToTheFirst sets them apart to test how the selector is
        // matched.
        rig.view->setLines(rows);
        rig.form.lineCombo->clear();
        rig.form.lineCombo->addItems(names);
        return rows;
    }
    qint64 now() const { return rig.sim.clock.elapsedMs(); }
    QString at(const char* what, qint64 ms) const {
        return QStringLiteral("%1 @%2").arg(QString::fromUtf8(what)).arg(ms);
    }
    // Clean means both the cookie file and the cache entry are gone.
    bool clean() const { return !QFile::exists(cookies) && !QFile::exists(cached); }
};

TEST_F(RotationFixture, AutomaticChangeWaitsOneSecondThenOneThenTwo) {
    // The same tick runs twice, once with browser cleaning and once without. Each pass starts from
    // an empty trace and freshly written browser files.
    for (const bool cleaning : {true, false}) {
        SCOPED_TRACE(cleaning ? "cleaning" : "no cleaning");
        rig.trace.clear();
        browse();
        const auto rows = setLines({"上海01", "上海02", "杭州11"});
        rig.state.lines.next = rows[0];  // connect set it to the line it dialled
        rig.state.options.autoChangeEnabled = true;
        rig.state.options.autoChangeCleansBrowser = cleaning;
        rig.form.lineRotationTimer->setInterval(40000);
        rig.form.lineRotationTimer->setEnabled(true);
        // tick is when the 40000 ms timer first fires, and it is the base for the expected
        // timestamps.
        const qint64 tick = now() + 40000;
        std::optional<bool> cleanAt2000, cleanAt2001;
        rig.at(40000 + 2000, [&] { cleanAt2000 = clean(); });
        rig.at(40000 + 2001, [&] { cleanAt2001 = clean(); });
        rig.sim.clock.advance(40000 + 4000);

        // With cleaning, the change waits 1000 ms before the disconnect and 1000 ms more before
        // cleaning (the files go between +2000 and +2001). It then waits 2000 ms before the
        // reconnect, which lands at tick + 4000. Without cleaning the middle second is left out,
        // so the reconnect comes at tick + 3000.
        if (cleaning) {
            EXPECT_EQ(rig.trace,
                      QStringList({at("disconnect2 [正在准备连接下一条线路]", tick + 1000),
                                   at("reconnect2 上海02 [正在清理缓存和cookies]", tick + 4000)}));
            EXPECT_EQ(cleanAt2000, false);
            EXPECT_EQ(cleanAt2001, true);
        } else {
            EXPECT_EQ(rig.trace,
                      QStringList({at("disconnect2 [正在准备连接下一条线路]", tick + 1000),
                                   at("reconnect2 上海02 [正在准备连接下一条线路]", tick + 3000)}));
            EXPECT_TRUE(QFile::exists(cookies) && QFile::exists(cached));
        }
        // Both the next and the connected line move to the second row, the view focuses it, and
        // the status label turns red.
        EXPECT_EQ(rig.state.lines.next, rows[1]);
        EXPECT_EQ(rig.state.lines.connected, rows[1]);
        EXPECT_EQ(rig.view->focusedNode(), rows[1]);
        EXPECT_EQ(textcolour(rig.form.statusLabel), QColor(Qt::red));
        EXPECT_TRUE(rig.form.lineRotationTimer->enabled());  // it keeps rotating
        // Switched off so the next pass enables it again and counts its first tick 40000 ms from
        // then.
        rig.form.lineRotationTimer->setEnabled(false);
    }
    // The cache folder stays for the browser; only what was in it went.
    EXPECT_TRUE(QFileInfo(home.path() + "/.cache/mozilla/firefox/ab12.default/cache2").isDir());
}

TEST_F(RotationFixture, NextLineFollowsTheViewAndWrapsToTheFirst) {
    struct Case {
        const char* name;
        QStringList rows;
        QStringList selector;
        QString from;  // "" no line yet; "*X" a record no longer listed, named X
        QString next;  // "" none
        int selected;  // index in the selector
    };
    // Each row gives the view rows, the selector items, the starting line, the expected next name
    // and the expected selector index. With "*B", a record not in the rows but named B, the next
    // line is C, the row after B.
    const Case cases[] = {
        {"middle", {"A", "B", "C"}, {"A", "B", "C"}, "A", "B", 1},
        {"last wraps to the first", {"A", "B", "C"}, {"A", "B", "C"}, "C", "A", 0},
        {"no line yet", {"A", "B", "C"}, {"A", "B", "C"}, "", "A", 0},
        {"one line reconnects itself", {"A"}, {"A"}, "A", "A", 0},
        {"list refilled: the line by name", {"A", "B", "C"}, {"A", "B", "C"}, "*B", "C", 2},
        {"line gone from the list", {"A", "B", "C"}, {"A", "B", "C"}, "*Z", "A", 0},
        {"selector ignores case", {"us-la", "jp-1"}, {"JP-1", "US-LA"}, "jp-1", "us-la", 1},
        {"name not in the selector", {"A", "B"}, {"A"}, "A", "B", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.trace.clear();
        std::vector<LineNode> rows;
        for (const QString& n : c.rows) rows.push_back(line(n));
        rig.view->setLines(rows);
        rig.form.lineCombo->clear();
        rig.form.lineCombo->addItems(c.selector);
        LineNode from;
        for (const LineNode& n : rows)
            if (n->name == c.from) from = n;
        // Otherwise from is the row itself. A "*" name builds a separate record with that name,
        // which matches no row.
        if (c.from.startsWith('*')) from = line(c.from.mid(1));
        rig.state.lines.next = from;

        const qint64 start = now();
        // changetonextline leaves one trace entry, 2000 ms after the call, and also updates the
        // connected line, the focus and the selector.
        rotation.changetonextline();
        ASSERT_TRUE(rig.state.lines.next);
        EXPECT_EQ(rig.state.lines.next->name, c.next);
        EXPECT_EQ(rig.state.lines.connected, rig.state.lines.next);
        EXPECT_EQ(rig.view->focusedNode(), rig.state.lines.next);
        // The selector match ignores case, so "us-la" selects "US-LA" at index 1. A name missing
        // from the selector leaves the index at -1.
        EXPECT_EQ(rig.form.lineCombo->currentIndex(), c.selected);
        ASSERT_EQ(rig.trace.size(), 1);
        EXPECT_TRUE(rig.trace[0].endsWith(QStringLiteral("@%1").arg(start + 2000)))
            << rig.trace[0].toStdString();
    }

    // An empty list: nothing to dial.
    rig.trace.clear();
    // With no rows the next line becomes empty and no link action runs.
    rig.view->setLines({});
    rig.state.lines.next = line("A");
    rotation.changetonextline();
    EXPECT_FALSE(rig.state.lines.next);
    EXPECT_TRUE(rig.trace.isEmpty());
}

TEST_F(RotationFixture, AfterASortByDelayRotationGoesFromFasterToSlower) {
    std::vector<LineNode> rows = {line("slow", "300"), line("fast", "20"), line("dead", "NA"),
                                  line("mid", "150")};
    rig.view->setLines(rows);
    // Sorting column 1 in ascending order puts NA last. Starting from no line, the walk goes fast,
    // mid, slow, dead, then wraps back to fast.
    rig.view->setSort(1, Qt::AscendingOrder);
    rig.view->sort();
    QStringList order;
    rig.state.lines.next = {};
    for (int i = 0; i < 5; ++i) {
        rotation.changetonextline();
        order << rig.state.lines.next->name;
    }
    EXPECT_EQ(order, QStringList({"fast", "mid", "slow", "dead", "fast"}));
}

TEST_F(RotationFixture, AutomaticChangeSwitchedOffKeepsTickingIdly) {
    setLines({"A", "B"});
    rig.state.lines.next = rig.view->lines().front();
    rig.state.options.autoChangeEnabled = false;
    rig.state.options.autoChangeCleansBrowser = true;
    rig.form.statusLabel->setText(QStringLiteral("连接成功"));
    rig.form.lineRotationTimer->setInterval(40000);
    rig.form.lineRotationTimer->setEnabled(true);
    // Five ticks with automatic change off leave the status, the browser files and the link as
    // they were, while the timer stays enabled.
    rig.sim.clock.advance(5 * 40000);
    EXPECT_TRUE(rig.trace.isEmpty());
    EXPECT_EQ(rig.form.statusLabel->text(), QStringLiteral("连接成功"));
    EXPECT_FALSE(clean());
    EXPECT_TRUE(rig.form.lineRotationTimer->enabled());

    rig.state.options.autoChangeEnabled = true;  // switched on again: the next tick rotates
    // The next tick at +40000 and its waits of 1000, 1000 and 2000 ms fit exactly into the 44000
    // ms advance, which gives one disconnect and one reconnect.
    rig.sim.clock.advance(40000 + 4000);
    EXPECT_EQ(rig.trace.size(), 2);
}

TEST_F(RotationFixture, OneClickChangeStartsFromTheFocusedLineThenLocksFor27Seconds) {
    const auto rows = setLines({"A", "B", "C"});
    rig.state.options.hotKeyEnabled = true;
    rig.state.options.hotKeyCleansBrowser = false;
    rig.state.lines.next = rows[0];  // stale: the user has since clicked B
    rig.view->setFocusedNode(rows[1]);
    std::optional<QString> changeAtDisconnect;
    rig.actions.disconnect2 = [&] {
        // Records the next and connected names at the disconnect. Both are B, so the change starts
        // from the focused line rather than the stale next line, and then moves on to C.
        changeAtDisconnect = rig.state.lines.next->name + rig.state.lines.connected->name;
        rig.note(QStringLiteral("disconnect2 [%1]").arg(rig.form.statusLabel->text()));
    };

    const qint64 press = now();
    // onChangeLine returns only after the whole change: 2000 ms to the disconnect and 2000 more to
    // the reconnect. It leaves changeLineTimer enabled as the lock.
    rotation.onChangeLine();
    const qint64 lock = press + 4000;
    EXPECT_EQ(rig.trace, QStringList({at("disconnect2 [正在准备连接下一条线路]", press + 2000),
                                      at("reconnect2 C [正在准备连接下一条线路]", lock)}));
    EXPECT_EQ(changeAtDisconnect, QStringLiteral("BB"));
    EXPECT_EQ(rig.state.lines.next, rows[2]);
    EXPECT_EQ(now(), lock);
    EXPECT_TRUE(rig.form.changeLineTimer->enabled());
    EXPECT_FALSE(clean());  // cleaning is off for the hot key

    // Presses during the lock get the box and nothing else; the lock is not extended.
    rig.trace.clear();
    // Presses up to 27000 ms into the lock get the refusal box. The press at 27001 goes through
    // and changes from C, wrapping to A. The refused presses therefore did not extend the lock.
    for (int after : {1, 15000, 26000, 27000}) rig.at(after, [&] { rotation.onChangeLine(); });
    rig.at(27001, [&] { rotation.onChangeLine(); });
    rig.sim.clock.advance(27001);
    ASSERT_EQ(rig.sim.dialogs.boxes.size(), 4);
    for (const SimDialogs::Box& box : rig.sim.dialogs.boxes) {
        EXPECT_EQ(box.caption, QStringLiteral("Zenrun 11.0"));
        EXPECT_EQ(box.text, kRefusal);
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
    }
    EXPECT_EQ(rig.trace,
              QStringList({at("disconnect2 [正在准备连接下一条线路]", lock + 27001 + 2000),
                           at("reconnect2 A [正在准备连接下一条线路]", lock + 27001 + 4000)}));
}

TEST_F(RotationFixture, PressesWhileAOneClickChangeRunsAreIgnored) {
    setLines({"A", "B", "C"});
    rig.state.options.hotKeyEnabled = true;
    rig.view->setFocusedNode(rig.view->lines().front());
    // A held key: the press repeats during the change's waits.
    for (int after : {500, 1000, 2500, 3999}) rig.at(after, [&] { rotation.onChangeLine(); });
    const qint64 press = now();
    rotation.onChangeLine();
    EXPECT_EQ(rig.trace, QStringList({at("disconnect2 [正在准备连接下一条线路]", press + 2000),
                                      at("reconnect2 B [正在准备连接下一条线路]", press + 4000)}));
    EXPECT_TRUE(rig.sim.dialogs.boxes.isEmpty());
}

TEST_F(RotationFixture, OneClickCleansFirstThenDisconnects) {
    const auto rows = setLines({"A", "B"});
    rig.state.options.hotKeyEnabled = true;
    rig.state.options.hotKeyCleansBrowser = true;
    rig.view->setFocusedNode(rows[1]);
    std::optional<bool> cleanAtDisconnect;
    // Checks the files at the disconnect. With hot-key cleaning on they are already gone, so the
    // disconnect moves to +3000, and the reconnect from B wraps to A 2000 ms later.
    rig.actions.disconnect2 = [&] {
        cleanAtDisconnect = clean();
        rig.note(QStringLiteral("disconnect2 [%1]").arg(rig.form.statusLabel->text()));
    };
    const qint64 press = now();
    rotation.onChangeLine();
    EXPECT_EQ(rig.trace, QStringList({at("disconnect2 [正在清理缓存和cookies]", press + 3000),
                                      at("reconnect2 A [正在清理缓存和cookies]", press + 5000)}));
    EXPECT_EQ(cleanAtDisconnect, true);
    EXPECT_TRUE(rig.form.changeLineTimer->enabled());
}

TEST_F(RotationFixture, HotKeyOptionOffStillStartsTheLock) {
    setLines({"A", "B"});
    rig.state.options.hotKeyEnabled = false;
    rig.form.statusLabel->setText(QStringLiteral("未连接"));
    const qint64 press = now();
    // With the hot key off, the press leaves the clock, the trace and the status text as they
    // were, yet it enables the lock, so the second press gets the refusal box.
    rotation.onChangeLine();
    EXPECT_EQ(now(), press);
    EXPECT_TRUE(rig.trace.isEmpty());
    EXPECT_EQ(rig.form.statusLabel->text(), QStringLiteral("未连接"));
    EXPECT_TRUE(rig.form.changeLineTimer->enabled());
    rotation.onChangeLine();
    EXPECT_EQ(rig.sim.dialogs.boxes.size(), 1);
}

TEST_F(RotationFixture, TextsInTheThreeLanguages) {
    struct Case {
        int lang;
        QString ready, cleaning, refusal;
    };
    // Language indexes 2, 1 and 3 give English texts, the constants above, and those constants
    // converted by totraditional.
    const Case cases[] = {
        {2, "ready to connect next line...", "cleaning IE cache and cookies",
         "You replace the IP too much, do not tired, please wait a moment"},
        {1, kReady, kCleaning, kRefusal},
        {3, totraditional(kReady), totraditional(kCleaning), totraditional(kRefusal)},
    };
    setLines({"A", "B"});
    rig.state.options.autoChangeEnabled = true;
    rig.state.options.autoChangeCleansBrowser = true;
    for (const Case& c : cases) {
        rig.state.ui.language = languageFromIndex(c.lang);
        rig.trace.clear();
        rig.sim.dialogs.boxes.clear();
        // Calling the tick directly runs the full cleaning change. The first trace entry carries
        // the ready text and the second carries the cleaning text.
        rotation.onLineRotationTick();
        ASSERT_EQ(rig.trace.size(), 2);
        EXPECT_TRUE(rig.trace[0].contains("[" + c.ready + "]")) << rig.trace[0].toStdString();
        EXPECT_TRUE(rig.trace[1].contains("[" + c.cleaning + "]")) << rig.trace[1].toStdString();
        // Enabling changeLineTimer by hand puts the form in its lock, so onChangeLine shows only
        // the refusal box. The lock is then lifted for the next language.
        rig.form.changeLineTimer->setEnabled(true);
        rotation.onChangeLine();
        ASSERT_EQ(rig.sim.dialogs.boxes.size(), 1);
        EXPECT_EQ(rig.sim.dialogs.boxes[0].text, c.refusal);
        rig.form.changeLineTimer->setEnabled(false);
    }
}

}  // namespace
}  // namespace zenrun
