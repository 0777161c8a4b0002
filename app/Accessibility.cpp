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
#include "rotimg/RotImgAccessible.h"
#include "vcl/SysUtils.h"

namespace {

// What a reader can do to a card, in French as the user reads it, with the keys that do the same.
const QString CardActions[] = {QStringLiteral("Amener au premier plan"),
                               QStringLiteral("Tourner à gauche"),
                               QStringLiteral("Tourner à droite")};
const QString CardActionKeys[] = {QStringLiteral("Home"), QStringLiteral("PgUp"),
                                  QStringLiteral("PgDown")};
constexpr long double TurnStep = 15; // degrees, counter-clockwise, as Page Up turns

// The table's children that show something to a user, the cards first in the deck's order.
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
    // The cards in the deck's order, then the help text: bringing a card to the front changes
    // no object's place among its siblings, so a reader's copy of the tree stays true. (The
    // toolkit's event for reordered children is one the desktop's bridge cannot read.)
    std::stable_sort(Shown.begin(), Shown.end(), [](const QWidget* A, const QWidget* B) {
        const auto* CardA = qobject_cast<const Vcl::TGraphicControl*>(A);
        const auto* CardB = qobject_cast<const Vcl::TGraphicControl*>(B);
        if ((CardA != nullptr) != (CardB != nullptr)) {
            return CardA != nullptr;
        }
        return CardA != nullptr && CardA->Tag() < CardB->Tag();
    });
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

    // What a user sees there: the help text, which lies above every card, or the card the
    // colour key reads at that point, as the mouse finds it. A card's square holds much that is
    // not that card: the table, or another card showing through.
    QAccessibleInterface* childAt(int X, int Y) const override {
        const QPoint Global(X, Y);
        for (QWidget* Widget : ShownOnTable(widget())) {
            if (qobject_cast<Vcl::TGraphicControl*>(Widget) == nullptr && Widget->isVisible() &&
                Widget->rect().contains(Widget->mapFromGlobal(Global))) {
                return QAccessible::queryAccessibleInterface(Widget);
            }
        }
        const int Card = CardShownAt(Global);
        return Card >= 0 && Form1 != nullptr
                   ? QAccessible::queryAccessibleInterface(Form1->Hand().Card(Card))
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* Child) const override {
        if (Child == nullptr || !Child->object() || !Child->object()->isWidgetType()) {
            return -1;
        }
        return static_cast<int>(
            ShownOnTable(widget()).indexOf(static_cast<QWidget*>(Child->object())));
    }
};

// A card on the table: a picture named and described by the table, which a reader can bring to
// the front or turn by a step either way, as the keys do.
class TCardAccessible : public QAccessibleWidget {
public:
    explicit TCardAccessible(RotImg::TRotateImage* Card)
        : QAccessibleWidget(Card, QAccessible::Graphic) {}

    // The card's own actions first, then the toolkit's (taking the focus).
    QStringList actionNames() const override {
        QStringList Names = QAccessibleWidget::actionNames();
        if (Index() >= 0) {
            Names = QStringList(std::begin(CardActions), std::end(CardActions)) + Names;
        }
        return Names;
    }
    QString localizedActionName(const QString& Name) const override {
        return IsCardAction(Name) ? Name : QAccessibleWidget::localizedActionName(Name);
    }
    QString localizedActionDescription(const QString& Name) const override {
        return IsCardAction(Name) ? Name : QAccessibleWidget::localizedActionDescription(Name);
    }
    QStringList keyBindingsForAction(const QString& Name) const override {
        const auto Found = std::find(std::begin(CardActions), std::end(CardActions), Name);
        return Found == std::end(CardActions)
                   ? QAccessibleWidget::keyBindingsForAction(Name)
                   : QStringList(CardActionKeys[Found - std::begin(CardActions)]);
    }

    void doAction(const QString& Name) override {
        const int Card = Index();
        if (Card < 0 || !IsCardAction(Name)) {
            QAccessibleWidget::doAction(Name);
            return;
        }
        if (Name == CardActions[0]) {
            Form1->Hand().BringToFront(Card, TCardHand::TBy::Reader);
        } else if (Name == CardActions[1]) {
            Form1->Hand().Turn(Card, TurnStep, TCardHand::TBy::Reader);
        } else if (Name == CardActions[2]) {
            Form1->Hand().Turn(Card, -TurnStep, TCardHand::TBy::Reader);
        }
    }

private:
    static bool IsCardAction(const QString& Name) {
        return std::find(std::begin(CardActions), std::end(CardActions), Name) !=
               std::end(CardActions);
    }
    // The card's index on the running table; -1 for the hidden template.
    int Index() const {
        const auto* Card = static_cast<const RotImg::TRotateImage*>(widget());
        const int Tag = Card->Tag();
        return Form1 != nullptr && Form1->Hand().IndexOf(Card) == Tag ? Tag : -1;
    }
};

