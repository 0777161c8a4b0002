// SPDX-License-Identifier: MIT
#include <QIcon>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/MainWindow.h"
#include "app/Screen.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
    Vcl::TApplication Application(argc, argv);
    Application.Initialize();
    Q_INIT_RESOURCE(pictures);
    Application.setWindowIcon(QIcon(QStringLiteral(":/pictures/icon.png")));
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
