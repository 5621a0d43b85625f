/*
 * Adds the connection-quality window and quality test to the main window's menus, tray menu and
 * line popup, and opens the window on a double click on the status strip. The window and the test
 * form are built only at first use and kept until destruction. The quality monitor is created at
 * once, and its updates rewrite the tray tooltip with current figures while a link is up.
 */
#include "session/qualitydisplay.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "core/heaptrim.h"
#include "core/langtext.h"
#include "core/state/interface.h"
#include "lines/qualitytest.h"
#include "lines/qualitytestform.h"
#include "platform/platform.h"
#include "session/qualitymonitor.h"
#include "session/qualitywindow.h"
#include "ui/mainwindow.h"

namespace zenrun {

QualityDisplay::QualityDisplay(const InterfaceState& ui, const LinkState& link, Platform& platform,
                               MainWindow& form, LineView& view)
    : ui_(ui),
      link_(link),
      platform_(platform),
      form_(form),
      view_(view),
      monitor_(std::make_unique<QualityMonitor>(link, platform)) {
    // With `before` null the action goes to the menu's end, otherwise just above `before`.
    auto item = [](QMenu* menu, const char* name, QAction* before = nullptr) {
        auto* a = new QAction(menu);
        a->setObjectName(QString::fromLatin1(name));
        menu->insertAction(before, a);
        return a;
    };
    windowItem = item(form.linesMenu, "quality1");
    testItem = item(form.linesMenu, "qualitytest1");
    trayWindowItem = item(form.trayMenu, "quality2", form.traySettingsAction);
    popupTestItem = item(form.lineMenu, "qualitytest2");
    for (QAction* a : {windowItem, trayWindowItem})
        connect(a, &QAction::triggered, this, &QualityDisplay::showWindow);
    for (QAction* a : {testItem, popupTestItem})
        connect(a, &QAction::triggered, this, [this] { test().open(); });
    // The texts are set again as each menu opens, so they follow a language change without a
    // separate signal.
    for (QMenu* m : {form.linesMenu, form.trayMenu, form.lineMenu})
        connect(m, &QMenu::aboutToShow, this, &QualityDisplay::retranslate);
    retranslate();

    // A double click anywhere on the status strip, its labels included.
    form.statusStrip->installEventFilter(this);
    // Only the children present now get the filter; a label added to the strip later would not
    // open the window.
    for (QWidget* w : form.statusStrip->findChildren<QWidget*>()) w->installEventFilter(this);

    connect(monitor_.get(), &QualityMonitor::updated, this, &QualityDisplay::showTrayFigures);
}

// The forms belong to the main window, which outlives this; they go first, with what they show.
QualityDisplay::~QualityDisplay() {
    // The test goes first because it holds a reference to its form; deleting a null pointer does
    // nothing when neither was built.
    test_.reset();
    delete testForm_;
    delete window_;
}

void QualityDisplay::retranslate() {
    const Language l = ui_.language;
    windowItem->setText(
        langtext(l, QStringLiteral("Connection quality"), QStringLiteral("连接质量")));
    trayWindowItem->setText(windowItem->text());
    testItem->setText(langtext(l, QStringLiteral("Quality test"), QStringLiteral("质量测试")));
    popupTestItem->setText(testItem->text());
}

QualityWindow& QualityDisplay::window() {
    if (!window_) {
        window_ = new QualityWindow(ui_, *monitor_, *platform_.dialogs, &form_);
        // The save dialog is parented to the window and captioned with its save button's text.
        window_->chooseFile = [this](const QString& suggested) {
            return QFileDialog::getSaveFileName(window_, window_->saveButton->text(), suggested,
                                                QStringLiteral("PNG (*.png)"));
        };
    }
    return *window_;
}

QualityTest& QualityDisplay::test() {
    if (!test_) {
        testForm_ = new QualityTestForm(&form_);
        test_ = std::make_unique<QualityTest>(ui_, link_, platform_, *testForm_, view_);
    }
    return *test_;
}

void QualityDisplay::showWindow() {
    // Read before window() so the heap is trimmed only after the window is first made.
    const bool first = !window_;
    QualityWindow& w = window();
    w.refresh();
    w.show();
    w.raise();
    w.activateWindow();
    // What making the window freed goes back to the system.
    if (first) returnfreeheap();
}

bool QualityDisplay::eventFilter(QObject* watched, QEvent* event) {
    // Every double click on the strip or its children is consumed here and does not reach the
    // widget itself.
    if (event->type() == QEvent::MouseButtonDblClick) {
        showWindow();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// While a link is up the tooltip carries the last minute's figures under the title; the title
// alone again once it is down.
void QualityDisplay::showTrayFigures() {
    QSystemTrayIcon* tray = form_.trayIcon;
    if (!tray) return;
    // trayFigures_ makes the tooltip go back to the title once per drop, not at every update while
    // the link is down.
    if (!monitor_->linkUp()) {
        if (trayFigures_) tray->setToolTip(form_.windowTitle());
        trayFigures_ = false;
        return;
    }
    const QStringList lines = monitor_->figureLines(ui_.language);
    if (lines.size() < 6) return;
    // Per path its newest answer and the last minute.
    tray->setToolTip(
        QStringList{form_.windowTitle(), lines[0], lines[1].trimmed(), lines[3], lines[4].trimmed()}
            .join(QLatin1Char('\n')));
    trayFigures_ = true;
}

}  // namespace zenrun
