// SPDX-License-Identifier: MIT
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTest>

#include <cmath>

#include "TableDriver.h"
#include "app/Deck.h"
#include "vcl/Forms.h"

// Checks the main window as a user meets it, along with the deck, icon and text helpers behind it.
// Tests that need a window build their own TTableDriver, so moved cards, edited texts and hidden
// panels do not carry over from one test to the next. The application object and the clipboard are
// shared by them all. Input goes through the toolkit's event delivery, and the results are read
// back from widgets, pixels and the hand of cards. Menus and error boxes may block the code that
// opens them, so they are read and closed from a timer while they are open.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void opensAsDescribed();
    void topBarReadsInOrder();
    void helpTextHasItsNineLines();
    void templateIsHiddenAtItsAutomaticSize();
    void tabCyclesThroughTheEditsTheHelpAndTheCards();
    void bothEditsOfferTheirKeysToTheSameHandler();
    // QTest calls the slot with the _data ending first, then runs the test of the same name once
    // for each row it added. The two names must stay in step, or the test would fetch columns that
    // do not exist.
    void focusByAClickSelectsUnlessLeft_data();
    void focusByAClickSelectsUnlessLeft();
    void copyFromTheMenuTakesThePartSelected();
    void builtInTextsReadFrench_data();
    void builtInTextsReadFrench();
    void maximisingIsRefused();
    void resizingMovesOnlyTheBars();
    void shrinkingBringsUpScrollBars();
    void failingHandlerShowsTheErrorBoxAndGoesOn();
    void errorBoxText_data();
    void errorBoxText();
    void titleComesFromTheProgramFile_data();
    void titleComesFromTheProgramFile();
    void deckHandsOutIndependentOpaqueBitmaps();
    void programIconHasEverySizeAsDrawn();
    void helpGlyphIsDrawnForEachDensity_data();
    void helpGlyphIsDrawnForEachDensity();
    void helpGlyphBetweenWholeScalesIsCopiedFromAFinerDrawing_data();
    void helpGlyphBetweenWholeScalesIsCopiedFromAFinerDrawing();
    void copyToAGridKeepsTheOutermostPixels_data();
    void copyToAGridKeepsTheOutermostPixels();
};

namespace {

// What a right press at At (in Target's coordinates) opens, while it is open: the menu's
// entries without their mnemonics and shortcuts, and whatever Seen does with it. The menu is
// then closed with Escape, as a user would leave it, and the button released.
QStringList ContextMenuAt(TTableDriver& Table, QWidget* Target, QPoint At,
                          const std::function<void(QMenu&)>& Seen = {}) {
    QStringList Entries;
    // Written by the timer's handler and read by the wait below. The handler holds references to
    // these locals, and the timer dies with them when the function returns.
    bool Done = false;
    QTimer Poll;
    Poll.setInterval(10);
    // Some menus block the press until they close, others open and let it return.
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        // Stays null until a popup is open, so the early ticks do nothing.
        auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (Menu == nullptr)
            return;
        // Stopped before the menu is touched, so the entries are gathered once even if the menu
        // stays open beyond the next tick.
        Poll.stop();
        for (const QAction* Action : Menu->actions()) {
            // The label ends at the tab that precedes the shortcut, and the ampersand marks the
            // mnemonic: "&Copier\tCtrl+C" is listed as "Copier".
            if (!Action->isSeparator())
                Entries << Action->text().split(QLatin1Char('\t')).front().remove(QLatin1Char('&'));
        }
        if (Seen)
            Seen(*Menu);
        // Seen may have closed the menu already by clicking an entry. The pointer is only compared
        // here, and the key is sent only if that same menu is still open.
        if (QApplication::activePopupWidget() == Menu)
            QTest::keyClick(Menu, Qt::Key_Escape);
        Done = true;
    });
    // Must run before the press: a menu that blocks the press would otherwise wait for a timer
    // that has not been started.
    Poll.start();
    const QPoint InWindow = Target->mapTo(&Table.Form(), At);
    Table.Press(InWindow, Qt::RightButton);
    // Handles events for up to two seconds, which gives a menu that let the press return time to
    // open and be read. If the press blocked, Done is already set and this returns at once.
    const bool Opened = QTest::qWaitFor([&] { return Done; }, 2000);
    // Sent whether or not a menu came, so the right button is not left held for what follows.
    Table.Release(InWindow, Qt::RightButton);
    return Opened ? Entries : QStringList{QStringLiteral("no menu opened")};
}

} // namespace

