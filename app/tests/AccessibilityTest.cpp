// SPDX-License-Identifier: MIT
// The card table read through the accessibility layer, as a screen reader reads it: the names
// and roles of what a user meets, the labels of the edits, the status bar's text, the cards'
// descriptions and the events that keep a reader up to date; and the keys of the two speed
// buttons, which never take the focus.
#include <QAccessible>
#include <QApplication>
#include <QLocale>
#include <QTest>

#include "TableDriver.h"
#include "app/Accessibility.h"
#include "app/ColorKey.h"
#include "app/Fan.h"
#include "vcl/tests/AccessibilityProbe.h"

// A slot named with _data fills a table of rows, and Qt Test runs the slot of the same name once
// for each row. A test that needs the window builds its own TTableDriver, so cards moved by one
// test are back in place for the next. The usual order is: build the table, create the probe so
// that events from the building stay out of its counts, act, call Settle, then compare both what
// the interface answers and which events the probe heard. A new test must keep that order for its
// event counts to mean anything.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test, and before each row of a data-driven one. The default
    // locale belongs to the whole process and decides whether "45,5" or "45.5" is read as a
    // number, so it is set back on both sides; cleanup also runs after a failed check has left its
    // test early.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void controlsHaveFrenchNamesAndRoles_data();
    void controlsHaveFrenchNamesAndRoles();
    void titleBarStaysEmpty();
    void eachEditIsLabelledByItsLabel_data();
    void eachEditIsLabelledByItsLabel();
    void helpButtonDescribesTheKeys();
    void tableShowsTheCardsAndTheHelpOnly();
    void cardsArePicturesNamedAfterTheirCards();
    void statusBarReadsWhatItShows();
    void inclinedCardIsDescribedByItsAngle_data();
    void inclinedCardIsDescribedByItsAngle();
    void slidCardTellsItsNewPlace();
    void broughtToFrontTellsTheStack();
    void readerComingLaterFindsTheTableAsItIs();
    void angleIsWrittenAsTheLocaleWritesNumbers_data();
    void angleIsWrittenAsTheLocaleWritesNumbers();
    void speedButtonKeysWorkFromEitherEdit_data();
    void speedButtonKeysWorkFromEitherEdit();
    void cardActionsTurnAndRaiseTheCard_data();
    void cardActionsTurnAndRaiseTheCard();
    void objectAtAPointIsTheCardShownThere();
    void keysThatMoveNoFocusAreAnnounced_data();
    void keysThatMoveNoFocusAreAnnounced();
    void keysAndActionsOnACardAreAnnouncedDragsAreNot();
};

namespace {

// What every card's description ends with: the keys and the fingers that act on it.
const QString Usage = QStringLiteral(
    "Les flèches la ripent, de 10 avec Maj ; Page précédente et Page suivante la tournent de 15 "
    "degrés, de 1 avec Maj ; Origine ou Espace l'amène au premier plan. Au doigt : un doigt la "
    "ripe, deux doigts la tournent, deux appuis rapides l'amènent au premier plan.");

// The toolkit's cache owns the interface returned, so no caller deletes it. It is looked up
// through the object, and the object must outlive its use: here it lives as long as the
// TTableDriver of the test.
QAccessibleInterface* Accessible(QObject* Object) {
    return QAccessible::queryAccessibleInterface(Object);
}

// A point of card Index that no other card covers at the start, in window coordinates.
QPoint OnCardAtStart(TTableDriver& Table, int Index) {
    return Table.PictureOrigin(Index) + QPoint(60, 100);
}

// What the table tells the accessibility layer it tells once the handler at work is done.
void Settle() {
    // Changes of place, angle and stack are gathered until control returns to the event loop, so a
    // test calls this between its action and its count of DescriptionChanged events. Without it
    // the count could be taken before the events are sent.
    QCoreApplication::processEvents();
}

// Only for the message of a failed check: it lists each event as its type in hexadecimal and its
// description. A DescriptionChanged event, for instance, starts with 800d, the value it has in
// QAccessible::Event.
QString Names(const std::vector<TAccessibilityProbe::TEvent>& Events) {
    QStringList Seen;
    for (const auto& Event : Events)
        Seen << QStringLiteral("%1 \"%2\"").arg(int(Event.Type), 0, 16).arg(Event.Description);
    return Seen.join(QStringLiteral(", "));
}

} // namespace

