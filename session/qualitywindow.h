#pragma once

#include <QDialog>
#include <functional>

#include "core/state/interface.h"

class QLabel;
class QPushButton;

namespace zenrun {

class Dialogs;
class QualityGraph;
class QualityMonitor;

// "Connection quality": the monitor's graph and figures, refreshed with every second it
// records while the window is shown. Not modal; closing it only hides it.
class QualityWindow : public QDialog {
    Q_OBJECT
public:
    QualityWindow(const InterfaceState& ui, const QualityMonitor& monitor, Dialogs& dialogs,
                  QWidget* parent = nullptr);

    QualityGraph* graph = nullptr;
    QLabel* figures = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;

    // The figures as the clipboard gets them.
    QString text() const;
    // The window as a picture at the screen's pixel ratio. False when it could not be written.
    bool savePng(const QString& path);
    // Asks where "Save as PNG" writes (empty: not saved); filled by the client.
    std::function<QString(const QString& suggested)> chooseFile;

    // Texts of the current language, figures of now.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void copyText();
    void saveClicked();

    const InterfaceState& ui_;
    const QualityMonitor& monitor_;
    Dialogs& dialogs_;
};

}  // namespace zenrun
