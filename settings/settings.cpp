/*
 * Connects the advanced-settings dialog to the stored options, the options in force and the
 * change-line hot key. onCreated runs four load steps that read registry values into the controls
 * and then copy the controls into Options, so a switch that is off leaves its text field as the
 * dialog holds it. onShown fills every caption in the current language and, under a live link,
 * disables all but the DNS group. onConfirmClicked applies the DNS choice, validates both
 * intervals, then runs three save steps that write the registry and update Options; registry
 * errors are logged per step and never stop the dialog closing.
 */
#include "settings/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <utility>

#include "core/appinfo.h"
#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/account.h"
#include "core/state/interface.h"
#include "core/state/linkstate.h"
#include "core/state/options.h"
#include "netcfg/dns.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "settings/optionstore.h"
#include "settings/settingsdialog.h"

namespace zenrun {

namespace {
// All values sit under this one key in the current-user hive; every read and write below goes
// through it.
const QString kKey = QString::fromLatin1(kSettingsKey);
constexpr Hive kHive = Hive::CurrentUser;

// A whole number at least `limit`; anything else (empty aside) counts as below it.
bool atleast(const QString& text, int limit) {
    // toInt fails on empty or non-numeric text, so with limit 30 "29", "" and "abc" all return
    // false while "30" returns true.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok && value >= limit;
}
}  // namespace

// Exact and case-sensitive: "F6" finds its code, "f6" or " F6" find none. The code found is passed
// unchanged to hotkey_.set.
std::optional<std::uint32_t> hotkeyfor(const QString& name) {
    static const std::array<std::pair<const char*, std::uint32_t>, 9> keys{{
        {"F6", 0x75},
        {"F7", 0x76},
        {"F8", 0x77},
        {"F9", 0x78},
        {"F10", 0x79},
        {"F11", 0x7A},
        {"F12", 0x7B},
        {"HOME", 0x24},
        {"END", 0x23},
    }};
    for (const auto& [n, key] : keys)
        if (name == QLatin1String(n)) return key;
    return std::nullopt;
}

Settings::Settings(const Account& account, const InterfaceState& ui, const LinkState& link,
                   Options& options, Registry& registry, Dialogs& dialogs, SettingsDialog& form,
                   Dns* dns, HotKey hotkey)
    : account_(account),
      ui_(ui),
      link_(link),
      options_(options),
      registry_(registry),
      dialogs_(dialogs),
      form_(form),
      dns_(dns),
      hotkey_(std::move(hotkey)) {
    // Hooked through the form's callback, so onShown runs on every show, after the dialog has been
    // centred and shown.
    form_.onShow = [this] { onShown(); };
    // form_ is the context object, so these connections end when the dialog is destroyed.
    QObject::connect(form_.confirmButton, &QPushButton::clicked, &form_,
                     [this] { onConfirmClicked(); });
    QObject::connect(form_.cancelButton, &QPushButton::clicked, &form_,
                     [this] { onCancelClicked(); });
}

// --- Registry access: a missing switch is off, a missing text is empty; a value of the
// wrong kind raises and ends the step that read it.
bool Settings::readswitch(const char* name) const {
    return switchFromStored(registry_.readInteger(kHive, kKey, QString::fromLatin1(name)));
}
QString Settings::readtext(const char* name) const {
    return registry_.readString(kHive, kKey, QString::fromLatin1(name)).value_or(QString());
}
void Settings::writeswitch(const char* name, bool on) {
    registry_.writeInteger(kHive, kKey, QString::fromLatin1(name), storedSwitch(on));
}
void Settings::writetext(const char* name, const QString& text) {
    registry_.writeString(kHive, kKey, QString::fromLatin1(name), text);
}

// --- Loading: four steps; a failure ends only its own step.
void Settings::onCreated() {
    // Order is hot key, line change, redial, tray; each runs in its own try, so a RegistryError in
    // one is logged and the next still runs. Other exceptions are not caught here.
    for (void (Settings::*step)() : {&Settings::loadhotkey, &Settings::loadautochange,
                                     &Settings::loadredial, &Settings::loadtaskmin}) {
        try {
            (this->*step)();
        } catch (const RegistryError& e) {
            qCDebug(lcSettings) << "stored options unreadable:" << e.what();
        }
    }
}

void Settings::loadhotkey() {
    // Each step creates the key itself, as it may run after an earlier step threw.
    registry_.createKey(kHive, kKey);
    form_.hotKeyCleanCheck->setChecked(readswitch("shortcutdelcheck"));
    const bool on = readswitch("shortcutkeycheck");
    form_.hotKeyCheck->setChecked(on);
    // The name is restored only with the switch on; otherwise the combo keeps the text it has, F6
    // when the dialog is new.
    if (on) form_.hotKeyCombo->setEditText(readtext("shortcutname"));
    // The checkbox just set decides; a name outside hotkeyfor's table registers nothing and
    // releases the key, as applyhotkey does.
    if (form_.hotKeyCheck->isChecked()) {
        options_.hotKeyEnabled = true;
        options_.hotKeyName = form_.hotKeyCombo->currentText();
        applyhotkey(options_.hotKeyName);
    } else {
        options_.hotKeyEnabled = false;
        // With the switch off, any key registered earlier is released; the note label is not
        // refreshed on this path.
        if (hotkey_.release) hotkey_.release();
    }
    options_.hotKeyCleansBrowser = form_.hotKeyCleanCheck->isChecked();
}

void Settings::loadautochange() {
    registry_.createKey(kHive, kKey);
    form_.autoChangeCleanCheck->setChecked(readswitch("acldelcheck"));
    const bool on = readswitch("aclcheck");
    form_.autoChangeCheck->setChecked(on);
    // Text only with the switch on; off leaves the edit as it is, 180 when the dialog is new.
    if (on) form_.autoChangeEdit->setText(readtext("acltime"));
    options_.autoChangeEnabled = form_.autoChangeCheck->isChecked();
    if (form_.autoChangeCheck->isChecked())
        options_.autoChangeInterval = intervalFromText(form_.autoChangeEdit->text());
    options_.autoChangeCleansBrowser = form_.autoChangeCleanCheck->isChecked();
}

void Settings::loadredial() {
    registry_.createKey(kHive, kKey);
    const bool on = readswitch("redialcheck");
    form_.redialCheck->setChecked(on);
    if (on) form_.redialEdit->setText(readtext("redialtime"));
    options_.redialEnabled = form_.redialCheck->isChecked();
    // As with line change: off leaves redialInterval untouched, and unparsable text sets it to
    // none. A new dialog's edit holds 30.
    if (form_.redialCheck->isChecked())
        options_.redialInterval = intervalFromText(form_.redialEdit->text());
}

void Settings::loadtaskmin() {
    registry_.createKey(kHive, kKey);
    // Unlike the other switches, a missing tray value means on, so with nothing stored the box
    // starts checked.
    if (registry_.valueExists(kHive, kKey, QStringLiteral("taskmincheck")))
        form_.minimizeToTrayCheck->setChecked(readswitch("taskmincheck"));
    else
        form_.minimizeToTrayCheck->setChecked(true);
    options_.minimizeToTray = form_.minimizeToTrayCheck->isChecked();
}

// A name that matches no key leaves no key registered, rather than the one chosen before.
bool Settings::applyhotkey(const QString& name) {
    // Returns false only when set refused the key; a name with no key, or no set callback, counts
    // as success.
    const auto key = hotkeyfor(name);
    bool ok = true;
    if (key) {
        if (hotkey_.set) ok = hotkey_.set(*key);
    } else if (hotkey_.release) {
        hotkey_.release();
    }
    // The note is refreshed whichever branch ran, so the label follows the last request.
    shownote();
    return ok;
}

// Under the key: what the desktop put in force, or in red why no key is.
void Settings::shownote() {
    // Without a note callback a default-constructed note is used.
    const HotKeyNote note = hotkey_.note ? hotkey_.note() : HotKeyNote{};
    QLabel* label = form_.hotKeyStateLabel;
    // An empty English text clears the label; otherwise the text for the current language is
    // shown.
    label->setText(note.english.isEmpty() ? QString()
                                          : langtext(ui_.language, note.english, note.chinese));
    QPalette p = label->palette();
    // A key in force uses the application's normal text colour; any other outcome is red.
    p.setColor(QPalette::WindowText, note.inForce
                                         ? QApplication::palette().color(QPalette::WindowText)
                                         : QColor(Qt::red));
    label->setPalette(p);
}

// --- Showing
void Settings::onShown() {
    // Every caption is rewritten at each show, so a language change takes effect the next time the
    // dialog opens.
    const Language lang = ui_.language;
    auto t = [&](const char* english, const QString& chinese) {
        return langtext(lang, QString::fromUtf8(english), chinese);
    };
    form_.setWindowTitle(t("Advanced settings", QStringLiteral("高级设置")));
    form_.autoChangeGroup->setTitle(t("Auto Change IP setting", QStringLiteral("自动换IP")));
    form_.autoChangeCheck->setText(t("Enable Auto Change IP", QStringLiteral("启用自动换IP")));
    // For Traditional the Chinese text goes straight through totraditional, keeping its half-width
    // colon; the other languages go through t, whose Chinese has a full-width colon.
    form_.autoChangeCaption->setText(lang == Language::Traditional
                                         ? totraditional(QStringLiteral("时间间隔为:"))
                                         : t("Interval:", QStringLiteral("时间间隔为：")));
    form_.autoChangeUnit->setText(t("seconds", QStringLiteral("秒")));
    form_.redialUnit->setText(t("seconds", QStringLiteral("秒")));
    // One text serves both clean checkboxes.
    const QString clean = t("Auto clean  IE cache and Cookies when change ip",
                            QStringLiteral("换IP时自动清理IE缓存和Cookies"));
    form_.autoChangeCleanCheck->setText(clean);
    form_.hotKeyCleanCheck->setText(clean);
    form_.hotKeyGroup->setTitle(
        t("Change Line Hotkey setting", QStringLiteral("手工换IP热键设置")));
    form_.hotKeyCheck->setText(t("Enable Hotkey", QStringLiteral("启用手工换IP热键")));
    form_.redialGroup->setTitle(t("Auto Redial", QStringLiteral("自动断线重拨")));
    form_.redialCheck->setText(t("Enable auto redial", QStringLiteral("启用断线自动重拨")));
    form_.redialCaption->setText(lang == Language::Traditional
                                     ? totraditional(QStringLiteral("重拨间隔时间:"))
                                     : t("redial interval:", QStringLiteral("重拨间隔时间：")));
    form_.otherGroup->setTitle(t("Other", QStringLiteral("其它")));
    form_.minimizeToTrayCheck->setText(
        t("Minimized to the tray After successful", QStringLiteral("连接成功后最小化到任务栏")));
    form_.dnsGroup->setTitle(t("DNS Settings", QStringLiteral("DNS设置")));
    form_.dnsKeepRadio->setText(
        t("Maintain the current DNS settings", QStringLiteral("保持当前DNS设置")));
    form_.dnsRestoreRadio->setText(
        t("Recover the local default DNS settings", QStringLiteral("恢复默认本地DNS设置")));
    form_.dnsGoogleRadio->setText(
        t("Set to GoogleDNS(8.8.8.8,8.8.4.4)", QStringLiteral("设置为GoogleDNS(8.8.8.8,8.8.4.4)")));
    form_.dnsOpenDnsRadio->setText(
        t("Set to OpenDNS(208.67.222.222,208.67.220.220)",
          QStringLiteral("设置为OpenDNS(208.67.222.222,208.67.220.220)")));
    form_.dnsSecureRadio->setText(
        t("Set to security DNS(114.114.114.119,114.114.115.119)",
          QStringLiteral("设置为安全DNS(114.114.114.119,114.114.115.119)")));
    form_.dnsCustomRadio->setText(t("Custom setting:", QStringLiteral("手工设置为:")));
    form_.confirmButton->setText(t("OK", QStringLiteral("确认")));
    form_.cancelButton->setText(t("Cancel", QStringLiteral("取消")));

    // The auto change and hot key groups show only when the account has routes enabled.
    const bool rotation = account_.routesEnabled;
    form_.autoChangeGroup->setVisible(rotation);
    form_.hotKeyGroup->setVisible(rotation);
    if (!rotation) {
        // With the top groups hidden, DNS goes to (8, 8), redial to (8, 192) and other to (416,
        // 192). Each coordinate read here is one these moves leave alone, so repeating them at the
        // next show gives the same layout.
        form_.otherGroup->move(form_.otherGroup->x(), form_.redialGroup->y());
        form_.redialGroup->move(form_.autoChangeGroup->x(), form_.redialGroup->y());
        form_.dnsGroup->move(form_.dnsGroup->x(), form_.autoChangeGroup->y());
    }

    if (link_.connected) {
        // Only the DNS choice may change under a live link; the rest is shown as it stands.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 form_.autoChangeGroup, form_.autoChangeCheck, form_.autoChangeCaption,
                 form_.autoChangeEdit, form_.autoChangeUnit, form_.autoChangeCleanCheck,
                 form_.hotKeyGroup, form_.hotKeyCheck, form_.hotKeyCombo, form_.hotKeyCleanCheck,
                 form_.redialGroup, form_.redialCheck, form_.redialCaption, form_.redialEdit,
                 form_.redialUnit, form_.otherGroup, form_.minimizeToTrayCheck})
            w->setEnabled(false);
        // Captions and units get the inactive Mid colour in all three colour groups, so they keep
        // one greyed tone whether or not the window has focus.
        const QColor inactive = QApplication::palette().color(QPalette::Inactive, QPalette::Mid);
        for (QLabel* l : {form_.autoChangeCaption, form_.autoChangeUnit, form_.redialCaption,
                          form_.redialUnit}) {
            QPalette p = l->palette();
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                p.setColor(group, QPalette::WindowText, inactive);
            l->setPalette(p);
        }
    }
}

