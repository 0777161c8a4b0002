// SPDX-License-Identifier: MIT
#include "vcl/Forms.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTranslator>
#include <QtDebug>

#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

namespace Vcl {
namespace {

// Tooltips appear after the desktop's pause rather than the toolkit's own.
class THintTimingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override {
        if (Hint == SH_ToolTip_WakeUpDelay) {
            return HintPauseMs;
        }
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TApplication* Application() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

QString TitleFromProgramFile(const QString& Path) {
    const QString Name = QFileInfo(Path).completeBaseName();
    if (Name.isEmpty()) {
        return Name;
    }
    return Name.left(1) + Name.mid(1).toLower();
}

void TApplication::Initialize() {
    FTitle = TitleFromProgramFile(applicationFilePath());
    setStyle(new THintTimingStyle);
    // The toolkit's own texts (the edits' menus, the scroll bars' menus, the dialogs'
    // buttons) read French like the rest of the window, whatever the session's language;
    // numbers still follow the user's locale. Without the translations they stay English.
    auto* Translations = new QTranslator(this);
    if (Translations->load(QStringLiteral("qtbase_fr"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(Translations);
    }
}

QString ErrorBoxText(const QString& Message) {
    if (!Message.isEmpty() && Message.back() > QLatin1Char('.')) {
        return Message + QLatin1Char('.');
    }
    return Message;
}

void TApplication::ShowException(const std::exception& Failure) {
    const auto* Own = dynamic_cast<const Exception*>(&Failure);
    const QString Message = Own != nullptr ? Own->Message() : QString::fromUtf8(Failure.what());
    QMessageBox Box(QMessageBox::Critical, FTitle, ErrorBoxText(Message), QMessageBox::Ok,
                    activeWindow());
    Box.exec();
}

void ReportFailure(const std::exception& Failure) {
    if (TApplication* Program = Application()) {
        Program->ShowException(Failure);
        return;
    }
    const auto* Own = dynamic_cast<const Exception*>(&Failure);
    qWarning().noquote() << "An event handler failed:"
                         << (Own != nullptr ? Own->Message() : QString::fromUtf8(Failure.what()));
}

bool EventGoesOnAfterFailure() {
    return Application() != nullptr;
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& Failure) {
        ShowException(Failure);
        return false;
    }
}

} // namespace Vcl
