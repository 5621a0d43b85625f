#pragma once

#include <QString>

namespace zenrun {

// What became of a key asked for, in the program's two text forms, for the settings dialog to
// show under the key: the trigger the desktop put in force (which may be another than the
// one asked for), or why no key is in force.
struct HotKeyNote {
    bool inForce = false;
    QString english;
    QString chinese;
};

// Kept beside a hot-key service by the services that can say more than yes or no.
class HotKeyReport {
public:
    virtual ~HotKeyReport() = default;
    // The note for the key registered, or refused, last under `id`; empty when none was asked.
    virtual HotKeyNote note(int id) const = 0;
};

// The words both forms share: the key in force, a key another program holds, no hot key here.
inline HotKeyNote hotKeyInForce(const QString& trigger) {
    return {true, QStringLiteral("Hot key in force: ") + trigger,
            QStringLiteral("热键已生效：") + trigger};
}
inline HotKeyNote hotKeyUnavailable() {
    return {false,
            QStringLiteral("No global hot key on this desktop: it has neither an X display nor "
                           "the desktop portal's global shortcuts."),
            QStringLiteral("此桌面不支持全局热键：既没有 X 显示，也没有桌面门户的全局快捷键。")};
}

}  // namespace zenrun
