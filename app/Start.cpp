// SPDX-License-Identifier: MIT
#include "app/Start.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QEvent>
#include <QFileInfo>
#include <QWindow>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <vector>

namespace Start {
namespace {

// The options the toolkit takes from the command line itself when the application object is
// made (QGuiApplication's and QApplication's, and the X platform's), with whether each takes
// a value. They are known here only so that they are not refused before the toolkit sees them.
struct TToolkitOption {
    const char* Name;
    bool TakesValue;
};
constexpr TToolkitOption ToolkitOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
};

QString ProgramName(const QStringList& Arguments) {
    const QString Name = Arguments.isEmpty() ? QString() : QFileInfo(Arguments.first()).fileName();
    return Name.isEmpty() ? QStringLiteral("cardtable") : Name;
}

// The argument as it was typed that names the option Name: "-x", "--x" or "--x=...".
QString Typed(const QStringList& Arguments, const QString& Name) {
    for (const QString& Argument : Arguments.mid(1)) {
        QString Bare = Argument;
        while (Bare.startsWith(QLatin1Char('-'))) {
            Bare.remove(0, 1);
        }
        if (Bare.section(QLatin1Char('='), 0, 0) == Name && Argument.startsWith(QLatin1Char('-'))) {
            return Argument.section(QLatin1Char('='), 0, 0);
        }
    }
    return Name;
}

QString HelpText(const QString& Program) {
    return QStringLiteral(
               "Utilisation : %1 [options]\n"
               "Une table de cartes : cinq cartes à jouer, à riper, tourner et disposer en "
               "éventail à la souris.\n"
               "\n"
               "Options :\n"
               "  -h, --help     Affiche cette aide, puis quitte.\n"
               "  -v, --version  Affiche la version, puis quitte.\n"
               "\n"
               "Les options de Qt sont reconnues aussi, par exemple -platform xcb ou -style "
               "fusion.\n"
               "Il faut un affichage graphique : une session X11 (DISPLAY) ou Wayland "
               "(WAYLAND_DISPLAY).\n"
               "\n"
               "Codes de retour : 0 une fois la fenêtre fermée, 1 sans affichage graphique "
               "utilisable, 2 pour une ligne de commande incorrecte.\n")
        .arg(Program);
}

TCommandLine Refused(const QString& Program, const QString& Reason) {
    return {TCommandLine::TAction::Refuse,
            QStringLiteral("%1 : %2\n\n").arg(Program, Reason) + HelpText(Program), BadCommandLine};
}

} // namespace

TCommandLine ReadCommandLine(const QStringList& Arguments, const QString& Version) {
    const QString Program = ProgramName(Arguments);
    QCommandLineParser Parser;
    // "-platform xcb" is one option with its value, as the toolkit reads it, not seven letters.
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption Help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption ShowVersion(
        QStringList{QStringLiteral("v"), QStringLiteral("version")});
    Parser.addOption(Help);
    Parser.addOption(ShowVersion);
    std::vector<QString> WithValue;
    for (const TToolkitOption& Option : ToolkitOptions) {
        const QString Name = QString::fromLatin1(Option.Name);
        Parser.addOption(Option.TakesValue
                             ? QCommandLineOption(Name, QString(), QStringLiteral("x"))
                             : QCommandLineOption(Name));
        if (Option.TakesValue) {
            WithValue.push_back(Name);
        }
    }
    if (!Parser.parse(Arguments)) {
        if (!Parser.unknownOptionNames().isEmpty()) {
            return Refused(Program,
                           QStringLiteral("option inconnue « %1 ».")
                               .arg(Typed(Arguments, Parser.unknownOptionNames().first())));
        }
        // The parser's other failures: an option that takes a value given none (it can only
        // be the last argument), or one that takes none given one with "=".
        const QString Last = Arguments.size() > 1 ? Arguments.last() : QString();
        QString LastName = Last;
        while (LastName.startsWith(QLatin1Char('-'))) {
            LastName.remove(0, 1);
        }
        if (!Last.contains(QLatin1Char('=')) &&
            std::find(WithValue.begin(), WithValue.end(), LastName) != WithValue.end()) {
            return Refused(Program, QStringLiteral("il manque une valeur après « %1 ».").arg(Last));
        }
        for (const QString& Argument : Arguments.mid(1)) {
            if (Argument.startsWith(QLatin1Char('-')) && Argument.contains(QLatin1Char('='))) {
                QString Name = Argument.section(QLatin1Char('='), 0, 0);
                while (Name.startsWith(QLatin1Char('-'))) {
                    Name.remove(0, 1);
                }
                if (std::find(WithValue.begin(), WithValue.end(), Name) == WithValue.end()) {
                    return Refused(Program,
                                   QStringLiteral("l'option « %1 » ne prend pas de valeur.")
                                       .arg(Argument.section(QLatin1Char('='), 0, 0)));
                }
            }
        }
        return Refused(Program, QStringLiteral("ligne de commande incorrecte."));
    }
    if (Parser.isSet(Help)) {
        return {TCommandLine::TAction::Help, HelpText(Program), Success};
    }
    if (Parser.isSet(ShowVersion)) {
        return {TCommandLine::TAction::Version, QStringLiteral("%1 %2\n").arg(Program, Version),
                Success};
    }
    // The card table opens no file and takes no word: a stray one is most likely a mistake,
    // which is better told than silently passed over.
    if (!Parser.positionalArguments().isEmpty()) {
        return Refused(Program,
                       QStringLiteral("argument inattendu « %1 » : la table de cartes ne prend "
                                      "que des options.")
                           .arg(Parser.positionalArguments().first()));
    }
    return {};
}

