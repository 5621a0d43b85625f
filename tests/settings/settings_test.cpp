// The advanced settings dialog on the simulated platform.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include "core/appinfo.h"
#include "core/textutil.h"
#include "platform/sim/simplatform.h"
#include "refusingstore.h"
#include "settingstest.h"

using namespace zenrun;
using namespace zenrun::testing;

namespace {

// The key under the current-user hive where every option of the dialog is read and written.
const QString kKey = QStringLiteral("Software\\zididov");
// Every value name the dialog stores; nothingStored checks each of them, so a refused confirmation
// must leave all nine absent.
const char* const kNames[] = {"shortcutkeycheck", "shortcutname", "shortcutdelcheck",
                              "aclcheck",         "acltime",      "acldelcheck",
                              "redialcheck",      "redialtime",   "taskmincheck"};

// Each test gets a fresh simulated platform, client state and route list, so stored values and
// recorded boxes never carry over between tests.
struct SettingsFixture : ::testing::Test {
    SimPlatform sim;
    ClientState state;
    RouteList routerlist = RouteList(kRouterCount);
    // The DNS helper shares the fixture's state, simulated adapter DNS and dialer, so DNS writes
    // made by the dialog show up in sim.dns.
    Dns dns{state.ui, state.link, state.dns, sim.dns, &sim.ras, routerlist};

    // Routes are enabled so the rotation groups show, and a single adapter named eth0 is set up,
    // which is why every expected DNS write targets eth0.
    SettingsFixture() {
        state.account.routesEnabled = true;
        routerlist[0] = {QStringLiteral("203.0.113.9"), QStringLiteral("255.255.255.255"),
                         QStringLiteral("192.168.1.1")};
        sim.dns.setAdapters({{QStringLiteral("eth0"),
                              2,
                              QStringLiteral("192.168.1.1"),
                              {QStringLiteral("192.168.1.100")}}});
    }