// --- Confirmation
void Settings::warn(const QString& english, const QString& chinese) {
    // The title is the application title; the text is the English or the Chinese one by language.
    dialogs_.messageBox(QString::fromUtf8(kAppTitle), langtext(ui_.language, english, chinese),
                        MsgIcon::Warning, MsgButtons::Ok);
}

// The DNS choice is carried out first and stays done whatever the later checks decide.
bool Settings::dnsaction() {
    // Checked in order, the last match winning; the button group allows one checked radio, and
    // none checked means Keep.
    DnsChoice choice = DnsChoice::Keep;
    if (form_.dnsRestoreRadio->isChecked()) choice = DnsChoice::Restore;
    if (form_.dnsGoogleRadio->isChecked()) choice = DnsChoice::Google;
    if (form_.dnsOpenDnsRadio->isChecked()) choice = DnsChoice::OpenDns;
    if (form_.dnsSecureRadio->isChecked()) choice = DnsChoice::Secure;
    if (form_.dnsCustomRadio->isChecked()) choice = DnsChoice::Custom;
    // Read for every choice and passed to applychoice even when the choice is not Custom.
    const QString custom = form_.dnsEdit->text();
    if (choice == DnsChoice::Custom) {
        if (custom.isEmpty()) {
            warn(QStringLiteral("DNS IP can not be empty"), QStringLiteral("DNS IP不能为空"));
            return false;
        }
        // Only addresses may reach the system's resolver settings.
        if (!parsednslist(custom)) {
            warn(QStringLiteral("Invalid DNS IP address"), QStringLiteral("DNS IP格式不正确"));
            return false;
        }
    }
    // With no Dns object the choice is checked but not applied, and confirmation still goes on.
    if (dns_) dns_->applychoice(choice, custom);
    return true;
}

