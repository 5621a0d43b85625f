/*
 * Tells the user once a dial has succeeded. Each tick compares the main window's status label with
 * the connected text in the current language. On a match it can hide the window to the tray, shows
 * the account in a tray balloon, and then switches off its own timer and stops the speed test, so
 * the notice appears only once.
 */
#include "lines/linkwatcher.h"

#include <QLabel>
#include <QSystemTrayIcon>

#include "core/langtext.h"
#include "core/state/account.h"
#include "core/state/interface.h"
#include "core/state/options.h"
#include "core/textutil.h"
#include "lines/speedtest.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "ui/mainwindow.h"

namespace zenrun {

LinkWatcher::LinkWatcher(const Account& account, const InterfaceState& ui, const Options& options,
                         Platform& platform, MainWindow& form, SpeedTest& speedTest)
    : account_(account),
      ui_(ui),
      options_(options),
      platform_(platform),
      form_(form),
      speedTest_(speedTest) {}

QString LinkWatcher::noticetext() const {
    // Only the Traditional setting converts the information; every other language shows it as
    // stored.
    const QString info = ui_.language == Language::Traditional ? totraditional(account_.userInfo)
                                                               : account_.userInfo;
    return langtext(ui_.language, QStringLiteral("UserName:"), QStringLiteral("用户名:")) +
           account_.userName + QLatin1Char('\n') + info;
}

QString LinkWatcher::cut(const QString& text, int max) {
    if (text.size() <= max) return text;
    int n = max;
    // Keeping a high surrogate as the last unit would leave half a pair. Example: max 63 with a
    // pair at units 62 and 63 returns 62 units.
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

void LinkWatcher::onLinkNoticeTick() {
    const QString notice = noticetext();
    // Until the label reads connected, the tick returns early and the timer keeps firing, so the
    // check repeats.
    if (form_.statusLabel->text() !=
        langtext(ui_.language, QStringLiteral("Connected"), QStringLiteral("连接成功")))
        return;
    if (options_.minimizeToTray) form_.hide();  // to the tray
    form_.trayIcon->setToolTip(form_.windowTitle());
    platform_.dialogs->trayBalloon(cut(form_.windowTitle(), kTitleMax), cut(notice, kTextMax),
                                   MsgIcon::Information, 10000);
    // Switching the timer off before stopping the test is what makes this the last tick.
    form_.linkNoticeTimer->setEnabled(false);
    speedTest_.stop();
}

}  // namespace zenrun