    // Passing false opens the dialog hidden, as the start-up instance is; it still loads the
    // options and registers the hot key.
    Opened open(bool show = true) {
        return openSettings(state, sim.registry, sim.dialogs, &dns, sim.hotkeys, show);
    }
    void storeSwitch(const char* name, int on) {
        sim.registry.writeInteger(Hive::CurrentUser, kKey, QString::fromLatin1(name), on);
    }
    void storeText(const char* name, const QString& text) {
        sim.registry.writeString(Hive::CurrentUser, kKey, QString::fromLatin1(name), text);
    }
    std::optional<QString> text(const char* name) {
        return sim.registry.readString(Hive::CurrentUser, kKey, QString::fromLatin1(name));
    }
    std::optional<qint32> number(const char* name) {
        return sim.registry.readInteger(Hive::CurrentUser, kKey, QString::fromLatin1(name));
    }
    // True only when none of the names in kNames has a value under the key.
    bool nothingStored() {
        for (const char* n : kNames)
            if (sim.registry.valueExists(Hive::CurrentUser, kKey, QString::fromLatin1(n)))
                return false;
        return true;
    }
    // The texts of all message boxes shown so far, in order.
    QStringList boxTexts() const {
        QStringList out;
        for (const auto& b : sim.dialogs.boxes) out << b.text;
        return out;
    }
};

// With nothing stored, the switches read as off except minimising to the tray, F6 is the key, the
// intervals are 180 and 30, and the DNS is kept as it is.
TEST_F(SettingsFixture, AnEmptyStoreOpensWithTheDefaults) {
    Opened d = open();
    SettingsDialog& f = *d.form;
    for (QCheckBox* c : {f.autoChangeCheck, f.autoChangeCleanCheck, f.hotKeyCheck,
                         f.hotKeyCleanCheck, f.redialCheck})
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    EXPECT_TRUE(f.minimizeToTrayCheck->isChecked());
    EXPECT_EQ(f.hotKeyCombo->currentText(), QStringLiteral("F6"));
    EXPECT_EQ(f.autoChangeEdit->text(), QStringLiteral("180"));
    EXPECT_EQ(f.redialEdit->text(), QStringLiteral("30"));
    EXPECT_TRUE(f.dnsKeepRadio->isChecked());
    EXPECT_EQ(f.dnsEdit->text(), QStringLiteral("202.96.128.86,202.96.134.33"));
    EXPECT_TRUE(state.options.minimizeToTray);
    for (const bool* m : {&state.options.autoChangeEnabled, &state.options.autoChangeCleansBrowser,
                          &state.options.hotKeyEnabled, &state.options.hotKeyCleansBrowser,
                          &state.options.redialEnabled})
        EXPECT_FALSE(*m);
    // Mirrors of texts follow only switches that are on.
    EXPECT_FALSE(state.options.autoChangeInterval);
    EXPECT_FALSE(state.options.redialInterval);
    EXPECT_TRUE(state.options.hotKeyName.isEmpty());
    // No key is registered because the hot key switch is off.
    EXPECT_TRUE(sim.hotkeys.registered().isEmpty());
    // Nine names: F6 to F12, HOME and END, the same set hotkeyfor accepts below.
    EXPECT_EQ(f.hotKeyCombo->count(), 9);
}

TEST_F(SettingsFixture, StoredOptionsReachTheControlsTheSessionAndTheHotKey) {
    storeSwitch("shortcutkeycheck", 1);
    storeText("shortcutname", QStringLiteral("END"));
    storeSwitch("shortcutdelcheck", 7);  // any non-zero value is on
    storeSwitch("aclcheck", 1);
    storeText("acltime", QStringLiteral("240"));
    storeSwitch("acldelcheck", 1);
    storeSwitch("redialcheck", 1);  // its text is missing: the edit is emptied
    storeSwitch("taskmincheck", 0);
    Opened d = open(false);  // the hidden start-up instance
    EXPECT_TRUE(state.options.hotKeyEnabled);
    EXPECT_EQ(state.options.hotKeyName, QStringLiteral("END"));
    EXPECT_TRUE(state.options.hotKeyCleansBrowser);
    EXPECT_TRUE(state.options.autoChangeEnabled);
    EXPECT_EQ(state.options.autoChangeInterval, std::chrono::seconds(240));
    EXPECT_TRUE(state.options.autoChangeCleansBrowser);
    EXPECT_TRUE(state.options.redialEnabled);
    EXPECT_FALSE(state.options.redialInterval);
    EXPECT_EQ(d.form->redialEdit->text(), QString());
    EXPECT_FALSE(state.options.minimizeToTray);
    // END registers in slot 0 as 0x23, the same code AHotKeyNameIsMatchedExactly expects for END.
    EXPECT_EQ(sim.hotkeys.registered().value(0), 0x23u);
    EXPECT_FALSE(d.form->isVisible());
}

// A string stored where aclcheck expects a number makes that load step fail; the option keeps its
// earlier value, and the redial and tray steps after it still load.
TEST_F(SettingsFixture, AFailingLoadStepLeavesTheOthersRunning) {
    storeText("aclcheck", QStringLiteral("yes"));  // a text where a switch belongs
    storeSwitch("redialcheck", 1);
    storeText("redialtime", QStringLiteral("45"));
    state.options.autoChangeEnabled = true;
    open();
    EXPECT_TRUE(state.options.autoChangeEnabled);
    EXPECT_EQ(state.options.redialInterval, std::chrono::seconds(45));
    EXPECT_TRUE(state.options.minimizeToTray);
}

// One confirmation attempt: the two switches and edit texts as set on the form, and the English
// warning expected.
struct Case {
    bool acl;
    const char* autoChangeEdit;
    bool redial;
    const char* redialEdit;
    const char* message;  // English; null: accepted
};

// The 30-second check runs before the 15-second one, both run whatever the switches say, and text
// that is not a whole number fitting 32 bits counts as below the minimum, as abc, 45.5, 1e3 and
// 99999999999 show.
TEST_F(SettingsFixture, ConfirmationChecksTheIntervalsAndSavesOnlyWhenAllPass) {
    const char* below30 = "Interval Time cannot be less than 30 seconds";
    const char* below15 = "auto redial Interval Time cannot be less than 15 seconds";
    const Case cases[] = {
        {true, "29", false, "30", below30},
        {true, "30", false, "30", nullptr},
        {false, "180", true, "14", below15},
        {false, "180", true, "15", nullptr},
        {true, "180", true, "30", "Auto redial and Auto Change IP cannot simultaneously enabled"},
        {false, "", false, "30", "Interval can not be empty"},
        {false, "180", false, "", "auto redial Interval can not be empty"},
        {false, "10", false, "30", below30},  // checked although the switch is off
        {false, "180", false, "5", below15},
        {true, "abc", false, "30", below30},
        {true, "45.5", false, "30", below30},
        {true, "1e3", false, "30", below30},
        {true, "99999999999", false, "30", below30},
        {false, "180", true, "x15", below15},
    };
    state.ui.language = Language::English;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.autoChangeEdit) + " / " + c.redialEdit);
        // The store is reset for each case, so nothingStored reflects only this case's
        // confirmation.
        sim.registry = RegStore();
        sim.dialogs.boxes.clear();
        Opened d = open();
        d.form->autoChangeCheck->setChecked(c.acl);
        d.form->autoChangeEdit->setText(QString::fromLatin1(c.autoChangeEdit));
        d.form->redialCheck->setChecked(c.redial);
        d.form->redialEdit->setText(QString::fromLatin1(c.redialEdit));
        d.form->confirmButton->click();
        // A refusal shows exactly one warning under the application title, stores nothing and
        // leaves the dialog open.
        if (c.message) {
            ASSERT_EQ(sim.dialogs.boxes.size(), 1);
            EXPECT_EQ(sim.dialogs.boxes[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(sim.dialogs.boxes[0].caption, QString::fromUtf8(kAppTitle));
            EXPECT_EQ(sim.dialogs.boxes[0].icon, MsgIcon::Warning);
            EXPECT_TRUE(nothingStored());
            EXPECT_TRUE(d.form->isVisible());
        } else {
            EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
            // On acceptance the texts are stored as typed and each switch as 1 or 0.
            EXPECT_EQ(text("acltime"), QString::fromLatin1(c.autoChangeEdit));
            EXPECT_EQ(text("redialtime"), QString::fromLatin1(c.redialEdit));
            EXPECT_EQ(number("aclcheck"), c.acl ? 1 : 0);
            EXPECT_EQ(number("redialcheck"), c.redial ? 1 : 0);
            EXPECT_EQ(state.options.autoChangeEnabled, c.acl);
            EXPECT_FALSE(d.form->isVisible());
            EXPECT_EQ(d.form->result(), QDialog::Accepted);
        }
    }
}