// Both intervals are checked whether or not their switch is on.
bool Settings::intervalsvalid() {
    // Checks stop at the first failure, each with its own warning. Both switches on is refused
    // before any text is read; an auto change text of "29" fails the 30-second floor, while a
    // redial text of "15" passes its 15-second one.
    if (form_.autoChangeCheck->isChecked() && form_.redialCheck->isChecked()) {
        warn(QStringLiteral("Auto redial and Auto Change IP cannot simultaneously enabled"),
             QStringLiteral("自动换IP和自动重拨不能同时启用"));
        return false;
    }
    // Empty is tested apart so it gets its own message, although atleast would reject it too.
    if (form_.autoChangeEdit->text().isEmpty()) {
        warn(QStringLiteral("Interval can not be empty"), QStringLiteral("间隔时间不能为空"));
        return false;
    }
    if (!atleast(form_.autoChangeEdit->text(), 30)) {
        warn(QStringLiteral("Interval Time cannot be less than 30 seconds"),
             QStringLiteral("间隔时间不能小于30秒"));
        return false;
    }
    if (form_.redialEdit->text().isEmpty()) {
        warn(QStringLiteral("auto redial Interval can not be empty"),
             QStringLiteral("自动重拨间隔时间不能为空"));
        return false;
    }
    if (!atleast(form_.redialEdit->text(), 15)) {
        warn(QStringLiteral("auto redial Interval Time cannot be less than 15 seconds"),
             QStringLiteral("自动重拨间隔时间不能小于15秒"));
        return false;
    }
    return true;
}