// Roles travel as int because a column needs a type the meta-type system knows; the test casts the
// interface's role the same way before comparing. The control column holds object names, which the
// test looks up, so renaming a control in the form breaks its row.
void TestAccessibility::controlsHaveFrenchNamesAndRoles_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("window") << "Form1" << int(QAccessible::Window) << "Table de cartes";
    QTest::newRow("card number edit")
        << "edNumCarte" << int(QAccessible::EditableText) << "Numéro de la carte";
    QTest::newRow("angle edit") << "edInclinaison" << int(QAccessible::EditableText)
                                << "Angle en degrés";
    QTest::newRow("help text") << "RE1" << int(QAccessible::EditableText) << "Aide";
    QTest::newRow("status bar") << "StatusBar1" << int(QAccessible::StatusBar) << "Barre d'état";
    QTest::newRow("fan button") << "bJeuEnEventail" << int(QAccessible::Button)
                                << "Jeu en éventail";
    QTest::newRow("help button") << "bAide" << int(QAccessible::Button) << "Aide";
}

void TestAccessibility::controlsHaveFrenchNamesAndRoles() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    TTableDriver Table;
    // findChild looks among descendants only and would never return the form itself, so the
    // "window" row is matched against the form's own name first.
    QWidget* Widget = Table.Form().objectName() == control
                          ? &Table.Form()
                          : Table.Form().findChild<QWidget*>(control);
    QVERIFY(Widget != nullptr);
    QAccessibleInterface* Interface = Accessible(Widget);
    QVERIFY(Interface != nullptr);
    QCOMPARE(int(Interface->role()), role);
    QCOMPARE(Interface->text(QAccessible::Name), name);
}

void TestAccessibility::titleBarStaysEmpty() {
    TTableDriver Table;
    // The title is trimmed before it is compared, so one made of blanks passes too. The accessible
    // name must therefore come from somewhere other than the title: a reader hears a name although
    // the title bar shows none.
    QCOMPARE(Table.Form().windowTitle().trimmed(), QString());
    QCOMPARE(Accessible(&Table.Form())->text(QAccessible::Name), QStringLiteral("Table de cartes"));
}

void TestAccessibility::eachEditIsLabelledByItsLabel_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("label");
    QTest::newRow("card number by its caption") << "edNumCarte"
                                                << "Incliner Carte n°";
    QTest::newRow("angle by its unit") << "edInclinaison"
                                       << "Degrés";
}

void TestAccessibility::eachEditIsLabelledByItsLabel() {
    QFETCH(QString, edit);
    QFETCH(QString, label);
    TTableDriver Table;
    auto* Edit = Table.Form().findChild<QWidget*>(edit);
    QVERIFY(Edit != nullptr);
    // Asked for Label, the edit returns the objects that label it. Exactly one is expected: with
    // two, a reader would speak both, and with none the edit would lose its visible caption.
    const auto Labels = Accessible(Edit)->relations(QAccessible::Label);
    QCOMPARE(Labels.size(), 1);
    QCOMPARE(Labels.front().first->role(), QAccessible::StaticText);
    QCOMPARE(Labels.front().first->text(QAccessible::Name), label);
    // Seen from the label, the same tie the other way.
    const auto Labelled = Labels.front().first->relations(QAccessible::Labelled);
    QCOMPARE(Labelled.size(), 1);
    // Comparing the objects closes the loop: from the edit to its label and back to the very same
    // edit, not merely to some edit.
    QCOMPARE(Labelled.front().first->object(), Edit);
    // The edit's hint stays its description.
    QCOMPARE(Accessible(Edit)->text(QAccessible::Description),
             QStringLiteral("Enter pour incliner"));
}

void TestAccessibility::helpButtonDescribesTheKeys() {
    TTableDriver Table;
    const QString Described = Accessible(Table.Form().bAide)->text(QAccessible::Description);
    // The description opens with the tooltip's text and goes on with the keys, so the two are
    // checked apart: the start here, then F1 and F5 anywhere in it, which leaves the wording
    // between them free to change.
    QVERIFY2(Described.startsWith(QStringLiteral("Mini-Aide (combinaisons de touches)")),
             qPrintable(Described));
    QVERIFY2(Described.contains(QStringLiteral("F1")) && Described.contains(QStringLiteral("F5")),
             qPrintable(Described));
    // The tooltip a sighted user sees is the one it always was.
    QCOMPARE(Table.Form().bAide->toolTip(), QStringLiteral("Mini-Aide (combinaisons de touches)"));
}