// Named by what it has to say, it speaks when it shows; it shows nothing on the screen.
class TAnnouncementAccessible : public QAccessibleWidget {
public:
    explicit TAnnouncementAccessible(TAnnouncement* Announcement)
        : QAccessibleWidget(Announcement, QAccessible::Notification) {}

    QString text(QAccessible::Text Kind) const override {
        return Kind == QAccessible::Name ? static_cast<const TAnnouncement*>(widget())->Said()
                                         : QString();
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
    if (ClassName == QLatin1String(RotImg::TRotateImage::staticMetaObject.className())) {
        return new TCardAccessible(static_cast<RotImg::TRotateImage*>(Object));
    }
    if (ClassName == QLatin1String(TAnnouncement::staticMetaObject.className())) {
        return new TAnnouncementAccessible(static_cast<TAnnouncement*>(Object));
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
        // The toolkit asks the factory installed last first: the table's, which makes the
        // cards more than plain pictures, must come after the control's own.
        RotImg::InstallAccessibleFactory();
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

TAnnouncement::TAnnouncement(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("Annonce"));
    hide();
}

void TAnnouncement::Say(const QString& Text) {
    FText = Text;
    // Told as shown, the notification is read; it stays hidden to the eye.
    Notify(this, QAccessible::NameChanged);
    Notify(this, QAccessible::ObjectShow);
}

TTableAccessibility::TTableAccessibility(TForm1& Form)
    : QObject(&Form), FForm(Form), FAnnouncement(new TAnnouncement(&Form)),
      FChanges(static_cast<std::size_t>(Form.FCardCount), 0) {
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
    WireAnnouncements();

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

void TTableAccessibility::Announce(const QString& Text) {
    FAnnouncement->Say(Text);
}

// The keys that move no focus say what they did: Enter in either edit, and the two speed
// buttons, whose keys F1 and F5 click them.
void TTableAccessibility::WireAnnouncements() {
    auto Inclined = [this, Previous = FForm.edInclinaison->OnKeyPress](Vcl::TObject* Sender,
                                                                       QChar& Key) {
        const bool Enter = Key == QChar(13);
        if (Previous) {
            Previous(Sender, Key); // a text that is no number ends here, in the error box
        }
        if (Enter) {
            AnnounceIncline();
        }
    };
    FForm.edInclinaison->OnKeyPress = Inclined;
    FForm.edNumCarte->OnKeyPress = Inclined;
    FForm.bAide->OnClick = [this, Previous = FForm.bAide->OnClick](Vcl::TObject* Sender) {
        if (Previous) {
            Previous(Sender);
        }
        Announce(FForm.RE1->Visible() ? QStringLiteral("Aide affichée")
                                      : QStringLiteral("Aide masquée"));
    };
    connect(&FForm.Hand(), &TCardHand::Acted, this,
            [this](int Index, TCardHand::TAction What, TCardHand::TBy By) {
                // A drag acts on every move, and its user sees the card.
                if (By == TCardHand::TBy::Keys || By == TCardHand::TBy::Reader) {
                    AnnounceAct(Index, What);
                }
            });
    FForm.bJeuEnEventail->OnClick =
        [this, Previous = FForm.bJeuEnEventail->OnClick](Vcl::TObject* Sender) {
            if (Previous) {
                Previous(Sender);
            }
            Announce(QStringLiteral("Cartes en éventail"));
        };
}

// What a key or a reader's action did to a card is said at once: the toolkit's bridge hands a
// reader a changed description as the object, not the text, so a reader cannot speak that.
void TTableAccessibility::AnnounceAct(int Index, TCardHand::TAction What) {
    const RotImg::TRotateImage* Card = FForm.Hand().Card(Index);
    if (Card == nullptr) {
        return;
    }
    switch (What) {
    case TCardHand::TAction::Turned:
        Announce(QStringLiteral("Inclinée à %1 degrés").arg(AngleText(Card->Angle())));
        break;
    case TCardHand::TAction::Slid:
        Announce(QStringLiteral("En x = %1 y = %2").arg(Card->Left()).arg(Card->Top()));
        break;
    case TCardHand::TAction::BroughtToFront:
        Announce(QStringLiteral("Au premier plan"));
        break;
    }
}

void TTableAccessibility::AnnounceIncline() {
    const QString Number = FForm.edNumCarte->Text();
    if (Number.isEmpty() || FForm.edInclinaison->Text().isEmpty()) {
        return; // nothing was asked, nothing changed
    }
    // The handler has read the number already: it converts.
    const long long Card = static_cast<long long>(Vcl::StrToInt(Number)) - 1;
    if (Card < 0 || Card >= FForm.FCardCount) {
        Announce(QStringLiteral("Aucune carte n°%1").arg(Card + 1));
        return;
    }
    const RotImg::TRotateImage* Target = FForm.FCards[static_cast<std::size_t>(Card)];
    Announce(QStringLiteral("%1, inclinée à %2 degrés")
                 .arg(Deck::CardName(static_cast<int>(Card)), AngleText(Target->Angle())));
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