void Settings::savehotkey() {
    registry_.createKey(kHive, kKey);
    // All three values are written whatever the switch, so the typed name is kept even with the
    // key off.
    writeswitch("shortcutdelcheck", form_.hotKeyCleanCheck->isChecked());
    writeswitch("shortcutkeycheck", form_.hotKeyCheck->isChecked());
    writetext("shortcutname", form_.hotKeyCombo->currentText());
    if (form_.hotKeyCheck->isChecked()) {
        options_.hotKeyEnabled = true;
        options_.hotKeyName = form_.hotKeyCombo->currentText();
        // The options are stored either way; a key the desktop refused is said at once.
        if (!applyhotkey(options_.hotKeyName) && hotkey_.note) {
            const HotKeyNote now = hotkey_.note();
            if (!now.inForce && !now.english.isEmpty()) warn(now.english, now.chinese);
        }
    } else {
        options_.hotKeyEnabled = false;
        if (hotkey_.release) hotkey_.release();
        // Unlike the off path in loadhotkey, the note is refreshed here, so the label shows what
        // the release left.
        shownote();
    }
}

void Settings::saveautochange() {
    registry_.createKey(kHive, kKey);
    // The tray switch is stored in this step, and first, so a registry error on it also leaves the
    // line-change values unstored.
    writeswitch("taskmincheck", form_.minimizeToTrayCheck->isChecked());
    writeswitch("acldelcheck", form_.autoChangeCleanCheck->isChecked());
    writeswitch("aclcheck", form_.autoChangeCheck->isChecked());
    writetext("acltime", form_.autoChangeEdit->text());
    if (form_.autoChangeCheck->isChecked()) {
        options_.autoChangeEnabled = true;
        // Unparsable text stores no interval; off leaves the interval in Options as it was.
        options_.autoChangeInterval = intervalFromText(form_.autoChangeEdit->text());
    } else {
        options_.autoChangeEnabled = false;
    }
}

