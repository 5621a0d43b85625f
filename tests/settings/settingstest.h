#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "core/state/clientstate.h"
#include "netcfg/dns.h"
#include "platform/hotkeyreport.h"
#include "platform/hotkeys.h"
#include "settings/settings.h"
#include "settings/settingsdialog.h"

namespace zenrun::testing {

// The main window's change-line key as the settings reach it: one key under one id, a new
// key replacing the old.
inline Settings::HotKey hotkeyOn(HotKeys& keys) {
    return {[&keys](std::uint32_t key) {
                keys.unregisterKey(0);
                return keys.registerKey(0, key);
            },
            [&keys] { keys.unregisterKey(0); },
            [&keys] {
                const auto* report = dynamic_cast<const HotKeyReport*>(&keys);
                return report ? report->note(0) : HotKeyNote{};
            }};
}

// One opening of the dialog: a new form whose creation loads the stored options.
struct Opened {
    std::unique_ptr<SettingsDialog> form = std::make_unique<SettingsDialog>();
    std::unique_ptr<Settings> logic;
};

inline Opened openSettings(ClientState& state, Registry& registry, Dialogs& dialogs, Dns* dns,
                           HotKeys& keys, bool show = true) {
    Opened o;
    o.logic = std::make_unique<Settings>(state.account, state.ui, state.link, state.options,
                                         registry, dialogs, *o.form, dns, hotkeyOn(keys));
    o.logic->onCreated();
    if (show) o.form->show();
    return o;
}

}  // namespace zenrun::testing
