// SPDX-License-Identifier: MIT
#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QShortcut>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Deck.h"
#include "app/FocusMark.h"
#include "app/MainWindow.h"
#include "app/TableSurface.h"

namespace {

// The table's children that show something to a user, from the back of the stack to its front.
// The hidden card template, the empty image and the focus mark take no part in the game: a
// reader walking the table would meet them as nameless objects.
QList<QWidget*> ShownOnTable(const QWidget* Table) {
    QList<QWidget*> Shown;
    for (QObject* Child : Table->children()) {
        auto* Widget = qobject_cast<QWidget*>(Child);
        if (Widget == nullptr || Widget->isWindow() || qobject_cast<Vcl::TImage*>(Widget) ||
            qobject_cast<TFocusMark*>(Widget)) {
            continue;
        }
        if (qobject_cast<Vcl::TGraphicControl*>(Widget) && Widget->isHidden()) {
            continue;
        }
        Shown.append(Widget);
    }
    return Shown;
}

class TTableSurfaceAccessible : public QAccessibleWidget {
public:
    explicit TTableSurfaceAccessible(QWidget* Table) : QAccessibleWidget(Table) {}

    int childCount() const override { return static_cast<int>(ShownOnTable(widget()).size()); }

    QAccessibleInterface* child(int Index) const override {
        const QList<QWidget*> Shown = ShownOnTable(widget());
        return Index >= 0 && Index < Shown.size()
                   ? QAccessible::queryAccessibleInterface(Shown.at(Index))
                   : nullptr;
    }

    // The topmost control there, as the pointer would find it.
    QAccessibleInterface* childAt(int X, int Y) const override {
        const QList<QWidget*> Shown = ShownOnTable(widget());
        for (auto Widget = Shown.rbegin(); Widget != Shown.rend(); ++Widget) {
            QAccessibleInterface* Child = QAccessible::queryAccessibleInterface(*Widget);
            if (Child != nullptr && Child->rect().contains(X, Y)) {
                return Child;
            }
        }
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* Child) const override {
        if (Child == nullptr || !Child->object() || !Child->object()->isWidgetType()) {
            return -1;
        }
        return static_cast<int>(
            ShownOnTable(widget()).indexOf(static_cast<QWidget*>(Child->object())));
    }
};

QAccessibleInterface* CreateTableAccessible(const QString& ClassName, QObject* Object) {
    if (ClassName == QLatin1String(TTableSurface::staticMetaObject.className())) {
        return new TTableSurfaceAccessible(static_cast<QWidget*>(Object));
    }
    // A plain top-level widget would pass for a filler; the card table is a window, which a
    // reader names when it comes to the front.
    if (ClassName == QLatin1String(TForm1::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget*>(Object), QAccessible::Window);
    }
    return nullptr;
}

void Notify(QObject* Object, QAccessible::Event Type) {
    if (QAccessible::isActive()) {
        QAccessibleEvent Event(Object, Type);
        QAccessible::updateAccessibility(&Event);
    }
}

} // namespace

void InstallTableAccessibleFactory() {
    static const bool Installed = [] {
        QAccessible::installFactory(CreateTableAccessible);
        return true;
    }();
    (void)Installed;
}

const QString CardUsage = QStringLiteral(
    "Les flèches la ripent, de 10 avec Maj ; Page précédente et Page suivante la tournent de "
    "15 degrés, de 1 avec Maj ; Origine ou Espace l'amène au premier plan. Au doigt : un doigt "
    "la ripe, deux doigts la tournent, deux appuis rapides l'amènent au premier plan.");

QString AngleText(long double Degrees, const QLocale& Locale) {
    // Adding zero turns a rounded -0 into 0, which a reader says without a sign.
    const double Hundredths = std::round(static_cast<double>(Degrees) * 100.0) / 100.0 + 0.0;
    return Locale.toString(Hundredths, 'f', QLocale::FloatingPointShortest);
}

TTableAccessibility::TTableAccessibility(TForm1& Form)
    : QObject(&Form), FForm(Form), FChanges(static_cast<std::size_t>(Form.FCardCount), 0) {
    for (int Index = 0; Index < FForm.FCardCount; ++Index) {
        RotImg::TRotateImage* Card = FForm.FCards[static_cast<std::size_t>(Index)];
        Card->setAccessibleName(Deck::CardName(Index));
        Card->installEventFilter(this);
        // A turn renders the card again and tells its user; the description follows it.
        Card->OnRotation = [this, Index,
                            Previous = std::move(Card->OnRotation)](Vcl::TObject* Sender) {
            if (Previous) {
                Previous(Sender);
            }
            Changed(Index, Turned);
        };
    }
    FStacking = Stacking();
    for (int Index = 0; Index < FForm.FCardCount; ++Index) {
        Describe(Index);
    }
    QAccessible::installActivationObserver(this);

    // Window-wide keys: they reach the window from either edit or the help text, and neither
    // edit sees them, so no typed text changes. A click of the button itself runs its handler,
    // with the button as sender, as the mouse would.
    auto* HelpKey = new QShortcut(QKeySequence(Qt::Key_F1), &FForm);
    HelpKey->setContext(Qt::WindowShortcut);
    connect(HelpKey, &QShortcut::activated, FForm.bAide, &QAbstractButton::click);
    auto* FanKey = new QShortcut(QKeySequence(Qt::Key_F5), &FForm);
    FanKey->setContext(Qt::WindowShortcut);
    connect(FanKey, &QShortcut::activated, FForm.bJeuEnEventail, &QAbstractButton::click);
}

