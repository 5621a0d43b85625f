#pragma once

#include <QFont>
#include <QStringList>

namespace zenrun {

// The forms were drawn for a Windows face (SimSun) that a Linux desktop seldom has. Asked for
// alone, a missing face leaves Qt to pick a face per character, and a row of Chinese names
// and digits comes out in two faces. So the program asks for one list everywhere: the face
// the forms were drawn for, then CJK faces Linux desktops carry (they hold Latin letters and
// digits too), then the system's sans. The first one installed draws every control.
// The size the forms were drawn for (9 points at 96 dpi).
inline constexpr int kUiFontPixels = 12;

QStringList uifamilies();
QFont uifont(int pixelSize = kUiFontPixels);

// Makes uifont() the application's font, so every window and control created afterwards —
// the line list, message boxes and dialogs included — draws with it.
void useuifont();

}  // namespace zenrun