void TestMainWindow::opensAsDescribed() {
    TTableDriver Table;
    QVERIFY(Table.Ready());
    TForm1& Form = Table.Form();
    QCOMPARE(Form.size(), QSize(973, 568));
    // Holds on a screen with room for 156 + 973 = 1129 units across and 182 + 568 = 750 down; on a
    // smaller one the window is moved up or left when it opens.
    QCOMPARE(Form.pos(), QPoint(156, 182));
    // A blank title: an empty one would make the toolkit show the program's name there.
    QVERIFY(Form.windowTitle().trimmed().isEmpty() && !Form.windowTitle().isEmpty());
    QVERIFY(!(Form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(Form.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.edInclinaison));
    // The angle is selected as the window opens, so typing replaces it straight away.
    QCOMPARE(Form.edInclinaison->selectedText(), QStringLiteral("30"));
    QVERIFY(Form.RE1->isVisible());
    QVERIFY(Form.StatusBar1->SimpleText().isEmpty());
    QVERIFY(Form.StatusBar1->isSizeGripEnabled());
    // Only the window's own scroll bars are wanted. The help text has one of its own deeper in the
    // tree, which a recursive search would find as well.
    const auto ScrollBars = Form.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly);
    for (const QScrollBar* Bar : ScrollBars) {
        QVERIFY(!Bar->isVisible());
    }
    QCOMPARE(Form.Panel2->geometry(), QRect(0, 0, 973, 33));
    // The bar ends at the window's lower edge: 542 + 26 = 568.
    QCOMPARE(Form.StatusBar1->geometry(), QRect(0, 542, 973, 26));
    QCOMPARE(Form.Panel2->palette().color(QPalette::Window), QColor(192, 192, 192));
    // The teal table shows wherever no control lies.
    QCOMPARE(Table.Shown().pixel(900, 300), qRgb(0, 128, 128));
    QCOMPARE(Form.font().pixelSize(), 11);
    QCOMPARE(Form.edInclinaison->toolTip(), QStringLiteral("Enter pour incliner"));
    QCOMPARE(Form.edNumCarte->toolTip(), QStringLiteral("Enter pour incliner"));
    QCOMPARE(Form.bAide->toolTip(), QStringLiteral("Mini-Aide (combinaisons de touches)"));
    QVERIFY(Form.bJeuEnEventail->toolTip().isEmpty());
    QCOMPARE(Form.bAide->toolTipDuration(), Vcl::HintHideMs);
    QCOMPARE(Form.bAide->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), Vcl::HintPauseMs);
    // The buttons take no focus, so a click on one leaves it where it was and the Tab order passes
    // them by.
    QCOMPARE(Form.bAide->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Form.bJeuEnEventail->focusPolicy(), Qt::NoFocus);
    // The help ends at y = 388 + 137 = 525, the figure the scroll bar test depends on.
    QCOMPARE(Form.RE1->geometry(), QRect(324, 388, 381, 137));
}

// Whatever maximises the window (a frame that draws the button anyway, a desktop shortcut),
// it comes back to its own place and size.
void TestMainWindow::maximisingIsRefused() {
    TTableDriver Table;
    QVERIFY(Table.Ready());
    TForm1& Form = Table.Form();
    // Set from code, since the window has no maximise button to press.
    Form.setWindowState(Qt::WindowMaximized);
    // The retrying checks handle events until the condition holds or time runs out, because the
    // window need not be back by the time the call above returns.
    QTRY_VERIFY(!(Form.windowState() & Qt::WindowMaximized));
    QTRY_COMPARE(Form.size(), QSize(973, 568));
    QCOMPARE(Form.pos(), QPoint(156, 182));
}

void TestMainWindow::topBarReadsInOrder() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    struct Item {
        QWidget* Widget;
        QString Text;
    };
    // The rows stand in the order expected on the screen, from left to right; the loop checks the
    // positions against that order.
    const Item Items[] = {{Form.Label1, QStringLiteral("Incliner Carte n°")},
                          {Form.edNumCarte, QStringLiteral("8")},
                          {Form.Label3, QStringLiteral("à")},
                          {Form.edInclinaison, QStringLiteral("30")},
                          {Form.Label2, QStringLiteral("Degrés")},
                          {Form.bJeuEnEventail, QStringLiteral("Jeu en éventail")},
                          {Form.bAide, QStringLiteral("Aide")}};
    int Right = 0;
    for (const Item& Entry : Items) {
        // Labels, edits and buttons share no base class with a text() of its own, but each has a
        // "text" property, so one loop can read them all.
        QString Text = Entry.Widget->property("text").toString();
        QCOMPARE(Text, Entry.Text);
        // Each reads to the right of the one before, and shows its whole text.
        QVERIFY2(Entry.Widget->x() >= Right, qPrintable(Entry.Text));
        // This is the last pixel column inside the widget, x + width - 1, which the next one may
        // not start before.
        Right = Entry.Widget->geometry().right();
        if (auto* Label = qobject_cast<QLabel*>(Entry.Widget)) {
            // A label narrower than its text would cut it off. The measure uses the label's own
            // font, so it holds for whatever font is in use.
            QVERIFY(Label->width() >= Label->fontMetrics().horizontalAdvance(Text));
        }
    }
    QVERIFY(!Form.bAide->icon().isNull());
}

