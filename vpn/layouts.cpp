/*
 * Shared helpers that set the main window's widgets for the connect, monitor and disconnect code;
 * setlinechoice switches the nine line-choice widgets together, with Disconnect always set to the
 * opposite state.
 */
#include "vpn/layouts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "core/state/linkstate.h"
#include "ui/mainwindow.h"

namespace zenrun {

namespace {
void setlinechoice(MainWindow& f, bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             f.lineCombo, f.areaCombo, f.routeModeCombo, f.connectButton, f.pptpRadio, f.l2tpRadio,
             f.speedTestButton, f.lineSearchEdit, f.lineSearchButton})
        w->setEnabled(on);
    f.disconnectButton->setEnabled(!on);
}
}  // namespace

void connectinglayout(MainWindow& form) {
    setlinechoice(form, false);
    form.batchSpeedTestButton->setEnabled(false);
    form.lineTable->setEnabled(false);
}

// Besides the widgets, this clears link.connected, so every caller that reaches the idle layout
// also marks the link as down.
void idlelayout(MainWindow& form, LinkState& link) {
    form.batchSpeedTestButton->setEnabled(true);
    form.lineTable->setEnabled(true);
    form.trafficTimer->setEnabled(false);
    form.statusReportTimer->setEnabled(false);
    link.connected = false;
    setlinechoice(form, true);
}

void setred(QLabel& label) {
    label.setStyleSheet(QStringLiteral("color: red;"));
}
// An empty style sheet removes the red colour that setred applied.
void setwindowtext(QLabel& label) {
    label.setStyleSheet(QString());
}

}  // namespace zenrun
