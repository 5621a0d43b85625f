#pragma once

#include <QString>

namespace zenrun {

// The language the windows speak, numbered as the login window's choice counts them from 1.
enum class Language { Simplified = 1, English = 2, Traditional = 3 };

// The language of a choice numbered from 1; any other number (0 before a choice) is simplified
// Chinese.
constexpr Language languageFromIndex(int index) {
    if (index == static_cast<int>(Language::English)) return Language::English;
    if (index == static_cast<int>(Language::Traditional)) return Language::Traditional;
    return Language::Simplified;
}
constexpr int languageIndex(Language language) {
    return static_cast<int>(language);
}

// Where the main window's first showing stands: its work runs once, on the timer after it.
enum class FirstShow { Pending, Running, Done };

// The windows' own state: the language chosen at login, the main window's first showing, the
// change-line hot key's id and the program's folder.
struct InterfaceState {
    Language language = Language::Simplified;
    FirstShow firstShow = FirstShow::Pending;
    int hotKeyId = 0;
    QString programFolder;  // with a trailing '/'
};

}  // namespace zenrun