void TestAccessibility::tableShowsTheCardsAndTheHelpOnly() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    QAccessibleInterface* Surface = Accessible(Form.TableSurface());
    QList<QObject*> Children;
    // Each child is checked both ways: the index must lead to the child and the child back to the
    // same index and to the table as parent. A reader walks the tree in both directions and gets
    // lost where the two disagree.
    for (int Index = 0; Index < Surface->childCount(); ++Index) {
        QAccessibleInterface* Child = Surface->child(Index);
        QVERIFY(Child != nullptr);
        QCOMPARE(Surface->indexOfChild(Child), Index);
        QCOMPARE(Child->parent(), Surface);
        Children << Child->object();
    }
    // Six is the five cards and the help text. RotateImage1 and Image1 are widgets of the form as
    // well, but they are no part of what a user meets, so they must be missing from the list.
    QCOMPARE(Children.size(), 6);
    QVERIFY(!Children.contains(Form.RotateImage1));
    QVERIFY(!Children.contains(Form.Image1));
    QVERIFY(Children.contains(Form.RE1));
    for (RotImg::TRotateImage* Card : Form.Hand().Cards())
        QVERIFY(Children.contains(Card));
    // Leaving the template out of the children is not enough: asked for its index directly, the
    // table must also deny it with -1, or parent and child would tell different stories.
    QCOMPARE(Surface->indexOfChild(Accessible(Form.RotateImage1)), -1);
    // Asked for a point, the table answers the card a user sees there.
    const QPoint King = Form.Hand().Card(4)->mapToGlobal(Form.Hand().Card(4)->rect().center());
    // childAt takes screen coordinates, hence mapToGlobal above. Card 4 is in front at the start,
    // so no other card can be the answer at its centre.
    QAccessibleInterface* There = Surface->childAt(King.x(), King.y());
    QVERIFY(There != nullptr);
    QCOMPARE(There->object(), Form.Hand().Card(4));
}

void TestAccessibility::cardsArePicturesNamedAfterTheirCards() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const QStringList Names{"As de pique", "Dix de cœur", "Valet de trèfle", "Dame de cœur",
                            "Roi de cœur"};
    QCOMPARE(Form.Hand().Count(), Names.size());
    for (int Index = 0; Index < Form.Hand().Count(); ++Index) {
        RotImg::TRotateImage* Card = Form.Hand().Card(Index);
        QAccessibleInterface* Interface = Accessible(Card);
        QCOMPARE(Interface->role(), QAccessible::Graphic);
        QCOMPARE(Interface->text(QAccessible::Name), Names[Index]);
        // The interface gives its rectangle in screen coordinates and covers the whole control,
        // not only the part of the picture left uncovered by other cards.
        QCOMPARE(Interface->rect(), QRect(Card->mapToGlobal(QPoint(0, 0)), Card->size()));
        // Cards later in the hand lie in front at the start, so card Index has 4 - Index cards
        // over it: card 0 is behind 4, card 2 behind 2. Card 3 needs its own case for the singular
        // "carte", and card 4 has nothing over it.
        const QString Stack = Index == 4   ? QStringLiteral("au premier plan")
                              : Index == 3 ? QStringLiteral("derrière 1 carte")
                                           : QStringLiteral("derrière %1 cartes").arg(4 - Index);
        QCOMPARE(Interface->text(QAccessible::Description),
                 QStringLiteral("Inclinée à 0 degrés, en x = %1 y = 80, %2. ")
                         .arg(Card->Left())
                         .arg(Stack) +
                     Usage);
    }
}

void TestAccessibility::statusBarReadsWhatItShows() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    QAccessibleInterface* Bar = Accessible(Form.StatusBar1);
    QAccessibleTextInterface* Text = Bar->textInterface();
    QVERIFY(Text != nullptr);
    // An empty bar still has a text interface, with no characters in it, so a reader can hold on
    // to it before anything is shown. It has no children either: the text belongs to the bar
    // itself.
    QCOMPARE(Text->characterCount(), 0);
    QCOMPARE(Bar->childCount(), 0);

    TAccessibilityProbe Probe;
    // Card numbers shown to the user count from 1 and indexes from 0, so the pointer over card 2
    // must make the text end in "Carte n°3".
    Table.Move(OnCardAtStart(Table, 2));
    const QString Shown = Form.StatusBar1->SimpleText();
    QVERIFY2(Shown.endsWith(QStringLiteral(" Carte n°3")), qPrintable(Shown));
    QCOMPARE(Text->text(0, Text->characterCount()), Shown);
    // An end offset of -1 stands for the end of the text in the accessibility text interface, so
    // this must give the same string as the full range just above.
    QCOMPARE(Text->text(0, -1), Shown);
    QCOMPARE(Text->characterCount(), Shown.size());
    // Offsets count from 0 and the end is excluded, so (1, 2) is the second character alone.
    QCOMPARE(Text->text(1, 2), QStringLiteral("x"));
    // Each character is where the strip paints it, from the bar's left, one after another.
    const QRect First = Text->characterRect(1);
    QVERIFY(Bar->rect().contains(First.center()));
    QVERIFY(Text->characterRect(2).left() >= First.right());
    // The inverse of characterRect: the middle of the box of character 1 must lead back to offset
    // 1. Both work in screen coordinates.
    QCOMPARE(Text->offsetAtPoint(First.center()), 1);
    // The move clears the bar, then writes the text: a reader hears both, and the last is what
    // the bar shows.
    const auto Updates = Probe.Of(QAccessible::TextUpdated, Form.StatusBar1);
    QVERIFY(!Updates.empty());
    QCOMPARE(Updates.back().Text, Shown);
    QCOMPARE(Updates.back().Name, QStringLiteral("Barre d'état"));

    // The same text written again tells nothing new.
    Probe.Clear();
    // SetSimpleText compares with what is already shown. If it sent an event for equal text, a
    // reader would repeat the bar each time the pointer moved without changing it.
    Form.StatusBar1->SetSimpleText(Shown);
    QVERIFY(Probe.Of(QAccessible::TextUpdated, Form.StatusBar1).empty());
}