void TestMainWindow::helpTextHasItsNineLines() {
    TTableDriver Table;
    const QStringList Lines = Table.Form().RE1->toPlainText().split(QLatin1Char('\n'));
    // The three blank lines count among the nine. The comparison is exact, down to the space that
    // ends the third line.
    const QStringList Expected = {
        QStringLiteral("Pour riper une carte : Riper lentement avec bouton-Gauche-souris enfonçé."),
        QString(),
        QStringLiteral("Pour tourner une carte : "),
        QStringLiteral("- Riper très lentement avec bouton-Droit-souris enfonçé,"),
        QStringLiteral("- ou utiliser les Edit de saisie du haut."),
        QString(),
        QStringLiteral("Pour ramener une carte en avant-plan : Double-cliquer sur elle."),
        QString(),
        QStringLiteral("Pour Fermer cette aide cliquer sur le bouton Aide.")};
    QCOMPARE(Lines, Expected);
    // Lines wrap at the widget's width, so there is nothing to scroll sideways and the horizontal
    // bar can stay off.
    QCOMPARE(Table.Form().RE1->lineWrapMode(), QTextEdit::WidgetWidth);
    QCOMPARE(Table.Form().RE1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestMainWindow::templateIsHiddenAtItsAutomaticSize() {
    TTableDriver Table;
    RotImg::TRotateImage* Template = Table.Form().RotateImage1;
    QVERIFY(!Template->isVisible());
    QCOMPARE(Template->Tag(), -23);
    // The square fits the picture at any angle to within a pixel: the 71 x 96 picture checked
    // below has a diagonal of about 119.4.
    QCOMPARE(Vcl::ToQRect(Template->BoundsRect()), QRect(764, 404, 119, 119));
    QVERIFY(Template->Center());
    QVERIFY(Template->AutoSize());
    QCOMPARE(Template->Color(), Vcl::clTeal);
    QCOMPARE(Template->Picture()->Width(), 71);
    QCOMPARE(Template->Picture()->Height(), 96);
    // The loading flag must be gone once the window is built.
    QVERIFY(!Template->ComponentStateHas(Vcl::csLoading));
    // All four handlers have to be assigned; a single empty one fails the check.
    QVERIFY(Template->OnMouseDown && Template->OnMouseMove && Template->OnMouseUp &&
            Template->OnDblClick);
    QCOMPARE(Vcl::ToQRect(Table.Form().Image1->BoundsRect()), QRect(40, 424, 109, 93));
}

void TestMainWindow::tabCyclesThroughTheEditsTheHelpAndTheCards() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    // The target is looked up at each call, because the previous Tab has moved the focus.
    const auto Tab = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
    const auto BackTab = [&] {
        // Shift and Tab together reach a widget as the separate key Backtab, with the modifier
        // still set.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    };
    const auto Card = [&](int Index) { return static_cast<QWidget*>(Form.Hand().Card(Index)); };
    // The round starts at the angle edit, which has the focus when the window opens.
    Tab();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.edNumCarte));
    QCOMPARE(Form.edNumCarte->selectedText(), QStringLiteral("8"));
    Tab();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.RE1));
    // Unlike the edits, the help text takes the focus without selecting its content.
    QVERIFY(!Form.RE1->textCursor().hasSelection());
    for (int Index = 0; Index < 5; ++Index) {
        Tab();
        QCOMPARE(QApplication::focusWidget(), Card(Index));
        // The hand keeps its own record of the focused card, which has to follow the widget focus
        // through all five cards.
        QCOMPARE(Form.Hand().Focused(), Index);
    }
    Tab();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.edInclinaison));
    QCOMPARE(Form.edInclinaison->selectedText(), QStringLiteral("30"));
    // Leaving the last card clears that record; -1 means no card has the focus.
    QCOMPARE(Form.Hand().Focused(), -1);
    BackTab();
    QCOMPARE(QApplication::focusWidget(), Card(4));
    for (int Index = 3; Index >= 0; --Index) {
        BackTab();
        QCOMPARE(QApplication::focusWidget(), Card(Index));
    }
    BackTab();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.RE1));
    // Moves the focus from the help to the first card, so the help does not hold it when it is
    // hidden next.
    Tab();

    // With the help hidden, the last box leads to the first card, and back.
    Form.bAide->click();
    QVERIFY(!Form.RE1->isVisible());
    // Puts the focus at a known start for the shorter round, which now has only the two edits and
    // the cards.
    Form.edInclinaison->setFocus(Qt::OtherFocusReason);
    Tab();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.edNumCarte));
    Tab();
    QCOMPARE(QApplication::focusWidget(), Card(0));
    BackTab();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.edNumCarte));
}

void TestMainWindow::bothEditsOfferTheirKeysToTheSameHandler() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    for (Vcl::TEdit* Edit : {Form.edInclinaison, Form.edNumCarte}) {
        Vcl::TObject* Sender = nullptr;
        QChar Seen;
        // A copy of the window's own handler. The wrapper calls it, so the edit goes on behaving
        // as usual while the test listens.
        const Vcl::TKeyPressEvent Handler = Edit->OnKeyPress;
        // The key is passed by reference and handed on the same way, so a change the real handler
        // makes to it still reaches the edit.
        Edit->OnKeyPress = [&](Vcl::TObject* From, QChar& Key) {
            Sender = From;
            Seen = Key;
            Handler(From, Key);
        };
        QTest::keyClick(Edit, Qt::Key_7);
        QCOMPARE(Sender, static_cast<Vcl::TObject*>(Edit));
        QCOMPARE(Seen, QLatin1Char('7'));
        // Has to be put back within the loop: the wrapper refers to Sender, Seen and Handler,
        // which end with this pass, and a later key press would use them after that.
        Edit->OnKeyPress = Handler;
    }
    // Enter in either edit inclines the card named by the edits.
    Form.edNumCarte->setText(QStringLiteral("2"));
    Form.edInclinaison->setText(QStringLiteral("15"));
    Table.Enter(Form.edNumCarte);
    // The edit counts cards from 1 and the hand from 0, so "2" in the edit is Card(1).
    QCOMPARE(double(Form.Hand().Card(1)->Angle()), 15.0);
    Form.edInclinaison->setText(QStringLiteral("25"));
    Table.Enter(Form.edInclinaison);
    // The angle is set, not added: 25 after 15 gives 25, not 40.
    QCOMPARE(double(Form.Hand().Card(1)->Angle()), 25.0);
}