// Even when the store refuses every write, confirming raises no box, still copies the choices into
// the session options and accepts the dialog.
TEST_F(SettingsFixture, AStoreThatRefusesChangesStillAppliesTheChoicesAndCloses) {
    RefusingStore store;
    Opened d = openSettings(state, store, sim.dialogs, &dns, sim.hotkeys);
    d.form->autoChangeCleanCheck->setChecked(true);
    d.form->minimizeToTrayCheck->setChecked(true);
    d.form->autoChangeEdit->setText(QStringLiteral("180"));
    d.form->redialEdit->setText(QStringLiteral("30"));
    d.form->confirmButton->click();
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    EXPECT_TRUE(state.options.autoChangeCleansBrowser);
    EXPECT_TRUE(state.options.minimizeToTray);
    EXPECT_FALSE(d.form->isVisible());
    EXPECT_EQ(d.form->result(), QDialog::Accepted);
}

TEST_F(SettingsFixture, MessagesFollowTheLanguage) {
    const std::pair<int, QString> rows[] = {
        {0, QStringLiteral("间隔时间不能小于30秒")},
        {2, QStringLiteral("Interval Time cannot be less than 30 seconds")},
        {3, totraditional(QStringLiteral("间隔时间不能小于30秒"))},
    };
    // Typing thirty fails the 30-second check, so each language's form of that one message
    // appears; index 0 gives Simplified.
    for (const auto& [lang, message] : rows) {
        state.ui.language = languageFromIndex(lang);
        sim.dialogs.boxes.clear();
        Opened d = open();
        d.form->autoChangeEdit->setText(QStringLiteral("thirty"));
        d.form->confirmButton->click();
        EXPECT_EQ(boxTexts(), QStringList{message});
    }
    state.ui.language = Language::Simplified;
    sim.dialogs.boxes.clear();
    Opened d = open();
    // A lone dash is no number, so the redial check fails with its 15-second message.
    d.form->redialEdit->setText(QStringLiteral("-"));
    d.form->confirmButton->click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("自动重拨间隔时间不能小于15秒")});
}