// The typed and the said text are the same in each row, so the angle has to survive the whole way
// from the edit through the card to the description, read and written by one locale.
void TestAccessibility::inclinedCardIsDescribedByItsAngle_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    QTest::newRow("French comma") << QLocale(QLocale::French, QLocale::France) << "45,5"
                                  << "45,5";
    QTest::newRow("English point") << QLocale(QLocale::English, QLocale::UnitedStates) << "45.5"
                                   << "45.5";
    QTest::newRow("whole degrees") << QLocale::c() << "90"
                                   << "90";
    QTest::newRow("clockwise") << QLocale(QLocale::French, QLocale::France) << "-12,25"
                               << "-12,25";
    // A tenth arrives as its nearest float and is said as the tenth it was typed as.
    QTest::newRow("tenth") << QLocale(QLocale::German, QLocale::Germany) << "0,1"
                           << "0,1";
    // The angle is kept as typed and not brought into one turn: 405 stays 405 in the description,
    // though the card looks as it does at 45.
    QTest::newRow("beyond a turn, as the card holds it") << QLocale::c() << "405"
                                                         << "405";
}

void TestAccessibility::inclinedCardIsDescribedByItsAngle() {
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    // Set before the table is built, so that reading the edit and writing the description both
    // find this locale as the default.
    QLocale::setDefault(locale);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    RotImg::TRotateImage* Jack = Form.Hand().Card(2);
    TAccessibilityProbe Probe;
    // The user's number 3 is the card at index 2, the jack, which has 4 - 2 = 2 cards in front of
    // it; hence "derrière 2 cartes" below.
    Form.edNumCarte->setText(QStringLiteral("3"));
    Form.edInclinaison->setText(typed);
    Table.Enter(Form.edInclinaison);
    Settle();
    const QString Expected =
        QStringLiteral("Inclinée à %1 degrés, en x = %2 y = %3, derrière 2 cartes. ")
            .arg(said)
            .arg(Jack->Left())
            .arg(Jack->Top()) +
        Usage;
    QCOMPARE(Accessible(Jack)->text(QAccessible::Description), Expected);
    const auto Told = Probe.Of(QAccessible::DescriptionChanged, Jack);
    // Turning a card can change several of its properties, yet a reader must hear one description
    // with the final state, not one for each step.
    QVERIFY2(Told.size() == 1, qPrintable(Names(Told)));
    QCOMPARE(Told.front().Description, Expected);
    // No other card changed, so no other card is told of.
    for (int Index : {0, 1, 3, 4}) {
        QVERIFY(Probe.Of(QAccessible::DescriptionChanged, Form.Hand().Cards()[Index]).empty());
    }
}

void TestAccessibility::slidCardTellsItsNewPlace() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    RotImg::TRotateImage* King = Form.Hand().Card(4);
    const QPoint Left(King->Left(), King->Top());
    TAccessibilityProbe Probe;
    const QPoint Grip = OnCardAtStart(Table, 4);
    Table.Press(Grip);
    // The card follows the pointer by the distance from the grip, so a move of (10, 5) shifts Left
    // by 10 and Top by 5. The release comes at the same point and adds nothing to it.
    Table.Move(Grip + QPoint(10, 5));
    Table.Release(Grip + QPoint(10, 5));
    Settle();
    QCOMPARE(QPoint(King->Left(), King->Top()), Left + QPoint(10, 5));
    const QString Expected =
        QStringLiteral("Inclinée à 0 degrés, en x = %1 y = %2, au premier plan. ")
            .arg(Left.x() + 10)
            .arg(Left.y() + 5) +
        Usage;
    QCOMPARE(Accessible(King)->text(QAccessible::Description), Expected);
    // One change of place for the whole drag: neither the press nor the release, which leaves the
    // card where the move put it, may send another.
    QCOMPARE(Probe.Of(QAccessible::LocationChanged, King).size(), std::size_t{1});
    const auto Told = Probe.Of(QAccessible::DescriptionChanged, King);
    QVERIFY2(Told.size() == 1 && Told.front().Description == Expected, qPrintable(Names(Told)));
}