void Settings::saveredial() {
    registry_.createKey(kHive, kKey);
    writeswitch("redialcheck", form_.redialCheck->isChecked());
    writetext("redialtime", form_.redialEdit->text());
    if (form_.redialCheck->isChecked()) {
        options_.redialEnabled = true;
        options_.redialInterval = intervalFromText(form_.redialEdit->text());
    } else {
        options_.redialEnabled = false;
    }
}

void Settings::onConfirmClicked() {
    // DNS runs before the interval checks, so a rejected interval still leaves the DNS choice
    // applied; a rejected DNS entry stops before any check or store.
    if (!dnsaction()) return;
    if (!intervalsvalid()) return;
    // A part that cannot be stored leaves the rest to be stored; the dialog closes all the same.
    try {
        savehotkey();
    } catch (const RegistryError& e) {
        qCDebug(lcSettings) << "hot key options not stored:" << e.what();
    }
    // These flags are set outside the try blocks, so they take effect even when storing failed.
    options_.hotKeyCleansBrowser = form_.hotKeyCleanCheck->isChecked();
    try {
        saveautochange();
    } catch (const RegistryError& e) {
        qCDebug(lcSettings) << "line change options not stored:" << e.what();
    }
    options_.autoChangeCleansBrowser = form_.autoChangeCleanCheck->isChecked();
    options_.minimizeToTray = form_.minimizeToTrayCheck->isChecked();
    try {
        saveredial();
    } catch (const RegistryError& e) {
        qCDebug(lcSettings) << "redial options not stored:" << e.what();
    }
    // Closes with accept after all three steps, whether or not each one was stored.
    form_.accept();
}

void Settings::onCancelClicked() {
    // Nothing is stored and Options is unchanged; DNS is applied only on confirm.
    form_.reject();
}

}  // namespace zenrun