// With the switches off, confirmation stores the typed texts, but the session keeps its 90-second
// interval and no hot key name, and no key is registered.
TEST_F(SettingsFixture, SwitchedOffTextsAreStoredButTheirMirrorsKeepTheEarlierText) {
    state.options.autoChangeInterval = std::chrono::seconds(90);
    Opened d = open();
    d.form->autoChangeEdit->setText(QStringLiteral("300"));
    d.form->hotKeyCombo->setEditText(QStringLiteral("F9"));
    d.form->confirmButton->click();
    EXPECT_EQ(text("acltime"), QStringLiteral("300"));
    EXPECT_EQ(text("shortcutname"), QStringLiteral("F9"));
    EXPECT_EQ(number("shortcutkeycheck"), 0);
    // The tray switch, on by default, is stored as 1.
    EXPECT_EQ(number("taskmincheck"), 1);
    EXPECT_EQ(state.options.autoChangeInterval, std::chrono::seconds(90));
    EXPECT_TRUE(state.options.hotKeyName.isEmpty());
    EXPECT_TRUE(sim.hotkeys.registered().isEmpty());
}

// The DNS choice is written before the intervals are checked, so a refused interval still leaves
// the Google servers on eth0.
TEST_F(SettingsFixture, TheDnsChoiceIsCarriedOutEvenWhenTheIntervalsAreRefused) {
    state.ui.language = Language::Simplified;
    Opened d = open();
    d.form->dnsGoogleRadio->setChecked(true);
    d.form->autoChangeEdit->setText(QStringLiteral("29"));
    d.form->confirmButton->click();
    EXPECT_EQ(sim.dns.writes(),
              (QList<SimAdapterDns::Write>{{QStringLiteral("eth0"), {"8.8.8.8", "8.8.4.4"}}}));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("间隔时间不能小于30秒")});
    EXPECT_TRUE(nothingStored());
    EXPECT_TRUE(d.form->isVisible());
    // The choice does not survive the dialog.
    Opened again = open();
    // The radio choice is not stored, so a new dialog opens on keeping the DNS again.
    EXPECT_TRUE(again.form->dnsKeepRadio->isChecked());
}

// Empty text gives its own message; a host name, or a second line after a newline, makes the list
// invalid, and then nothing reaches the adapter or the store.
TEST_F(SettingsFixture, ACustomListMustBeGivenAndMustBeAddresses) {
    const std::pair<const char*, const char*> rows[] = {
        {"", "DNS IP can not be empty"},
        {"8.8.8.8,evil.example", "Invalid DNS IP address"},
        {"8.8.8.8\nnameserver 6.6.6.6", "Invalid DNS IP address"},
    };
    state.ui.language = Language::English;
    for (const auto& [typed, message] : rows) {
        sim.dialogs.boxes.clear();
        Opened d = open();
        d.form->dnsCustomRadio->setChecked(true);
        d.form->dnsEdit->setText(QString::fromLatin1(typed));
        d.form->confirmButton->click();
        EXPECT_EQ(boxTexts(), QStringList{QString::fromLatin1(message)}) << typed;
        EXPECT_TRUE(sim.dns.writes().isEmpty());
        EXPECT_TRUE(nothingStored());
    }
    state.ui.language = Language::Simplified;
    sim.dialogs.boxes.clear();
    Opened d = open();
    d.form->dnsCustomRadio->setChecked(true);
    // A trailing semicolon is rejected as well.
    d.form->dnsEdit->setText(QStringLiteral("1.2.3.4;"));
    d.form->confirmButton->click();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("DNS IP格式不正确")});

    sim.dialogs.boxes.clear();
    // Spaces after the comma are accepted and dropped, so the adapter receives two bare addresses.
    d.form->dnsEdit->setText(QStringLiteral("1.2.3.4, 5.6.7.8"));
    d.form->confirmButton->click();
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    EXPECT_EQ(sim.dns.writes(),
              (QList<SimAdapterDns::Write>{{QStringLiteral("eth0"), {"1.2.3.4", "5.6.7.8"}}}));
}