void TestMainWindow::focusByAClickSelectsUnlessLeft_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("selected");
    // The button travels as an int, a type QTest can store in a column without further
    // registration.
    QTest::newRow("left click: the caret goes where the click was") << int(Qt::LeftButton) << "";
    QTest::newRow("right click: the whole text, ready to be replaced")
        << int(Qt::RightButton) << "8";
}

void TestMainWindow::focusByAClickSelectsUnlessLeft() {
    QFETCH(int, button);
    QFETCH(QString, selected);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    // The focus has to start in the other edit; otherwise the click would not be what brings it to
    // the card number.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.edInclinaison));
    const QPoint Middle = Form.edNumCarte->rect().center();
    // The selection is checked twice for the right button: while the menu is open, through the
    // callback, and again after it has closed.
    if (button == Qt::RightButton) {
        QString WhileOpen;
        ContextMenuAt(Table, Form.edNumCarte, Middle,
                      [&](QMenu&) { WhileOpen = Form.edNumCarte->selectedText(); });
        QCOMPARE(WhileOpen, selected);
    } else {
        // The driver works in the window's coordinates, so the middle of the edit is converted
        // first.
        const QPoint InWindow = Form.edNumCarte->mapTo(&Form, Middle);
        Table.Press(InWindow);
        Table.Release(InWindow);
    }
    // The window's own focus: the headless platform may leave the window inactive after a
    // menu, which takes no focus from the edit.
    QCOMPARE(Form.focusWidget(), static_cast<QWidget*>(Form.edNumCarte));
    QCOMPARE(Form.edNumCarte->selectedText(), selected);
}

void TestMainWindow::copyFromTheMenuTakesThePartSelected() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.edInclinaison->setText(QStringLiteral("12345"));
    // Three characters from index 1, which leaves "234" out of "12345". A copy of the whole text
    // would therefore show.
    Form.edInclinaison->setSelection(1, 3);
    // Emptied first, so text left by something else cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    // The focus goes to the menu while it is open and comes back when it closes; it never
    // left the edit as far as the user can tell, so the selection stays as it was.
    ContextMenuAt(Table, Form.edInclinaison, Form.edInclinaison->rect().center(), [](QMenu& Menu) {
        // The entry that shows the copy shortcut, in whatever language.
        const QString Shortcut =
            QLatin1Char('\t') + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText);
        QAction* Copy = nullptr;
        for (QAction* Action : Menu.actions())
            if (Action->text().endsWith(Shortcut))
                Copy = Action;
        // Inside the callback a failed check leaves only the callback. The failure is recorded all
        // the same, and ContextMenuAt still closes the menu.
        QVERIFY(Copy != nullptr && Copy->isEnabled());
        // A real click on the entry's place, which also closes the menu before ContextMenuAt looks
        // at it again.
        QTest::mouseClick(&Menu, Qt::LeftButton, Qt::NoModifier,
                          Menu.actionGeometry(Copy).center());
    });
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("234"));
    QCOMPARE(Form.focusWidget(), static_cast<QWidget*>(Form.edInclinaison));
    QCOMPARE(Form.edInclinaison->selectedText(), QStringLiteral("234"));
}

void TestMainWindow::builtInTextsReadFrench_data() {
    // Either one of the two special words tested for in the test or the object name of a child
    // widget, which is then looked up by that name.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("texts");
    // The entries are listed in menu order, without separators, and are compared in that order.
    const QStringList EditMenu = {QStringLiteral("Annuler"),          QStringLiteral("Rétablir"),
                                  QStringLiteral("Couper"),           QStringLiteral("Copier"),
                                  QStringLiteral("Coller"),           QStringLiteral("Supprimer"),
                                  QStringLiteral("Tout sélectionner")};
    QTest::newRow("menu of the card number") << "edNumCarte" << EditMenu;
    QTest::newRow("menu of the angle") << "edInclinaison" << EditMenu;
    // The help is there to be read: its menu copies and selects, and offers nothing else.
    QTest::newRow("menu of the help text")
        << "RE1" << QStringList{QStringLiteral("Copier"), QStringLiteral("Tout sélectionner")};
    QTest::newRow("menu of the help text's scroll bar")
        << "RE1 scroll bar"
        << QStringList{QStringLiteral("Défiler jusqu'ici"),
                       QStringLiteral("Haut"),
                       QStringLiteral("Bas"),
                       QStringLiteral("Page précédente"),
                       QStringLiteral("Page suivante"),
                       QStringLiteral("Défiler vers le haut"),
                       QStringLiteral("Défiler vers le bas")};
    QTest::newRow("buttons of a dialog")
        << "dialog"
        << QStringList{QStringLiteral("OK"), QStringLiteral("Annuler"), QStringLiteral("Fermer")};
}

