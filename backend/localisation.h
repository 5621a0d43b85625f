#pragma once

#include <QString>

#include "core/state/interface.h"

namespace zenrun {

struct InterfaceState;
struct LineState;
class Dialogs;
class LoginWindow;
class MainWindow;

// The application title in the current language: the caption of every message box.
QString apptitle(Language language);
// Header text of column 0..3 of the line list `lineTable` in the current language.
QString vt1columntext(Language language, int column);

// The language chosen in the login window: the interface language and every control text of the
// login and main windows that follows it.
class Localisation {
public:
    Localisation(InterfaceState& ui, const LineState& lines, Dialogs& dialogs, LoginWindow& login,
                 MainWindow& main);

    // Applies the selected item of `languageCombo`; nothing when no item is selected.
    void onLanguageChanged();
    // Toggles between the first and the second item: 0 becomes 1, any other index 0.
    void onLanguageDoubleClicked();
    // The hidden language probe.
    void onLanguageProbeClicked();

private:
    void applyLogin();
    void applyMain();

    InterfaceState& ui_;
    const LineState& lines_;
    Dialogs& dialogs_;
    LoginWindow& login_;
    MainWindow& main_;
};

}  // namespace zenrun
