// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <thread>

// What the program settles before its window shows: what its command line asks, what it says
// when there is no display to show the window on, and where on the screen the window goes.
namespace Start {

// The program's exit statuses.
inline constexpr int Success = 0;
inline constexpr int NoUsableDisplay = 1;
inline constexpr int BadCommandLine = 2;

struct TCommandLine {
    enum class TAction { Run, Help, Version, Refuse };
    TAction Action = TAction::Run;
    // What to print before ending (Help and Version on the standard output, Refuse on the
    // error output); empty for Run.
    QString Text;
    int Status = Success;
};

// Reads the command line, Arguments[0] being the program as it was started. The toolkit's
// own options (-platform xcb, -style fusion, ...) are let through for the toolkit to take;
// every other option, and any argument that is no option, is refused. Needs no application
// object and no display, so --help answers anywhere.
TCommandLine ReadCommandLine(const QStringList& Arguments, const QString& Version);

// What the user is told when the toolkit cannot open a display: none named at all (neither
// Display nor WaylandDisplay, the values of DISPLAY and WAYLAND_DISPLAY, set) or one that
// does not answer; both say how to start the program.
QString NoDisplayMessage(const QString& Program, const QString& Display,
                         const QString& WaylandDisplay);

// What the user is told when the toolkit cannot start the platform Platform, one that needs
// no display named (a headless or framebuffer one, or a name it does not know), with the
// toolkit's own Reason, which lists the platforms it has.
QString NoPlatformMessage(const QString& Program, const QString& Platform, const QString& Reason);

// Whether the toolkit's platform Platform (a QT_QPA_PLATFORM or -platform value; empty for
// the default, X) shows windows only on a display that DISPLAY or WAYLAND_DISPLAY names: X and
// Wayland do, the headless and framebuffer platforms do not.
bool NeedsNamedDisplay(const QString& Platform);

// The platform the toolkit will be asked for: the last -platform of the command line, else
// Environment, the value of QT_QPA_PLATFORM.
QString ChosenPlatform(const QStringList& Arguments, const QString& Environment);

// A thread running Work, started at once on another processor than the caller's where the
// process may use one, then free to run on any of them. Left to the scheduler, a new thread
// waits on its creator's processor while the creator stays busy, here for up to six
// milliseconds: more than the work a start hands it.
std::jthread StartBeside(std::function<void()> Work);

// Runs Work once, right after Window's first paint. A widget paints for the first time while
// the first expose of its native window is handled, and a call queued from there runs after.
void AfterFirstPaint(QWidget& Window, std::function<void()> Work);

// The top-left corner for a window of outer size Size that asks for Wanted, on a screen whose
// area free for windows is Available: Wanted wherever the window fits there, otherwise moved
// up and left just enough to fit, and never past the area's top-left corner.
QPoint PlaceOnScreen(QPoint Wanted, QSize Size, const QRect& Available);

} // namespace Start
