#pragma once

#include <QString>

namespace zenrun {

struct LinkActions;
struct Platform;
struct InterfaceState;
struct LineState;
struct Options;
class LineView;
class MainWindow;

// Line rotation: moves the connection to the line after the current one in the line list's
// view order (wrapping to the first), on the `lineRotationTimer` timer or at the change-line hot
// key (`changeLineAction`), optionally cleaning the desktop user's browser cookies and cache on
// the way. A one-click change locks further one-click changes for about 27 seconds.
class LineRotation {
public:
    // `actions` is read when used, so it may be filled after construction.
    LineRotation(const InterfaceState& ui, LineState& lines, const Options& options,
                 Platform& platform, MainWindow& form, LineView& view, const LinkActions& actions);

    void onLineRotationTick();
    void onChangeLine();
    void onChangeLineTick();

    // Moves `changenode` to the next line of the view, selects it and reconnects.
    void changetonextline();

private:
    void showred(const QString& english, const QString& chinese);
    // Cookies, then cache; false when the clean-up itself failed.
    void cleanbrowser();

    const InterfaceState& ui_;
    LineState& lines_;
    const Options& options_;
    Platform& platform_;
    MainWindow& form_;
    LineView& view_;
    const LinkActions& actions_;
    bool oneclickrunning_ = false;
};

}  // namespace zenrun