// Every text the toolkit itself shows is French too, whatever the session's language; the
// numbers keep the user's own decimal separator.
void TestMainWindow::builtInTextsReadFrench() {
    QFETCH(QString, where);
    QFETCH(QStringList, texts);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    QStringList Shown;
    if (where == QLatin1String("dialog")) {
        // The box is not shown; its standard buttons get their texts when they are made, which is
        // enough to check the translation.
        QDialogButtonBox Buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                 QDialogButtonBox::Close);
        for (const QAbstractButton* Button : Buttons.buttons())
            Shown << Button->text().remove(QLatin1Char('&'));
        // Both lists are sorted because the order of a dialog's buttons depends on the platform's
        // conventions.
        Shown.sort();
        texts.sort();
    } else if (where == QLatin1String("RE1 scroll bar")) {
        // The help's own scroll bar, not one of the window's.
        QScrollBar* Bar = Form.RE1->verticalScrollBar();
        Shown = ContextMenuAt(Table, Bar, Bar->rect().center());
    } else {
        auto* Target = Form.findChild<QWidget*>(where);
        QVERIFY(Target != nullptr);
        // A text edit receives mouse events on its viewport, so the press has to be aimed there
        // rather than at the frame around it.
        if (auto* Help = qobject_cast<QTextEdit*>(Target))
            Target = Help->viewport();
        Shown = ContextMenuAt(Table, Target, Target->rect().center());
    }
    QCOMPARE(Shown, texts);
    // The French texts must not bring a French number format with them: the default locale has to
    // agree with the system's on the decimal separator.
    QCOMPARE(QLocale().decimalPoint(), QLocale::system().decimalPoint());
}

void TestMainWindow::resizingMovesOnlyTheBars() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    // The places are taken before resizing, so the checks below compare them with what they were.
    const QRect Help = Form.RE1->geometry();
    const QRect Template = Vcl::ToQRect(Form.RotateImage1->BoundsRect());
    const QRect Image = Vcl::ToQRect(Form.Image1->BoundsRect());
    Form.resize(1200, 700);
    QCOMPARE(Form.Panel2->geometry(), QRect(0, 0, 1200, 33));
    // The status bar follows the new lower edge, 700 - 26 = 674, and keeps its height of 26 while
    // its width grows to 1200.
    QCOMPARE(Form.StatusBar1->geometry(), QRect(0, 674, 1200, 26));
    QCOMPARE(Form.RE1->geometry(), Help);
    QCOMPARE(Vcl::ToQRect(Form.RotateImage1->BoundsRect()), Template);
    QCOMPARE(Vcl::ToQRect(Form.Image1->BoundsRect()), Image);
    QCOMPARE(Form.Hand().Card(4)->Left(), 402);
    // This point lies outside the former 973 x 568 area, so it shows that the newly gained part is
    // painted in the table's teal.
    QCOMPARE(Table.Shown().pixel(1150, 650), qRgb(0, 128, 128));
}

void TestMainWindow::shrinkingBringsUpScrollBars() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    // Tells whether the window's own bar in that direction is showing; the help's inner bar is
    // left out by searching direct children only.
    const auto Visible = [&](Qt::Orientation Direction) {
        for (const QScrollBar* Bar : Form.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            if (Bar->orientation() == Direction && Bar->isVisible())
                return true;
        return false;
    };
    Form.resize(600, 568); // the last card reaches to x = 656
    // Only the width falls short here, so one bar must not bring the other with it.
    QVERIFY(Visible(Qt::Horizontal));
    QVERIFY(!Visible(Qt::Vertical));
    Form.resize(973, 450); // the help text reaches to y = 525, below the status bar's top
    QVERIFY(!Visible(Qt::Horizontal));
    // At a height of 450 the status bar starts at 450 - 26 = 424, and the help's end at 525 no
    // longer fits above it.
    QVERIFY(Visible(Qt::Vertical));
    // Scrolling moves what lies on the table, not the bars.
    QScrollBar* Bar = nullptr;
    for (QScrollBar* Each : Form.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (Each->orientation() == Qt::Vertical)
            Bar = Each;
    // At the far end of the scroll, the lowest control should just touch what lies beneath it.
    Bar->setValue(Bar->maximum());
    // The help's lower edge meets the status bar, or the horizontal bar if that shows. The
    // vertical bar's width serves as the horizontal one's height, as both have the same thickness.
    QCOMPARE(Form.RE1->mapTo(&Form, QPoint(0, 0)).y() + Form.RE1->height(),
             Form.StatusBar1->y() - (Visible(Qt::Horizontal) ? Bar->width() : 0));
    QCOMPARE(Form.Panel2->y(), 0);
    // Back at the first size everything fits, so the bar must go and take its scroll offset with
    // it.
    Form.resize(973, 568);
    QVERIFY(!Visible(Qt::Vertical));
    // The scroll ends with the bar, and every control is back at its place.
    QCOMPARE(Form.TableSurface()->ScrollPosition(), QPoint(0, 0));
    QCOMPARE(Form.RE1->pos(), QPoint(324, 388));
    QCOMPARE(Form.Hand().Card(4)->Top(), 80);
}

void TestMainWindow::failingHandlerShowsTheErrorBoxAndGoesOn() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.edNumCarte->setText(QStringLiteral("abc"));
    // The box is modal and would block here; the helper reads it and clicks OK from a timer. If no
    // box came, the text stays empty and the next check fails.
    const TErrorBox Box = ExpectErrorBox([&] { Table.Enter(Form.edNumCarte); });
    QCOMPARE(Box.Text, QStringLiteral("'abc' n'est pas une valeur entière correcte."));
    QCOMPARE(Box.Title, Vcl::Application()->Title());
    QCOMPARE(Box.Icon, QMessageBox::Critical);
    QCOMPARE(Box.Buttons, 1);
    // The program goes on: the next command works.
    Form.edNumCarte->setText(QStringLiteral("1"));
    // Shows that the failure did not stop the handler from working again.
    Table.Enter(Form.edNumCarte);
    // The angle comes from the other edit, which still holds the 30 it opened with.
    QCOMPARE(double(Form.Hand().Card(0)->Angle()), 30.0);
}