// Slot 0 holds only one key at a time: confirming F8 replaces F6, so pressing F6's code is no
// longer caught, and unchecking frees the slot.
TEST_F(SettingsFixture, AnotherHotKeyReplacesTheFirstAndUncheckingReleasesIt) {
    Opened first = open();
    first.form->hotKeyCheck->setChecked(true);
    first.form->confirmButton->click();
    // Checking the switch with the default F6 registers 0x75 in slot 0.
    EXPECT_EQ(sim.hotkeys.registered(), (QMap<int, std::uint32_t>{{0, 0x75}}));

    Opened second = open();  // its creation registers F6 again
    EXPECT_EQ(second.form->hotKeyCombo->currentText(), QStringLiteral("F6"));
    second.form->hotKeyCombo->setEditText(QStringLiteral("F8"));
    second.form->confirmButton->click();
    EXPECT_EQ(sim.hotkeys.registered(), (QMap<int, std::uint32_t>{{0, 0x77}}));
    // press reports whether a registered key caught the code.
    EXPECT_FALSE(sim.hotkeys.press(0x75));
    EXPECT_TRUE(sim.hotkeys.press(0x77));
    EXPECT_EQ(state.options.hotKeyName, QStringLiteral("F8"));

    Opened third = open();
    third.form->hotKeyCheck->setChecked(false);
    third.form->confirmButton->click();
    EXPECT_TRUE(sim.hotkeys.registered().isEmpty());
    EXPECT_FALSE(state.options.hotKeyEnabled);
}