TTableAccessibility::~TTableAccessibility() {
    QAccessible::removeActivationObserver(this);
}

std::vector<int> TTableAccessibility::Stacking() const {
    std::vector<int> Order;
    Order.reserve(FForm.FCards.size());
    for (QObject* Child : FForm.TableSurface()->children()) {
        const auto Found = std::find(FForm.FCards.begin(), FForm.FCards.end(), Child);
        if (Found != FForm.FCards.end()) {
            Order.push_back(static_cast<int>(Found - FForm.FCards.begin()));
        }
    }
    return Order;
}

QString TTableAccessibility::Description(int Index) const {
    const RotImg::TRotateImage* Card = FForm.FCards[static_cast<std::size_t>(Index)];
    const auto Place = std::find(FStacking.begin(), FStacking.end(), Index);
    const auto Above = static_cast<int>(FStacking.end() - Place) - 1;
    const QString Stack = Above <= 0   ? QStringLiteral("au premier plan")
                          : Above == 1 ? QStringLiteral("derrière 1 carte")
                                       : QStringLiteral("derrière %1 cartes").arg(Above);
    // Then how a hand acts on it, for whoever meets the card by the keyboard or by touch.
    return QStringLiteral("Inclinée à %1 degrés, en x = %2 y = %3, %4. %5")
        .arg(AngleText(Card->Angle()))
        .arg(Card->Left())
        .arg(Card->Top())
        .arg(Stack, CardUsage);
}

void TTableAccessibility::Describe(int Index) {
    RotImg::TRotateImage* Card = FForm.FCards[static_cast<std::size_t>(Index)];
    const QString Text = Description(Index);
    // Setting a description tells the accessibility layer even when nothing changed.
    if (Card->accessibleDescription() != Text) {
        Card->setAccessibleDescription(Text);
    }
}

void TTableAccessibility::Changed(int Index, unsigned char What) {
    FChanges[static_cast<std::size_t>(Index)] |= What;
    TellSoon();
}

void TTableAccessibility::Restacked() {
    FRestacked = true;
    TellSoon();
}

// A drag moves a card on every pointer move: without a reader the changes are only marked.
void TTableAccessibility::TellSoon() {
    if (QAccessible::isActive() && !std::exchange(FTellPending, true)) {
        QMetaObject::invokeMethod(this, &TTableAccessibility::Tell, Qt::QueuedConnection);
    }
}

void TTableAccessibility::accessibilityActiveChanged(bool Active) {
    // A reader that comes reads every card afresh: it needs no word of the moves before it
    // came, only descriptions that are true now.
    if (Active) {
        FRestacked = true;
        std::fill(FChanges.begin(), FChanges.end(), Turned);
        TellSoon();
    }
}

void TTableAccessibility::Tell() {
    FTellPending = false;
    if (std::exchange(FRestacked, false)) {
        std::vector<int> Now = Stacking();
        if (Now != FStacking) {
            FStacking = std::move(Now);
            Notify(FForm.TableSurface(), QAccessible::ObjectReorder);
            // Every card's place in the stack may have changed.
            for (unsigned char& Change : FChanges) {
                Change |= Turned;
            }
        }
    }
    for (int Index = 0; Index < FForm.FCardCount; ++Index) {
        const unsigned char Change = std::exchange(FChanges[static_cast<std::size_t>(Index)], 0);
        if (Change == 0) {
            continue;
        }
        Describe(Index);
        if ((Change & Moved) != 0) {
            Notify(FForm.FCards[static_cast<std::size_t>(Index)], QAccessible::LocationChanged);
        }
    }
}

bool TTableAccessibility::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Move || Event->type() == QEvent::ZOrderChange) {
        const auto Found = std::find(FForm.FCards.begin(), FForm.FCards.end(), Watched);
        if (Found != FForm.FCards.end()) {
            if (Event->type() == QEvent::Move) {
                Changed(static_cast<int>(Found - FForm.FCards.begin()), Moved);
            } else {
                Restacked();
            }
        }
    }
    return QObject::eventFilter(Watched, Event);
}