// A full stop is added only when the last character sorts after the full stop itself. In code
// order the exclamation mark (0x21) and the apostrophe (0x27) come before it (0x2E), while digits
// and letters come after, so "n°5" gains a stop and "abc!" does not.
void TestMainWindow::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a letter gets a full stop") << "abc"
                                               << "abc.";
    QTest::newRow("a full stop stays single") << "abc."
                                              << "abc.";
    QTest::newRow("a closing quote sorts before the stop") << "'x'"
                                                           << "'x'";
    QTest::newRow("a digit sorts after it") << "n°5"
                                            << "n°5.";
    QTest::newRow("an exclamation sorts before it") << "abc!"
                                                    << "abc!";
    QTest::newRow("nothing stays nothing") << ""
                                           << "";
}

void TestMainWindow::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(Vcl::ErrorBoxText(message), shown);
}

// The title is the file's name without folder or extension. The first letter stays as it is and
// the rest become small: "CardTable.bin" gives "Cardtable", but "cardtable" gets no capital.
void TestMainWindow::titleComesFromTheProgramFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("the program") << "/usr/bin/cardtable"
                                 << "cardtable";
    QTest::newRow("capitals after the first") << "/opt/CardTable.bin"
                                              << "Cardtable";
    QTest::newRow("no folder") << "Jeu"
                               << "Jeu";
}

void TestMainWindow::titleComesFromTheProgramFile() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(Vcl::TitleFromProgramFile(path), title);
}

void TestMainWindow::deckHandsOutIndependentOpaqueBitmaps() {
    // The variable may share the namespace's name: before "::" only namespaces and types are
    // looked up. From the next line on, Deck alone means the loaded deck.
    const auto Deck = Deck::Load();
    QCOMPARE(Deck->Count(), 5);
    QCOMPARE(Deck->Width(), 139);
    QCOMPARE(Deck->Height(), 213);
    for (int Index = 0; Index < Deck->Count(); ++Index) {
        Vcl::TBitmap First;
        Vcl::TBitmap Second;
        Deck->GetBitmap(Index, First);
        Deck->GetBitmap(Index, Second);
        QCOMPARE(First.PixelFormat(), Vcl::pf24bit);
        // The handles are images and compare by their pixels, so this asks for equal content, not
        // for the same object.
        QCOMPARE(First.Handle(), Second.Handle());
        const QImage& Image = First.Handle();
        QCOMPARE(Image.pixel(0, 0), qRgb(255, 255, 255));
        // The last row of a picture 213 high. With the check above it, both left-hand corners have
        // to be white.
        QCOMPARE(Image.pixel(0, 212), qRgb(255, 255, 255));
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                QVERIFY(Image.pixel(x, y) != qRgb(0, 128, 128));
        // Recolouring one leaves the other and the deck alone.
        First.ScanLine(100)[3 * 70] ^= 0xFF;
        // The line above flips a byte of the pixel at column 70, row 100, at three bytes a pixel.
        // If the two bitmaps shared their pixels, Second would have changed with First and they
        // would still be equal.
        QVERIFY(First.Handle() != Second.Handle());
        Vcl::TBitmap Third;
        Deck->GetBitmap(Index, Third);
        // A fresh copy equals the untouched one, so the change did not reach the deck's own
        // picture either.
        QCOMPARE(Third.Handle(), Second.Handle());
    }
    // Every pixel the queen's mask leaves out comes out white, her face among them.
    Vcl::TBitmap Queen;
    Deck->GetBitmap(3, Queen);
    // The stored picture is read with its alpha channel, which serves as the mask here; the deck's
    // 24-bit bitmaps have none.
    const QImage Stored =
        QImage(QStringLiteral(":/pictures/card3.png")).convertToFormat(QImage::Format_ARGB32);
    int Masked = 0;
    for (int y = 0; y < Stored.height(); ++y) {
        for (int x = 0; x < Stored.width(); ++x) {
            if (qAlpha(Stored.pixel(x, y)) == 0) {
                ++Masked;
                QCOMPARE(Queen.Handle().pixel(x, y), qRgb(255, 255, 255));
            } else {
                // The alpha byte is forced to opaque, because a pixel read from a bitmap without
                // alpha comes back with 0xFF there.
                QCOMPARE(Queen.Handle().pixel(x, y), Stored.pixel(x, y) | 0xFF000000u);
            }
        }
    }
    // Guards against an empty check: without masked pixels the branch for them would not run and
    // the test would pass all the same.
    QVERIFY(Masked > 1000);
}

