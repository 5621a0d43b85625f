#include "ui/appicon.h"

#include <QSize>

namespace zenrun {

QIcon appicon() {
    // Made once and shared by every window: each size is a decoded pixmap, about 360 kB for
    // the set, which a copy per window would hold again.
    static const QIcon* const icon = [] {
        auto* made = new QIcon;  // kept to the end of the process, past the application object
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            made->addFile(QStringLiteral(":/zenrun/icons/%1x%1/zenrun.png").arg(size),
                          QSize(size, size));
        return made;
    }();
    return *icon;
}

}  // namespace zenrun