QString NoDisplayMessage(const QString& Program, const QString& Display,
                         const QString& WaylandDisplay) {
    const QString HowToStart =
        QStringLiteral("Lancez-la depuis une session de bureau (X11 ou Wayland), ou désignez "
                       "l'affichage, par exemple : DISPLAY=:0 %1")
            .arg(Program);
    if (Display.isEmpty() && WaylandDisplay.isEmpty()) {
        return QStringLiteral("%1 : aucun affichage graphique n'a été trouvé (ni DISPLAY ni "
                              "WAYLAND_DISPLAY n'est défini) : la table de cartes ne peut pas "
                              "s'ouvrir.\n%2\n")
            .arg(Program, HowToStart);
    }
    QStringList Named;
    if (!WaylandDisplay.isEmpty()) {
        Named << QStringLiteral("WAYLAND_DISPLAY=%1").arg(WaylandDisplay);
    }
    if (!Display.isEmpty()) {
        Named << QStringLiteral("DISPLAY=%1").arg(Display);
    }
    return QStringLiteral("%1 : l'affichage graphique (%2) ne répond pas : la table de cartes ne "
                          "peut pas s'ouvrir.\n%3\n")
        .arg(Program, Named.join(QStringLiteral(", ")), HowToStart);
}

QString NoPlatformMessage(const QString& Program, const QString& Platform, const QString& Reason) {
    return QStringLiteral("%1 : la plate-forme d'affichage « %2 » n'a pas pu démarrer : la table "
                          "de cartes ne peut pas s'ouvrir.\n%3\n")
        .arg(Program, Platform, Reason.trimmed());
}

bool NeedsNamedDisplay(const QString& Platform) {
    // A list ("wayland;xcb") is tried in turn; each name may carry options ("xcb:...").
    for (const QString& Each : Platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString Name = Each.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!Name.startsWith(QLatin1String("xcb")) && !Name.startsWith(QLatin1String("wayland"))) {
            return false;
        }
    }
    return true;
}

QString ChosenPlatform(const QStringList& Arguments, const QString& Environment) {
    QString Platform = Environment;
    for (qsizetype Index = 1; Index < Arguments.size(); ++Index) {
        QString Name = Arguments[Index];
        if (!Name.startsWith(QLatin1Char('-'))) {
            continue;
        }
        while (Name.startsWith(QLatin1Char('-'))) {
            Name.remove(0, 1);
        }
        if (Name.startsWith(QLatin1String("platform="))) {
            Platform = Name.mid(9);
        } else if (Name == QLatin1String("platform") && Index + 1 < Arguments.size()) {
            Platform = Arguments[++Index];
        }
    }
    return Platform;
}

std::jthread StartBeside(std::function<void()> Work) {
    cpu_set_t Allowed;
    CPU_ZERO(&Allowed);
    const bool Known = sched_getaffinity(0, sizeof Allowed, &Allowed) == 0;
    std::jthread Thread([Allowed, Known, Work = std::move(Work)] {
        if (Known) {
            pthread_setaffinity_np(pthread_self(), sizeof Allowed, &Allowed);
        }
        Work();
    });
    cpu_set_t Elsewhere = Allowed;
    const int Here = sched_getcpu();
    if (Known && Here >= 0) {
        CPU_CLR(Here, &Elsewhere);
        if (CPU_COUNT(&Elsewhere) > 0) {
            // Moved off this processor as soon as it exists; if it already runs and has taken
            // every processor back, it is only kept off this one for the little it has left.
            pthread_setaffinity_np(Thread.native_handle(), sizeof Elsewhere, &Elsewhere);
        }
    }
    return Thread;
}

namespace {

class TAfterFirstPaint : public QObject {
public:
    TAfterFirstPaint(QWindow& Window, std::function<void()> Work)
        : QObject(&Window), FWork(std::move(Work)) {
        Window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* Window = static_cast<QWindow*>(Watched);
        if (Event->type() == QEvent::Expose && Window->isExposed()) {
            Window->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    FWork();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FWork;
};

} // namespace

void AfterFirstPaint(QWidget& Window, std::function<void()> Work) {
    Window.winId(); // the native window, whose expose is watched
    new TAfterFirstPaint(*Window.windowHandle(), std::move(Work));
}

QPoint PlaceOnScreen(QPoint Wanted, QSize Size, const QRect& Available) {
    const auto Fit = [](int Place, int Extent, int Low, int High) {
        // Up or left just enough for the far edge to fit; the near edge wins where both cannot.
        return std::max(Low, std::min(Place, High + 1 - Extent));
    };
    return {Fit(Wanted.x(), Size.width(), Available.left(), Available.right()),
            Fit(Wanted.y(), Size.height(), Available.top(), Available.bottom())};
}

} // namespace Start