// A title bar, a task bar or a dock asks for the size it shows: each size comes as it was
// drawn, never scaled from another.
void TestMainWindow::programIconHasEverySizeAsDrawn() {
    const QIcon Icon = Deck::ProgramIcon();
    // Both helpers end in the same image format, so comparing their results compares pixels and
    // does not fail over a difference in format.
    const auto Drawing = [](int Size) {
        return QImage(QStringLiteral(":/icons/cardtable-%1.png").arg(Size))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto Shown = [&Icon](int Size, qreal Ratio) {
        return Icon.pixmap(QSize(Size, Size), Ratio)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QList<QSize> Drawn{{16, 16}, {22, 22}, {24, 24},   {32, 32},
                             {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    // The list must match in order as well as content, from the smallest to the largest.
    QCOMPARE(Icon.availableSizes(), Drawn);
    for (const int Size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QVERIFY2(!Drawing(Size).isNull(), qPrintable(QStringLiteral("no %1-pixel icon").arg(Size)));
        QVERIFY2(Shown(Size, 1) == Drawing(Size),
                 qPrintable(QStringLiteral("the %1-pixel icon is not as drawn").arg(Size)));
        // A window manager asks for each size at the screen's scale: between whole scales it
        // gets the drawing itself, never one rescaled from another.
        for (const qreal Between : {1.25, 1.5, 1.75}) {
            // The drawing comes back at its own pixel size: asking for 32 at a ratio of 1.5 gives
            // the 32-pixel drawing, not the 48-pixel one.
            QVERIFY2(Shown(Size, Between) == Drawing(Size),
                     qPrintable(QStringLiteral("the %1-pixel icon at ratio %2 is not as drawn")
                                    .arg(Size)
                                    .arg(Between)));
        }
    }
    // A size between the drawn ones is the largest drawn within it, as drawn.
    QVERIFY(Shown(40, 1) == Drawing(32));
    // Nothing drawn fits within 10, so the smallest drawing is used instead.
    QVERIFY(Shown(10, 1) == Drawing(16));
    // On a screen of twice the density a size is shown by the drawing twice as large.
    for (const int Size : {16, 24, 32, 64, 128}) {
        // Only sizes whose double is also drawn are listed. 22, 48 and 256 are left out, as there
        // is no drawing of 44, 96 or 512.
        QVERIFY2(Shown(Size, 2) == Drawing(2 * Size),
                 qPrintable(QStringLiteral("the %1-pixel icon at ratio 2 is not the %2-pixel one")
                                .arg(Size)
                                .arg(2 * Size)));
    }
}

void TestMainWindow::helpGlyphIsDrawnForEachDensity_data() {
    QTest::addColumn<int>("scale");
    QTest::newRow("at ratio 1, the glyph") << 1;
    QTest::newRow("at ratio 2, the glyph drawn twice as fine") << 2;
}

// The help button shows, on each screen, the glyph drawn for its density, its background
// left out as at 1x.
void TestMainWindow::helpGlyphIsDrawnForEachDensity() {
    QFETCH(int, scale);
    const QString Name = scale == 1 ? QStringLiteral(":/pictures/help.png")
                                    : QStringLiteral(":/pictures/help@%1x.png").arg(scale);
    // A density without a drawing is skipped, not failed, so the row may stay when the resource is
    // absent.
    if (!QFile::exists(Name)) {
        QSKIP("the help glyph is not drawn at this density");
    }
    TTableDriver Table;
    const Vcl::TSpeedButton* Help = Table.Form().bAide;
    const QImage Drawn = QImage(Name).convertToFormat(QImage::Format_ARGB32);
    const QImage Shown = Help->icon()
                             .pixmap(Help->iconSize(), qreal(scale))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // The icon is asked for in window units and a ratio, and must come back with as many device
    // pixels as the drawing has.
    QCOMPARE(Shown.size(), Drawn.size());
    // The colour of the bottom-left pixel marks the background; wherever it occurs in the drawing,
    // the icon must be transparent.
    const QRgb Background = Drawn.pixel(0, Drawn.height() - 1);
    int Left = 0;
    for (int y = 0; y < Drawn.height(); ++y) {
        for (int x = 0; x < Drawn.width(); ++x) {
            const QRgb Want = Drawn.pixel(x, y) == Background ? 0u : Drawn.pixel(x, y);
            // Fully transparent pixels are all read as 0, since the colour beneath an alpha of
            // zero does not show and may differ.
            const QRgb Got = qAlpha(Shown.pixel(x, y)) == 0 ? 0u : Shown.pixel(x, y);
            QVERIFY2(Got == Want, qPrintable(QStringLiteral("(%1, %2) shows %3, drawn %4")
                                                 .arg(x)
                                                 .arg(y)
                                                 .arg(Got, 8, 16)
                                                 .arg(Want, 8, 16)));
            // The comparison counts as 0 or 1, so this adds up the background pixels.
            Left += Want == 0;
        }
    }
    // Some pixels must be left out and some kept; a blank glyph, or one with no background, would
    // make the comparison above prove little.
    QVERIFY(Left > 0 && Left < Drawn.width() * Drawn.height());
}

void TestMainWindow::helpGlyphBetweenWholeScalesIsCopiedFromAFinerDrawing_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("drawn");
    // The drawing is the one for the next whole scale up: 1.25 to 1.75 take the double one, 2.5
    // the triple.
    QTest::newRow("at ratio 1.25, from the glyph drawn twice as fine") << 1.25 << 2;
    QTest::newRow("at ratio 1.5, from the glyph drawn twice as fine") << 1.5 << 2;
    QTest::newRow("at ratio 1.75, from the glyph drawn twice as fine") << 1.75 << 2;
    QTest::newRow("at ratio 2.5, from the glyph drawn three times as fine") << 2.5 << 3;
}

// Between the scales the glyph is drawn at, the help button shows it at the screen's grid,
// copied from the next finer drawing, so it shows that drawing's colours only, its background
// still left out; never a smoothed blend of them.
void TestMainWindow::helpGlyphBetweenWholeScalesIsCopiedFromAFinerDrawing() {
    QFETCH(qreal, ratio);
    QFETCH(int, drawn);
    const QImage Drawing = QImage(QStringLiteral(":/pictures/help@%1x.png").arg(drawn))
                               .convertToFormat(QImage::Format_ARGB32);
    if (Drawing.isNull()) {
        QSKIP("the help glyph is not drawn at this density");
    }
    TTableDriver Table;
    // Makes the window prepare its glyphs for this ratio without needing such a screen. It has to
    // come before the icon is read.
    Table.Form().FollowScreenRatio(ratio);
    const Vcl::TSpeedButton* Help = Table.Form().bAide;
    const QImage Shown = Help->icon()
                             .pixmap(Help->iconSize(), ratio)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // The size is rounded to whole pixels: 18 at 1.5 gives 27, and at 1.25 it gives 22.5, which
    // becomes 23.
    QCOMPARE(Shown.size(), QSize(18, 18) * ratio);
    QCOMPARE(Shown.devicePixelRatio(), ratio);
    // Collects the colours found in the finer drawing, against which the shown pixels are held.
    QSet<QRgb> Colours;
    for (int y = 0; y < Drawing.height(); ++y)
        for (int x = 0; x < Drawing.width(); ++x)
            Colours.insert(Drawing.pixel(x, y));
    int Opaque = 0;
    for (int y = 0; y < Shown.height(); ++y) {
        for (int x = 0; x < Shown.width(); ++x) {
            const QRgb Pixel = Shown.pixel(x, y);
            if (qAlpha(Pixel) == 0)
                continue;
            // Smoothing would show up here in two ways: as a pixel only partly opaque, or as a
            // mixed colour missing from the set.
            QVERIFY2(qAlpha(Pixel) == 255 && Colours.contains(Pixel),
                     qPrintable(QStringLiteral("(%1, %2) shows %3, a colour not drawn")
                                    .arg(x)
                                    .arg(y)
                                    .arg(Pixel, 8, 16)));
            ++Opaque;
        }
    }
    // The bottom-left pixel keys the background, which the button's face takes.
    QCOMPARE(qAlpha(Shown.pixel(0, Shown.height() - 1)), 0);
    // At least a third of the glyph must be visible, since transparent pixels are passed over
    // above and an empty icon would get this far.
    QVERIFY(Opaque > Shown.width() * Shown.height() / 3);
}

void TestMainWindow::copyToAGridKeepsTheOutermostPixels_data() {
    QTest::addColumn<QSize>("grid");
    // The rows are measured against a drawing of 37 x 23 made in the test; they cover shrinking,
    // the same size, enlarging and the smallest grids.
    QTest::newRow("down, as 2x to 1.25") << QSize(23, 14);
    QTest::newRow("down by one pixel") << QSize(36, 22);
    QTest::newRow("the same size") << QSize(37, 23);
    QTest::newRow("up, as 3x to a ratio beyond") << QSize(50, 31);
    QTest::newRow("to two by two") << QSize(2, 2);
    QTest::newRow("to one pixel") << QSize(1, 1);
}

// The copy takes each pixel from the drawing, in order, the first and last of each row and
// column from the drawing's first and last, and the rest as near their even share as can be.
void TestMainWindow::copyToAGridKeepsTheOutermostPixels() {
    QFETCH(QSize, grid);
    // Each pixel says where it lies: red its column, green its row.
    QImage Drawing(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < Drawing.height(); ++y)
        for (int x = 0; x < Drawing.width(); ++x)
            Drawing.setPixel(x, y, qRgb(x, y, 7));
    const QImage Copied = Deck::CopiedToGrid(Drawing, grid);
    QCOMPARE(Copied.size(), grid);
    // Gives the source index for place I: the first maps to 0, the last to From - 1, the rest to
    // the nearest even share. From 37 to 23, place 1 takes round(36 / 22) = 2, place 11 takes 18
    // and place 22 takes 36. A grid of one is answered separately, as To - 1 would divide by zero.
    const auto Expected = [](int I, int To, int From) {
        return To == 1 ? 0 : int(std::lround(double(I) * (From - 1) / (To - 1)));
    };
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width(); ++x) {
            const QRgb Pixel = Copied.pixel(x, y);
            // Blue is 7 throughout the drawing, so any other value would be a pixel that did not
            // come from it.
            QCOMPARE(qBlue(Pixel), 7);
            QCOMPARE(qRed(Pixel), Expected(x, grid.width(), Drawing.width()));
            QCOMPARE(qGreen(Pixel), Expected(y, grid.height(), Drawing.height()));
        }
    }
    // With a single row or column the first pixel is also the last and comes from index 0, so the
    // far corner can only be asked for on larger grids.
    if (grid.width() > 1 && grid.height() > 1) {
        QCOMPARE(Copied.pixel(grid.width() - 1, grid.height() - 1), qRgb(36, 22, 7));
    }
}

// Expands to main, which makes and initialises the application object before the suite runs, since
// the windows need it. The moc include has to follow because the Q_OBJECT class is declared in
// this source file.
CARDTABLE_TEST_MAIN(TestMainWindow)
#include "WindowTest.moc"
