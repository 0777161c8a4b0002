// SPDX-License-Identifier: MIT
// The start-up bench's yardstick: the least a program with a window of the card table's place
// and size can do, an empty widget shown and its event loop run.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QWidget Window;
    Window.move(156, 182);
    Window.resize(973, 568);
    Window.show();
    return Application.exec();
}