// What became of the key shows under it: in force, or in red why not; a key the desktop
// refuses on confirmation is said in a box as well, and the choice is stored all the same.
TEST_F(SettingsFixture, WhatBecameOfTheKeyShowsUnderIt) {
    // A stored F9 is registered on opening, and the label says so in the normal colour.
    state.ui.language = Language::English;
    storeSwitch("shortcutkeycheck", 1);
    storeText("shortcutname", QStringLiteral("F9"));
    Opened d = open();
    EXPECT_EQ(d.form->hotKeyStateLabel->text(), QStringLiteral("Hot key in force: F9"));
    EXPECT_NE(d.form->hotKeyStateLabel->palette().color(QPalette::WindowText), QColor(Qt::red));

    const HotKeyNote refused{false, QStringLiteral("The desktop refused the hot key F11."),
                             QStringLiteral("桌面拒绝了热键 F11。")};
    // The simulated desktop now refuses F11's code, 0x7A, and hands back this note.
    sim.hotkeys.refuse(0x7A, refused);
    sim.dialogs.boxes.clear();
    d.form->hotKeyCombo->setEditText(QStringLiteral("F11"));
    d.form->confirmButton->click();
    ASSERT_EQ(sim.dialogs.boxes.size(), 1);
    EXPECT_EQ(sim.dialogs.boxes[0].text, refused.english);
    EXPECT_EQ(sim.dialogs.boxes[0].icon, MsgIcon::Warning);
    // The refused key is still stored, while nothing is registered.
    EXPECT_EQ(text("shortcutname"), QStringLiteral("F11"));
    EXPECT_TRUE(sim.hotkeys.registered().isEmpty());

    state.ui.language = Language::Traditional;
    Opened again = open();
    // A later dialog shows the refusal in red, with its Chinese text converted for Traditional.
    EXPECT_EQ(again.form->hotKeyStateLabel->text(), totraditional(refused.chinese));
    EXPECT_EQ(again.form->hotKeyStateLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    again.form->hotKeyCheck->setChecked(false);
    again.form->confirmButton->click();
    // Unchecking the switch clears the label.
    EXPECT_TRUE(again.form->hotKeyStateLabel->text().isEmpty());
}

TEST_F(SettingsFixture, AHotKeyNameIsMatchedExactly) {
    // Only these exact upper-case names map to a key; any case change, added space, other name or
    // empty text maps to none.
    for (const char* name : {"F6", "F7", "F8", "F9", "F10", "F11", "F12", "HOME", "END"})
        EXPECT_TRUE(hotkeyfor(QString::fromLatin1(name))) << name;
    for (const char* name : {"f6", "F5", "Home", " F6", "F6 ", "F13", ""})
        EXPECT_FALSE(hotkeyfor(QString::fromLatin1(name))) << name;

    storeSwitch("shortcutkeycheck", 1);
    storeText("shortcutname", QStringLiteral("F7"));
    Opened d = open();
    // F7 registers in slot 0 as 0x76.
    ASSERT_EQ(sim.hotkeys.registered().value(0), 0x76u);
    // The lower-case name is stored and mirrored as typed, but maps to no key, so F7 is released
    // and nothing is registered.
    d.form->hotKeyCombo->setEditText(QStringLiteral("f6"));
    d.form->confirmButton->click();
    EXPECT_EQ(text("shortcutname"), QStringLiteral("f6"));
    EXPECT_TRUE(state.options.hotKeyEnabled);
    EXPECT_EQ(state.options.hotKeyName, QStringLiteral("f6"));
    EXPECT_TRUE(sim.hotkeys.registered().isEmpty());
    // And so after a restart.
    open(false);
    EXPECT_TRUE(sim.hotkeys.registered().isEmpty());
}

// With the link up, every option control is disabled and only the DNS group and the two buttons
// stay enabled.
TEST_F(SettingsFixture, WhileConnectedOnlyTheDnsChoiceCanChange) {
    storeSwitch("aclcheck", 1);
    storeText("acltime", QStringLiteral("120"));
    state.link.connected = true;
    Opened d = open();
    SettingsDialog& f = *d.form;
    for (QWidget* w : std::initializer_list<QWidget*>{
             f.autoChangeGroup, f.autoChangeCheck, f.autoChangeCaption, f.autoChangeEdit,
             f.autoChangeUnit, f.autoChangeCleanCheck, f.hotKeyGroup, f.hotKeyCheck, f.hotKeyCombo,
             f.hotKeyCleanCheck, f.redialGroup, f.redialCheck, f.redialCaption, f.redialEdit,
             f.redialUnit, f.otherGroup, f.minimizeToTrayCheck})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{f.dnsGroup, f.dnsKeepRadio, f.dnsRestoreRadio,
                                                      f.dnsCustomRadio, f.dnsEdit, f.confirmButton,
                                                      f.cancelButton})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Disabled captions and units are drawn in the application's inactive mid colour.
    const QColor inactive = QApplication::palette().color(QPalette::Inactive, QPalette::Mid);
    for (QLabel* l : {f.autoChangeCaption, f.autoChangeUnit, f.redialCaption, f.redialUnit})
        EXPECT_EQ(l->palette().color(QPalette::Disabled, QPalette::WindowText), inactive);

    // Confirming stores the options as they were loaded.
    f.dnsOpenDnsRadio->setChecked(true);
    // Confirming writes the DNS choice once and stores the options as loaded, since the disabled
    // controls could not change them.
    f.confirmButton->click();
    EXPECT_EQ(sim.dns.writes().size(), 1);
    EXPECT_EQ(number("aclcheck"), 1);
    EXPECT_EQ(text("acltime"), QStringLiteral("120"));
    EXPECT_EQ(number("taskmincheck"), 1);
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

// True when any two visible groups or buttons share area; isHidden is used so the check also works
// before the dialog is shown.
bool overlapping(const SettingsDialog& f) {
    const QList<QWidget*> groups{f.autoChangeGroup, f.hotKeyGroup,   f.redialGroup, f.otherGroup,
                                 f.dnsGroup,        f.confirmButton, f.cancelButton};
    for (QWidget* a : groups)
        for (QWidget* b : groups)
            if (a != b && !a->isHidden() && !b->isHidden() &&
                a->geometry().intersects(b->geometry()))
                return true;
    return false;
}

TEST_F(SettingsFixture, WithoutRouteModesTheRotationGroupsHideAndTheRestMovesUp) {
    {
        Opened d = open();
        EXPECT_TRUE(d.form->autoChangeGroup->isVisible());
        EXPECT_TRUE(d.form->hotKeyGroup->isVisible());
        EXPECT_FALSE(overlapping(*d.form));
    }
    // Turning routes off hides the rotation and hot key groups; the stored 20-second interval is
    // below the minimum on purpose.
    state.account.routesEnabled = false;
    storeSwitch("aclcheck", 1);
    storeText("acltime", QStringLiteral("20"));
    Opened d = open(false);
    SettingsDialog& f = *d.form;
    // Both rectangles are taken before the dialog is shown, as references for where the remaining
    // groups move.
    const QRect one = f.autoChangeGroup->geometry(), three = f.redialGroup->geometry();
    f.show();
    EXPECT_FALSE(f.autoChangeGroup->isVisible());
    EXPECT_FALSE(f.hotKeyGroup->isVisible());
    // The other group takes redial's former row, redial takes the rotation group's column, and the
    // DNS group takes its row.
    EXPECT_EQ(f.otherGroup->y(), three.y());
    EXPECT_EQ(f.redialGroup->x(), one.x());
    EXPECT_EQ(f.dnsGroup->y(), one.y());
    EXPECT_FALSE(overlapping(f));
    // Hidden options still load and are still checked.
    EXPECT_EQ(state.options.autoChangeInterval, std::chrono::seconds(20));
    state.ui.language = Language::English;
    f.confirmButton->click();
    EXPECT_EQ(boxTexts(),
              QStringList{QStringLiteral("Interval Time cannot be less than 30 seconds")});
}

TEST_F(SettingsFixture, CaptionsFollowTheLanguage) {
    struct Row {
        int lang;
        QString title, interval, redial, clean;
    };
    // Simplified captions end in a full-width colon, while the Traditional rows convert the same
    // words with a plain colon.
    const Row rows[] = {
        {0, QStringLiteral("高级设置"), QStringLiteral("时间间隔为："),
         QStringLiteral("重拨间隔时间："), QStringLiteral("换IP时自动清理IE缓存和Cookies")},
        {2, QStringLiteral("Advanced settings"), QStringLiteral("Interval:"),
         QStringLiteral("redial interval:"),
         QStringLiteral("Auto clean  IE cache and Cookies when change ip")},
        {3, totraditional(QStringLiteral("高级设置")), totraditional(QStringLiteral("时间间隔为:")),
         totraditional(QStringLiteral("重拨间隔时间:")),
         totraditional(QStringLiteral("换IP时自动清理IE缓存和Cookies"))},
    };
    for (const Row& r : rows) {
        state.ui.language = languageFromIndex(r.lang);
        Opened d = open();
        EXPECT_EQ(d.form->windowTitle(), r.title);
        EXPECT_EQ(d.form->autoChangeCaption->text(), r.interval);
        EXPECT_EQ(d.form->redialCaption->text(), r.redial);
        EXPECT_EQ(d.form->autoChangeCleanCheck->text(), r.clean);
        EXPECT_EQ(d.form->hotKeyCleanCheck->text(), r.clean);
    }
    // Pins one conversion, so the Traditional rows above compare against real Traditional text.
    EXPECT_EQ(totraditional(QStringLiteral("高级设置")), QStringLiteral("高級設置"));
    Opened d = open();
    EXPECT_EQ(d.form->dnsSecureRadio->text(),
              totraditional(QStringLiteral("设置为安全DNS(114.114.114.119,114.114.115.119)")));
    // The hints are not translated.
    EXPECT_EQ(d.form->dnsEdit->toolTip(),
              QStringLiteral("输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开"));
}

// Cancelling rejects the dialog: the typed 99 is not stored, the loaded 60 seconds remains in the
// session, and the DNS choice is not carried out.
TEST_F(SettingsFixture, CancelClosesWithoutSavingWhatWasLoadedStays) {
    storeSwitch("redialcheck", 1);
    storeText("redialtime", QStringLiteral("60"));
    Opened d = open();
    d.form->redialEdit->setText(QStringLiteral("99"));
    d.form->dnsGoogleRadio->setChecked(true);
    d.form->cancelButton->click();
    EXPECT_EQ(d.form->result(), QDialog::Rejected);
    EXPECT_FALSE(d.form->isVisible());
    EXPECT_EQ(text("redialtime"), QStringLiteral("60"));
    EXPECT_EQ(state.options.redialInterval, std::chrono::seconds(60));
    EXPECT_TRUE(sim.dns.writes().isEmpty());
}

}  // namespace

namespace {

// Pictures for scripts/screenshot --settings: the dialog in each language, as it opens.
TEST_F(SettingsFixture, ScreenshotOfTheDialogInEachLanguage) {
    // Files go under the build directory, which the build passes in as ZENRUN_BUILD_DIR, and
    // mkpath creates it when missing.
    const QString dir = QStringLiteral(ZENRUN_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    const std::pair<int, const char*> langs[] = {
        {0, "simplified"}, {2, "english"}, {3, "traditional"}};
    for (const auto& [lang, name] : langs) {
        state.ui.language = languageFromIndex(lang);
        Opened d = open();
        // Pending events are handled before grabbing, so the picture shows the dialog as it has
        // been laid out.
        QApplication::processEvents();
        EXPECT_TRUE(
            d.form->grab().save(dir + QStringLiteral("/settings-%1.png").arg(QLatin1String(name))));
    }
    // The last picture shows the compact layout with routes off, together with the disabled
    // options of a connected link.
    state.ui.language = Language::Simplified;
    state.account.routesEnabled = false;
    state.link.connected = true;
    Opened d = open();
    QApplication::processEvents();
    EXPECT_TRUE(d.form->grab().save(dir + QStringLiteral("/settings-noroutes-connected.png")));
}

}  // namespace