void TestAccessibility::broughtToFrontTellsTheStack() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    TAccessibilityProbe Probe;
    Table.DoubleClick(OnCardAtStart(Table, 1));
    Settle();
    // The desktop's bridge sends a reorder as a signal no reader can read: none is sent.
    for (const auto& Event : Probe.Events())
        QVERIFY2(Event.Type != QAccessible::ObjectReorder, qPrintable(Names(Probe.Events())));
    // Raising card 1 turns the order from back to front 0, 1, 2, 3, 4 into 0, 2, 3, 4, 1. Counting
    // the cards in front of each gives 4 for card 0, none for card 1, then 3, 2 and 1 for cards 2,
    // 3 and 4.
    const QStringList Stacks{"derrière 4 cartes", "au premier plan", "derrière 3 cartes",
                             "derrière 2 cartes", "derrière 1 carte"};
    for (int Index = 0; Index < 5; ++Index) {
        RotImg::TRotateImage* Card = Form.Hand().Card(Index);
        const QString Described = Accessible(Card)->text(QAccessible::Description);
        QVERIFY2(
            Described.endsWith(QStringLiteral(", ") + Stacks[Index] + QStringLiteral(". ") + Usage),
            qPrintable(Described));
        // The ace stays behind four cards: it is not told of.
        QCOMPARE(Probe.Of(QAccessible::DescriptionChanged, Card).size(),
                 std::size_t{Index == 0 ? 0u : 1u});
    }
    // The table's children keep their places: the cards in the deck's order, then the help.
    QAccessibleInterface* Surface = Accessible(Form.TableSurface());
    // Child indexes follow the hand and not the stack. If raising a card moved it among the
    // children, a reader's place in the list would shift under it, and no reorder event would tell
    // it so.
    for (int Index = 0; Index < 5; ++Index)
        QCOMPARE(Surface->child(Index)->object(), Form.Hand().Card(Index));
    QCOMPARE(Surface->child(5)->object(), Form.RE1);

    // The front card brought to the front again changes nothing and tells nothing.
    Probe.Clear();
    // Raising the card did not move it, so the same point still hits it; the second double click
    // finds it in front already.
    Table.DoubleClick(OnCardAtStart(Table, 1));
    Settle();
    QVERIFY(Probe.Of(QAccessible::DescriptionChanged, Form.Hand().Card(1)).empty());
}

void TestAccessibility::readerComingLaterFindsTheTableAsItIs() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    // Without a reader, a fan, then the jack brought to the front.
    QTest::keyClick(Form.edInclinaison, Qt::Key_F5);
    // The card is raised through the control itself and not by a user's gesture, so the
    // description must take the stack as it is when asked, not as some earlier event recorded it.
    Form.Hand().Card(2)->BringToFront();
    Settle();
    TAccessibilityProbe Probe;
    // Run once more with the probe listening: anything left over from the moves before it came
    // would be delivered now and caught by the check on LocationChanged below.
    Settle();
    // The expected places come from the same Fan functions and the form's current sizes. The test
    // therefore holds the descriptions to the layout and does not fix the layout's own numbers.
    const Fan::TCentre Centre =
        Fan::Centre(Form.Width(), Form.Height(), Form.StatusBar1->height(), Form.Panel2->height());
    for (int Index = 0; Index < Form.Hand().Count(); ++Index) {
        const Fan::TPlace Place = Fan::Place(Centre, Index, Form.Hand().Count());
        const QString Described =
            Accessible(Form.Hand().Card(Index))->text(QAccessible::Description);
        QVERIFY2(Described.startsWith(QStringLiteral("Inclinée à %1 degrés, en x = %2 y = %3, ")
                                          .arg(AngleText(Place.Angle))
                                          .arg(Place.Left)
                                          .arg(Place.Top)),
                 qPrintable(Described));
        // It reads every card afresh: the moves before it came are no news to it.
        QVERIFY(Probe.Of(QAccessible::LocationChanged, Form.Hand().Cards()[Index]).empty());
    }
    QVERIFY(Accessible(Form.Hand().Card(2))
                ->text(QAccessible::Description)
                .endsWith(QStringLiteral("au premier plan. ") + Usage));
}

