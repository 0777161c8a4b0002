// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace Vcl {

// The application object: its title, its tooltips, and the error box for any failure that
// escapes an event handler, after which the program goes on with the next event.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // The title: the program file's name without folder and extension, every letter after
    // the first in lower case; the tooltip timing of the desktop.
    void Initialize();
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }

    // Shows the failure in a modal box: its message with a full stop added when the last
    // character sorts after '.', the title, an error icon and one OK button.
    void ShowException(const std::exception& Failure);
    bool notify(QObject* Receiver, QEvent* Event) override;

private:
    QString FTitle;
};

// The error box text for a failure message.
QString ErrorBoxText(const QString& Message);

// The title a program file gives the application.
QString TitleFromProgramFile(const QString& Path);

TApplication* Application();

} // namespace Vcl
