#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/hotkeyreport.h"

namespace zenrun {

struct Account;
struct InterfaceState;
struct LinkState;
struct Options;
class Registry;
class Dialogs;
class Dns;
class SettingsDialog;

// Where the options live in the user hive (the login's key).
inline constexpr char kSettingsKey[] = "\\Software\\zididov";

// The key of a hot-key name: F6-F12, HOME and END, matched exactly. Other names have none.
std::optional<std::uint32_t> hotkeyfor(const QString& name);

// The advanced settings: loads the stored options into the dialog and the options in force
// (and registers the change-line hot key) whenever an instance is created, lays the dialog out
// for the language and the link, and on confirmation carries out the DNS choice, checks the
// intervals and stores and applies the options.
class Settings {
public:
    // The main window's change-line hot key.
    struct HotKey {
        std::function<bool(std::uint32_t key)> set;  // replaces the key registered before
        std::function<void()> release;
        std::function<HotKeyNote()> note;  // what became of the key asked for last
    };

    // Wires the form's buttons and show event. `dns` may be null for the hidden start-up
    // instance, which is never confirmed.
    Settings(const Account& account, const InterfaceState& ui, const LinkState& link,
             Options& options, Registry& registry, Dialogs& dialogs, SettingsDialog& form, Dns* dns,
             HotKey hotkey);

    void onCreated();
    void onShown();
    void onConfirmClicked();
    void onCancelClicked();

private:
    void loadhotkey();
    void loadautochange();
    void loadredial();
    void loadtaskmin();
    bool applyhotkey(const QString& name);
    void shownote();
    bool dnsaction();
    bool intervalsvalid();
    void savehotkey();
    void saveautochange();
    void saveredial();
    void warn(const QString& english, const QString& chinese);
    bool readswitch(const char* name) const;
    QString readtext(const char* name) const;
    void writeswitch(const char* name, bool on);
    void writetext(const char* name, const QString& text);

    const Account& account_;
    const InterfaceState& ui_;
    const LinkState& link_;
    Options& options_;
    Registry& registry_;
    Dialogs& dialogs_;
    SettingsDialog& form_;
    Dns* dns_;
    HotKey hotkey_;
};

}  // namespace zenrun