// The rows fix the rule of AngleText: round to two decimals, then drop zeros at the end. So
// 36.123456789 gives "36,12", 45.5 gives "45,5" and not "45,50", and 89.999999 rounds up to "90".
// Rounding comes before the sign is written: -0.001 becomes 0, which must not appear as "-0".
void TestAccessibility::angleIsWrittenAsTheLocaleWritesNumbers_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("written");
    const QLocale French(QLocale::French, QLocale::France);
    QTest::newRow("whole") << 48.0 << French << "48";
    QTest::newRow("half, comma") << 45.5 << French << "45,5";
    QTest::newRow("half, point") << 45.5 << QLocale::c() << "45.5";
    QTest::newRow("a turn's worth of digits, to the hundredth")
        << 36.123456789 << French << "36,12";
    QTest::newRow("just below a whole") << 89.999999 << French << "90";
    QTest::newRow("negative") << -30.25 << French << "-30,25";
    QTest::newRow("a hair below zero is zero, unsigned") << -0.001 << French << "0";
    QTest::newRow("a float's tenth") << double(0.1f) << French << "0,1";
}

void TestAccessibility::angleIsWrittenAsTheLocaleWritesNumbers() {
    QFETCH(double, degrees);
    QFETCH(QLocale, locale);
    QFETCH(QString, written);
    QCOMPARE(AngleText(degrees, locale), written);
}

void TestAccessibility::speedButtonKeysWorkFromEitherEdit_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("key");
    // Two edits by two keys make four rows, so that neither key depends on which edit holds the
    // focus.
    for (const char* Edit : {"edNumCarte", "edInclinaison"}) {
        QTest::addRow("F1 in %s", Edit) << Edit << int(Qt::Key_F1);
        QTest::addRow("F5 in %s", Edit) << Edit << int(Qt::Key_F5);
    }
}

void TestAccessibility::speedButtonKeysWorkFromEitherEdit() {
    QFETCH(QString, edit);
    QFETCH(int, key);
    TTableDriver Table;
    QVERIFY(Table.Ready());
    TForm1& Form = Table.Form();
    auto* Edit = Form.findChild<Vcl::TEdit*>(edit);
    // Focus taken with the Tab reason makes a line edit select its whole text. The last check of
    // the test relies on it: the selection must still be the full text after the key.
    Edit->setFocus(Qt::TabFocusReason);
    // Focus arrives only once the window system has made the window active, so it is waited for
    // rather than assumed.
    QVERIFY(QTest::qWaitFor([&] { return Edit->hasFocus(); }));
    const QString Typed = Edit->text();
    QVERIFY(Form.RE1->isVisible());

    TAccessibilityProbe Probe;
    QTest::keyClick(Edit, Qt::Key(key));
    Settle();
    if (key == Qt::Key_F1) {
        // The help is visible at the start, so the first F1 hides it and the second brings it
        // back: the key toggles.
        QVERIFY(!Form.RE1->isVisible());
        QTest::keyClick(Edit, Qt::Key(key));
        QVERIFY(Form.RE1->isVisible());
    } else {
        // Laying the fan hides the help text too, so it does not cover the cards.
        QVERIFY(!Form.RE1->isVisible());
        const Fan::TCentre Centre = Fan::Centre(Form.Width(), Form.Height(),
                                                Form.StatusBar1->height(), Form.Panel2->height());
        for (int Index = 0; Index < Form.Hand().Count(); ++Index) {
            const Fan::TPlace Place = Fan::Place(Centre, Index, Form.Hand().Count());
            const RotImg::TRotateImage* Card = Form.Hand().Card(Index);
            QCOMPARE(QPoint(Card->Left(), Card->Top()), QPoint(Place.Left, Place.Top));
            // Both sides are cast to double so that QCOMPARE gets one type and compares with its
            // tolerance for floating-point numbers.
            QCOMPARE(double(Card->Angle()), double(Place.Angle));
            // Turned, moved and raised, each card is told of once, in its place in the fan.
            const auto Told = Probe.Of(QAccessible::DescriptionChanged, Card);
            QVERIFY2(Told.size() == 1, qPrintable(Names(Told)));
            QVERIFY2(Told.front().Description.startsWith(
                         QStringLiteral("Inclinée à %1 degrés, en x = %2 y = %3, ")
                             .arg(AngleText(Place.Angle))
                             .arg(Place.Left)
                             .arg(Place.Top)),
                     qPrintable(Told.front().Description));
        }
    }
    // The key changed no text and left the focus where it was; the buttons never take it.
    QCOMPARE(Edit->text(), Typed);
    QVERIFY(Edit->hasFocus());
    QCOMPARE(Edit->selectedText(), Typed);
}

// Angles grow counter-clockwise, so from 0 a turn to the left gives 15 and one to the right gives
// -15. The stack column shows that turning leaves a card at its depth: card 2 stays behind two
// cards. Raising card 0 in turn leaves its angle at 0.
void TestAccessibility::cardActionsTurnAndRaiseTheCard_data() {
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QString>("stack");
    QTest::newRow("left turns counter-clockwise")
        << 2 << "Tourner à gauche" << 15.0 << "derrière 2 cartes";
    QTest::newRow("right turns clockwise") << 4 << "Tourner à droite" << -15.0 << "au premier plan";
    QTest::newRow("front raises the card")
        << 0 << "Amener au premier plan" << 0.0 << "au premier plan";
}

