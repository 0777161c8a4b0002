// SPDX-License-Identifier: MIT
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/Deck.h"
#include "app/MainWindow.h"
#include "app/Screen.h"
#include "app/Start.h"
#include "vcl/Forms.h"

namespace {

QString ProgramName;
QString Platform; // the platform the toolkit is asked for, empty for its default
QtMessageHandler ToolkitHandler = nullptr;

void Print(std::FILE* Stream, const QString& Text) {
    std::fputs(Text.toUtf8().constData(), Stream);
    std::fflush(Stream);
}

// While the toolkit opens its display: its warnings go out as ever, and its one fatal message,
// that no platform could be started on the display named, becomes the user's reason to read,
// ending the program as one that could not start rather than by an abort and its core dump.
void WhileOpeningTheDisplay(QtMsgType Type, const QMessageLogContext& Context,
                            const QString& Message) {
    if (Type != QtFatalMsg) {
        ToolkitHandler(Type, Context, Message);
        return;
    }
    // A platform that needs no display named failed for its own reason (or is no platform the
    // toolkit has), which the toolkit's message gives.
    Print(stderr, Start::NeedsNamedDisplay(Platform)
                      ? Start::NoDisplayMessage(ProgramName, qEnvironmentVariable("DISPLAY"),
                                                qEnvironmentVariable("WAYLAND_DISPLAY"))
                      : Start::NoPlatformMessage(ProgramName, Platform, Message));
    std::_Exit(Start::NoUsableDisplay);
}

} // namespace

int main(int argc, char** argv) {
    QStringList Arguments;
    for (int Index = 0; Index < argc; ++Index) {
        Arguments << QString::fromLocal8Bit(argv[Index]);
    }
    // Read before the toolkit looks for a display: --help and --version answer without one.
    const Start::TCommandLine Line =
        Start::ReadCommandLine(Arguments, QStringLiteral(CARDTABLE_VERSION));
    if (Line.Action != Start::TCommandLine::TAction::Run) {
        Print(Line.Action == Start::TCommandLine::TAction::Refuse ? stderr : stdout, Line.Text);
        return Line.Status;
    }
    ProgramName = QFileInfo(Arguments.first()).fileName();
    const QString XDisplay = qEnvironmentVariable("DISPLAY");
    const QString WaylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    Platform = Start::ChosenPlatform(Arguments, qEnvironmentVariable("QT_QPA_PLATFORM"));
    if (XDisplay.isEmpty() && WaylandDisplay.isEmpty() && Start::NeedsNamedDisplay(Platform)) {
        Print(stderr, Start::NoDisplayMessage(ProgramName, XDisplay, WaylandDisplay));
        return Start::NoUsableDisplay;
    }

    // Reading the font configuration takes milliseconds that the window's first text would
    // wait for; it is read on another thread while the toolkit connects to the display.
    // The toolkit's own first use then finds it read.
    std::jthread FontConfiguration = Start::StartBeside([] { FcInit(); });
    ToolkitHandler = qInstallMessageHandler(WhileOpeningTheDisplay);
    Vcl::TApplication Application(argc, argv);
    qInstallMessageHandler(ToolkitHandler);
    Application.Initialize();
    // On Wayland the window's application id names the desktop entry a dock takes the
    // icon and name from: the installed cardtable.desktop, whatever the program file is called.
    QGuiApplication::setDesktopFileName(QStringLiteral("cardtable"));
    // On a palette screen the toolkit cannot paint the window and would crash in its first
    // paint; nothing can be shown there safely, so the reason goes to the terminal alone.
    if (const QScreen* Shown = QGuiApplication::primaryScreen()) {
        const QString Reason = Screen::UnusableReason(Shown->depth());
        if (!Reason.isEmpty()) {
            std::fprintf(stderr, "%s\n", Reason.toUtf8().constData());
            return 1;
        }
    }
    auto Window = std::make_unique<TForm1>();
    Window->show();
    Window->activateWindow(); // showing the window activates it, with or without a desktop
    // The icon is for the title bar and the task bar, not for the table: decoding it at all
    // its sizes waits until the window has shown its cards.
    Start::AfterFirstPaint(*Window, [] { QApplication::setWindowIcon(Deck::ProgramIcon()); });

    const int Status = Application.exec();
    // Closing the window destroys it with every control, cards included.
    Window.reset();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Qt 6.4 can deadlock while it takes its Wayland connection down (the main thread
        // waits for the event thread, which waits for a read the main thread never makes),
        // leaving a closed window's program running. The card table keeps nothing to save,
        // so once its window is gone the program ends here, before that teardown.
        std::fflush(nullptr);
        std::_Exit(Status);
    }
    return Status;
}
