// SPDX-License-Identifier: MIT
#include <QIcon>

#include "app/MainWindow.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
    Vcl::TApplication Application(argc, argv);
    Application.Initialize();
    Q_INIT_RESOURCE(pictures);
    Application.setWindowIcon(QIcon(QStringLiteral(":/pictures/icon.png")));
    // On Wayland the window's application id names the desktop entry a dock takes the
    // icon and name from: the installed cardtable.desktop, whatever the program file is called.
    QGuiApplication::setDesktopFileName(QStringLiteral("cardtable"));
    TForm1 Window;
    Window.show();
    Window.activateWindow(); // showing the window activates it, with or without a desktop

    Application.exec();
    return 0;
}