void TestAccessibility::cardActionsTurnAndRaiseTheCard() {
    QFETCH(int, card);
    QFETCH(QString, action);
    QFETCH(double, angle);
    QFETCH(QString, stack);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    RotImg::TRotateImage* Card = Form.Hand().Card(card);
    QAccessibleActionInterface* Actions = Accessible(Card)->actionInterface();
    QVERIFY(Actions != nullptr);
    const QStringList Offered = Actions->actionNames();
    // Only the first three names are compared, so an image may offer further actions after them,
    // but these three must keep their order.
    QCOMPARE(Offered.mid(0, 3),
             QStringList({"Amener au premier plan", "Tourner à gauche", "Tourner à droite"}));
    TAccessibilityProbe Probe;
    // The action goes straight to the card's interface, by name and without giving the card the
    // focus, as a screen reader would call it.
    Actions->doAction(action);
    Settle();
    QCOMPARE(double(Card->Angle()), angle);
    const QString Described = Accessible(Card)->text(QAccessible::Description);
    // Arg writes the double in its shortest form, so 15.0 becomes "15" and matches the text of a
    // whole angle. The y stays 80 because none of the three actions moves the card's top.
    QVERIFY2(Described.startsWith(QStringLiteral("Inclinée à %1 degrés, en x = %2 y = 80, %3.")
                                      .arg(angle)
                                      .arg(Card->Left())
                                      .arg(stack)),
             qPrintable(Described));
    QCOMPARE(Probe.Of(QAccessible::DescriptionChanged, Card).size(), std::size_t{1});
    // The hidden template is no card: it offers none of them.
    QVERIFY(!Accessible(Form.RotateImage1)->actionInterface()->actionNames().contains(action));
}

void TestAccessibility::objectAtAPointIsTheCardShownThere() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    // The fan turns the cards, so their square controls overlap well beyond the pictures in them.
    // That makes points where a card's square holds the point but another card, or the table, is
    // what shows. It also hides the help text, which would cover part of the picture.
    QTest::keyClick(Form.edInclinaison, Qt::Key_F5);
    QAccessibleInterface* Surface = Accessible(Form.TableSurface());
    // Every point of the window: the object there is the card the colour key reads there,
    // or none, whatever squares hold the point.
    int Cards = 0;
    // The picture is taken once, since asking for objects changes nothing on the table. Reading it
    // at the window's own X and Y takes one image pixel for each window unit.
    const QImage Shown = Form.grab().toImage();
    // A grid of every seventh point in both directions: 70 rows, from Y = 40 to 523, keep the test
    // quick and still cross each part of the fan.
    for (int Y = 40; Y < 530; Y += 7) {
        for (int X = 0; X < Shown.width(); X += 7) {
            const QRgb Colour = Shown.pixel(X, Y);
            // The colour of a card's pixel carries its index; a negative result means that no card
            // shows there, and the table must then answer with no object at all.
            const int Expected = ColorKey::DecodeCardIndex(
                static_cast<std::uint8_t>(qRed(Colour)), static_cast<std::uint8_t>(qGreen(Colour)),
                static_cast<std::uint8_t>(qBlue(Colour)));
            const QPoint Global = Form.mapToGlobal(QPoint(X, Y));
            QAccessibleInterface* There = Surface->childAt(Global.x(), Global.y());
            QObject* Seen = There != nullptr ? There->object() : nullptr;
            QObject* Wanted = Expected >= 0 ? Form.Hand().Card(Expected) : nullptr;
            QVERIFY2(
                Seen == Wanted,
                qPrintable(QStringLiteral("at %1, %2: card %3 shown").arg(X).arg(Y).arg(Expected)));
            Cards += Expected >= 0;
        }
    }
    // Guards against a test that passes for nothing: if the grab came out blank, each point would
    // expect no card and agree with an empty answer.
    QVERIFY(Cards > 1000);
    // The help text, shown again, lies above every card.
    QTest::keyClick(Form.edInclinaison, Qt::Key_F1);
    const QPoint Help = Form.RE1->mapToGlobal(Form.RE1->rect().center());
    QCOMPARE(Surface->childAt(Help.x(), Help.y())->object(), Form.RE1);
}

