#pragma once

#include <QString>

#include "core/state/interface.h"

namespace zenrun {

struct InterfaceState;
struct LineState;
class Dialogs;
class Tfrmlogin;
class Tfrmmain;

// The application title in the current language: the caption of every message box.
QString apptitle(Language language);
// Header text of column 0..3 of the line list `vt1` in the current language.
QString vt1columntext(Language language, int column);

// The language chosen in the login window: the interface language and every control text of the
// login and main windows that follows it.
class Localisation {
public:
    Localisation(InterfaceState& ui, const LineState& lines, Dialogs& dialogs, Tfrmlogin& login,
                 Tfrmmain& main);

    // Applies the selected item of `lang`; nothing when no item is selected.
    void langChange();
    // Toggles between the first and the second item: 0 becomes 1, any other index 0.
    void langDblClick();
    // The hidden language probe.
    void Button1Click();

private:
    void applyLogin();
    void applyMain();

    InterfaceState& ui_;
    const LineState& lines_;
    Dialogs& dialogs_;
    Tfrmlogin& login_;
    Tfrmmain& main_;
};

}  // namespace zenrun