// The number 8 names no card of the five, so Enter must say so instead of staying silent. In the
// F1 and F5 rows the same 8 shows that these keys pay no attention to what the edits hold.
void TestAccessibility::keysThatMoveNoFocusAreAnnounced_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("angle");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("said");
    QTest::newRow("Enter inclines a card")
        << "5"
        << "45,5" << int(Qt::Key_Return) << "Roi de cœur, inclinée à 45,5 degrés";
    QTest::newRow("Enter with a number of no card")
        << "8"
        << "30" << int(Qt::Key_Return) << "Aucune carte n°8";
    QTest::newRow("F1 hides the help") << "8"
                                       << "30" << int(Qt::Key_F1) << "Aide masquée";
    QTest::newRow("F5 lays the fan") << "8"
                                     << "30" << int(Qt::Key_F5) << "Cartes en éventail";
}

void TestAccessibility::keysThatMoveNoFocusAreAnnounced() {
    QFETCH(QString, number);
    QFETCH(QString, angle);
    QFETCH(int, key);
    QFETCH(QString, said);
    // The typed angle "45,5" needs a locale with a decimal comma to be read, and the announcement
    // writes it back with the same one.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    TTableDriver Table;
    TForm1& Form = Table.Form();
    auto* Announcement = Form.findChild<TAnnouncement*>();
    QVERIFY(Announcement != nullptr);
    QAccessibleInterface* Notice = Accessible(Announcement);
    QCOMPARE(Notice->role(), QAccessible::Notification);
    // The notice must hang in the form's accessible tree: a reader resolves the event's object
    // through its parents, and an object outside the tree could not be placed.
    QVERIFY(Accessible(&Form)->indexOfChild(Notice) >= 0);
    Form.edNumCarte->setText(number);
    Form.edInclinaison->setText(angle);
    TAccessibilityProbe Probe;
    // The key goes to the number edit, so the Enter row also shows that Enter works there and not
    // only in the angle edit.
    QTest::keyClick(Form.edNumCarte, Qt::Key(key));
    Settle();
    // A reader speaks a notification that shows, by its name; it is never seen.
    const auto Shown = Probe.Of(QAccessible::ObjectShow, Announcement);
    // Exactly one event: a second would make the reader say the sentence twice.
    QCOMPARE(Shown.size(), std::size_t{1});
    QCOMPARE(Shown.front().Name, said);
    QVERIFY(!Announcement->isVisible());
    QCOMPARE(Form.edNumCarte->text(), number);
}

void TestAccessibility::keysAndActionsOnACardAreAnnouncedDragsAreNot() {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    TTableDriver Table;
    TForm1& Form = Table.Form();
    auto* Announcement = Form.findChild<TAnnouncement*>();
    Form.Hand().SetFocused(0);
    TAccessibilityProbe Probe;
    // Returns the announcements since the last call and then empties the probe, so each comparison
    // below sees only the effect of the step just before it. It does not call Settle: an
    // announcement is expected as soon as the key or action returns.
    const auto Said = [&] {
        QStringList Texts;
        for (const auto& Event : Probe.Of(QAccessible::ObjectShow, Announcement))
            Texts << Event.Name;
        Probe.Clear();
        return Texts;
    };
    QWidget* Focused = QApplication::focusWidget();
    QCOMPARE(Focused, Form.Hand().Card(0));
    QTest::keyClick(Focused, Qt::Key_PageUp);
    QCOMPARE(Said(), QStringList{"Inclinée à 15 degrés"});
    // Shift makes the step 1 degree instead of 15, and Page Down turns clockwise: 15 - 1 = 14.
    QTest::keyClick(Focused, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(Said(), QStringList{"Inclinée à 14 degrés"});
    QTest::keyClick(Focused, Qt::Key_Right);
    QCOMPARE(Said(), QStringList{"En x = 31 y = 80"});
    QTest::keyClick(Focused, Qt::Key_Home);
    QCOMPARE(Said(), QStringList{"Au premier plan"});
    Accessible(Form.Hand().Card(2))
        ->actionInterface()
        ->doAction(QStringLiteral("Tourner à droite"));
    // Card 2 does not have the focus and is announced all the same, from 0 to -15. The sentence
    // leaves out the card's name, which the Enter key in the edits does include, because here the
    // reader is already on the card.
    QCOMPARE(Said(), QStringList{"Inclinée à -15 degrés"});
    // Whoever drags the king with the mouse sees it move: nothing is said.
    const QPoint Grip = OnCardAtStart(Table, 4);
    Table.Press(Grip);
    Table.Move(Grip + QPoint(10, 5));
    Table.Release(Grip + QPoint(10, 5));
    // Lets anything delayed come out first, so that the empty list proves silence and not merely
    // an announcement still on its way.
    Settle();
    QCOMPARE(Said(), QStringList());
}

// The class carries Q_OBJECT and is defined in a source file, so the moc output has to be included
// after it, as is done below; without it the slots' meta-object would be missing when the test is
// linked.
CARDTABLE_TEST_MAIN(TestAccessibility)
#include "AccessibilityTest.moc"
