// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QClipboard>
#include <QPointingDevice>
#include <QTest>
#include <QTextEdit>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TableDriver.h"
#include "app/Accessibility.h"
#include "app/CardHand.h"
#include "app/FocusMark.h"

namespace {

// The card the window shows at a point of its own.
int ShownCard(TForm1& Form, QPoint At) {
    // CardShownAt is asked in screen coordinates, while the points used in these tests are the
    // form's own, so they are mapped on the way.
    return CardShownAt(Form.mapToGlobal(At));
}

QPoint PlaceOf(const RotImg::TRotateImage* Card) {
    return {Card->Left(), Card->Top()};
}

// Every card's place, angle and size, to see that a gesture left them all alone but one.
struct TCardState {
    QPoint Place;
    double Angle;
    // The defaulted comparison below takes the angles as exact doubles, with no tolerance. An
    // expected state therefore has to hold whole degrees or an angle read back from the card
    // itself.
    QSize Size;
    friend bool operator==(const TCardState&, const TCardState&) = default;
};

// The states stand in the order of the hand's cards, so the tests index the result by card number,
// as in Expected[2].
std::vector<TCardState> StateOf(TForm1& Form) {
    std::vector<TCardState> States;
    for (const RotImg::TRotateImage* Card : Form.Hand().Cards())
        States.push_back({PlaceOf(Card), static_cast<double>(Card->Angle()), Card->size()});
    return States;
}

// The cards in the table's stacking order, from the back.
std::vector<int> Stacking(TForm1& Form) {
    std::vector<int> Order;
    // Qt keeps a widget's children in stacking order: raising one moves it to the end of the list,
    // lowering one to the front. Reading the list from the start therefore gives the cards from
    // back to front, and back() of the result is the topmost card.
    for (QObject* Child : Form.TableSurface()->children()) {
        // The surface may have children that are no cards. IndexOf answers those with a negative
        // number and they are left out.
        const int Index = Form.Hand().IndexOf(Child);
        if (Index >= 0)
            Order.push_back(Index);
    }
    return Order;
}

// Where the mouse pointer is while fingers act.
enum class TPointer { FollowsTheFinger, OnTheBareTable, OverAnotherCard };
enum class TGesture { Slide, DoubleTap, Twist, Pinch };

// x = 330 lies in card 3's square but shows card 2; the middle of card 4 shows card 4; the
// table is bare far right of every card.
const QPoint OnCardTwo(330, 200);
// Card 4 starts with its left at 402 and its top at 80, and its middle lies 127 in from both: 402
// + 127 = 529 and 80 + 127 = 207.
const QPoint OnCardFour(529, 207);
const QPoint BareTable(900, 450);

} // namespace

// The macros specialise a Qt template, so they stand at global scope, outside the unnamed
// namespace, and before the test tables that carry these types as columns.
Q_DECLARE_METATYPE(TPointer)
Q_DECLARE_METATYPE(TGesture)

class TestHand : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the private slots through the meta-object. It calls init() before each test
    // function and again before each row of its table, and takes a slot ending in _data as the
    // table of the test with the same name.
    void init();
    void fingersActOnTheCardTheyTouch_data();
    void fingersActOnTheCardTheyTouch();
    void twoFingersTurnTheWayTheyTwist();
    void tapsOnTheTopBarAreClicks();
    void touchpadRotationTurnsTheCardUnderThePointer();
    void keysActOnTheFocusedCard_data();
    void keysActOnTheFocusedCard();
    void keysOfTheWindowWorkFromACard();
    void cardKeysLeaveTheBoxesAlone();
    void focusMarkIsNeverReadAsACard();
    void helpTextCannotBeTypedInto();
    void slideIsRoundedOnceFromTheGrab_data();
    void slideIsRoundedOnceFromTheGrab();
    void mouseSlideFollowsFractionalPositions();

private:
    // Made on first use and then shared by the tests that touch the screen, so their fingers all
    // belong to one device.
    std::unique_ptr<QPointingDevice> FTouchScreen;
    QPointingDevice* TouchScreen();
};

QPointingDevice* TestHand::TouchScreen() {
    if (!FTouchScreen)
        FTouchScreen.reset(QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen));
    return FTouchScreen.get();
}

void TestHand::init() {
    // The pointer outlives a test, so each run begins with it in the screen's corner and not where
    // the run before left it.
    QCursor::setPos(QPoint(0, 0));
}

void TestHand::fingersActOnTheCardTheyTouch_data() {
    QTest::addColumn<TGesture>("gesture");
    QTest::addColumn<TPointer>("pointer");
    const std::pair<const char*, TGesture> Gestures[] = {
        {"one finger slides", TGesture::Slide},
        {"a double tap raises", TGesture::DoubleTap},
        {"two fingers turn", TGesture::Twist},
        {"a pinch does nothing", TGesture::Pinch}};
    const std::pair<const char*, TPointer> Pointers[] = {
        {"pointer following the finger", TPointer::FollowsTheFinger},
        {"pointer left on the bare table", TPointer::OnTheBareTable},
        {"pointer left over another card", TPointer::OverAnotherCard}};
    // The two lists are crossed, 4 gestures by 3 pointer places, giving 12 rows with names such as
    // "two fingers turn, pointer left on the bare table".
    for (const auto& [GestureName, Gesture] : Gestures)
        for (const auto& [PointerName, Pointer] : Pointers)
            QTest::addRow("%s, %s", GestureName, PointerName) << Gesture << Pointer;
}

// Card 2 is touched where card 3's square lies over it; the pointer plays no part.
void TestHand::fingersActOnTheCardTheyTouch() {
    QFETCH(TGesture, gesture);
    QFETCH(TPointer, pointer);
    TTableDriver Table;
    QVERIFY(Table.Ready());
    TForm1& Form = Table.Form();
    // These three checks guard the test's own constants: if the starting layout changed, the
    // gestures below would land on other cards. -1 stands for no card.
    QCOMPARE(ShownCard(Form, OnCardTwo), 2);
    QCOMPARE(ShownCard(Form, OnCardFour), 4);
    QCOMPARE(ShownCard(Form, BareTable), -1);
    // A pointer that follows the finger is not placed here, because Follow moves it before each
    // touch.
    if (pointer == TPointer::OnTheBareTable)
        Table.PointerTo(BareTable);
    else if (pointer == TPointer::OverAnotherCard)
        Table.PointerTo(OnCardFour);
    const auto Follow = [&](QPoint At) {
        if (pointer == TPointer::FollowsTheFinger)
            Table.PointerTo(At);
    };
    // Both are taken before the gesture, and each case below changes in them just what its gesture
    // should change. The pinch changes nothing, so it is compared with the untouched state.
    std::vector<TCardState> Expected = StateOf(Form);
    std::vector<int> ExpectedStack = Stacking(Form);
    QPointingDevice* Screen = TouchScreen();

    switch (gesture) {
    case TGesture::Slide: {
        Follow(OnCardTwo);
        // A touchEvent sequence sends its event when the temporary is destroyed at the end of the
        // statement. Each such statement is thus one touch event, and points chained in one
        // statement arrive together.
        QTest::touchEvent(&Form, Screen).press(0, OnCardTwo, &Form);
        // The offsets are counted from the press, not from one another. Card 2 starts at (216,
        // 80), so it should pass (221, 78) and (236, 74) and end at (253, 69).
        const QPoint Steps[] = {{5, -2}, {20, -6}, {37, -11}};
        for (const QPoint& Step : Steps) {
            Follow(OnCardTwo + Step);
            QTest::touchEvent(&Form, Screen).move(0, OnCardTwo + Step, &Form);
            QCOMPARE(PlaceOf(Form.Hand().Card(2)), QPoint(216, 80) + Step);
        }
        QTest::touchEvent(&Form, Screen).release(0, OnCardTwo + QPoint(37, -11), &Form);
        Expected[2].Place = QPoint(216 + 37, 80 - 11);
        break;
    }
    case TGesture::DoubleTap:
        for (int Tap = 0; Tap < 2; ++Tap) {
            Follow(OnCardTwo);
            QTest::touchEvent(&Form, Screen).press(0, OnCardTwo, &Form);
            QTest::touchEvent(&Form, Screen).release(0, OnCardTwo, &Form);
        }
        // A raise takes the card out of its place and puts it on top without disturbing the order
        // of the rest: an order ending 2, 3, 4 becomes 3, 4, 2.
        ExpectedStack.erase(std::find(ExpectedStack.begin(), ExpectedStack.end(), 2));
        ExpectedStack.push_back(2);
        break;
    case TGesture::Twist:
    case TGesture::Pinch: {
        // The second finger goes round the first by 30 degrees clockwise, or straight away
        // from it while the first gives way.
        const bool Twist = gesture == TGesture::Twist;
        Follow(OnCardTwo);
        QTest::touchEvent(&Form, Screen).press(0, OnCardTwo, &Form);
        // A finger that is still down has to be named in the event even when it rests, hence
        // stationary(0) beside the second finger's press.
        QTest::touchEvent(&Form, Screen).stationary(0).press(1, OnCardTwo + QPoint(60, 0), &Form);
        QPoint First = OnCardTwo;
        QPoint Second;
        // In the twist the second finger stays 60 from the first and stands at (59, 10), (56, 21)
        // and then (52, 30) from it. As y grows downwards, a growing angle is clockwise on the
        // screen. In the pinch the first finger backs off by 10, 20 and 30 while the second
        // reaches 80, 100 and 120, so the line between them keeps its direction and gives no turn.
        for (int Step = 1; Step <= 3; ++Step) {
            const double Turn = Twist ? Step * 10 * std::numbers::pi / 180 : 0;
            const double Reach = Twist ? 60 : 60 + 20 * Step;
            First = Twist ? OnCardTwo : OnCardTwo - QPoint(10 * Step, 0);
            Second = OnCardTwo + QPoint(static_cast<int>(std::lround(Reach * std::cos(Turn))),
                                        static_cast<int>(std::lround(Reach * std::sin(Turn))));
            Follow(First);
            QTest::touchEvent(&Form, Screen).move(0, First, &Form).move(1, Second, &Form);
        }
        QTest::touchEvent(&Form, Screen).stationary(0).release(1, Second, &Form);
        QTest::touchEvent(&Form, Screen).release(0, First, &Form);
        if (Twist) {
            // The line's angle exactly as the fingers' whole places give it.
            const double Degrees =
                std::atan2(Second.y() - OnCardTwo.y(), Second.x() - OnCardTwo.x()) * 180 /
                std::numbers::pi;
            // This checks the test's own arithmetic: with the last place rounded to (52, 30) the
            // line stands at about 29.98 degrees, not quite 30.
            QVERIFY(std::abs(Degrees - 30) < 1);
            // The card's own angle is copied into the expectation so that the exact comparison of
            // states can pass. The angle is judged in the next check instead, to 1e-9 and with its
            // sign: the sum is zero when a clockwise twist of 29.98 has given the card -29.98.
            Expected[2].Angle = static_cast<double>(Form.Hand().Card(2)->Angle());
            QVERIFY2(std::abs(Expected[2].Angle + Degrees) < 1e-9,
                     qPrintable(QString::number(Expected[2].Angle)));
        }
        break;
    }
    }
    QCOMPARE(StateOf(Form), Expected);
    QCOMPARE(Stacking(Form), ExpectedStack);
    // Once the fingers are lifted no card may remain held, or a later pointer move could still
    // drag it.
    QCOMPARE(Form.Hand().Picked(), -1);
    // The pointer's card, where it was left over one, is where it was.
    EveryCardIsFoundByItsColour(Table, 2000);
}

// A twist the other way turns the card the other way, and the mouse's right drag turns a card
// by the same rule: clockwise fingers or pointer, a clockwise card.
void TestHand::twoFingersTurnTheWayTheyTwist() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    QPointingDevice* Screen = TouchScreen();
    QTest::touchEvent(&Form, Screen).press(0, OnCardTwo, &Form);
    QTest::touchEvent(&Form, Screen).stationary(0).press(1, OnCardTwo + QPoint(0, 50), &Form);
    // The second finger goes from straight below the first to its right. That is a quarter turn
    // counter-clockwise on a screen whose y grows downwards, so the card gains +90.
    QTest::touchEvent(&Form, Screen).stationary(0).move(1, OnCardTwo + QPoint(50, 0), &Form);
    QCOMPARE(static_cast<double>(Form.Hand().Card(2)->Angle()), 90.0);
    QTest::touchEvent(&Form, Screen)
        .release(0, OnCardTwo, &Form)
        .release(1, OnCardTwo + QPoint(50, 0), &Form);
    // The pointer from 50 right of card 4's middle to 50 below it: a quarter turn clockwise.
    const QPoint Middle(402 + 127, 80 + 127);
    Table.Press(Middle + QPoint(50, 0), Qt::RightButton);
    Table.Move(Middle + QPoint(0, 50));
    Table.Release(Middle + QPoint(0, 50), Qt::RightButton);
    QCOMPARE(static_cast<double>(Form.Hand().Card(4)->Angle()), -90.0);
}

void TestHand::tapsOnTheTopBarAreClicks() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    QPointingDevice* Screen = TouchScreen();
    // With the pointer away from the bar, a click can reach a control only through the finger's
    // own place.
    Table.PointerTo(BareTable);
    // The touch goes to the form, at the control's middle in the form's coordinates, so the form's
    // own delivery has to find the control. The events are then processed before the caller looks
    // at the effect.
    const auto Tap = [&](QWidget* Control) {
        const QPoint At = Control->mapTo(&Form, Control->rect().center());
        QTest::touchEvent(&Form, Screen).press(0, At, &Form);
        QTest::touchEvent(&Form, Screen).release(0, At, &Form);
        QCoreApplication::processEvents();
    };
    // The help text starts visible, so the first tap hides it and the second brings it back. It
    // has to be visible again here, because the fan button's tap is later checked for hiding it.
    Tap(Form.bAide);
    QVERIFY(!Form.RE1->isVisible());
    Tap(Form.bAide);
    QVERIFY(Form.RE1->isVisible());
    Tap(Form.edNumCarte);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.edNumCarte));
    Tap(Form.bJeuEnEventail);
    QVERIFY(!Form.RE1->isVisible());
    QCOMPARE(static_cast<double>(Form.Hand().Card(0)->Angle()), 48.0);
}

void TestHand::touchpadRotationTurnsTheCardUnderThePointer() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const std::unique_ptr<QPointingDevice> Pad(
        QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad));
    // The time stamp grows by 10 with each gesture, so that no event seems to come before or with
    // the last one.
    ulong Time = 1000;
    const auto Rotate = [&](QPoint At, qreal Degrees) {
        Table.PointerTo(At);
        // The gesture enters through the platform interface, as a real touchpad's would, and not
        // as an event sent straight to a widget. The flush then delivers what the interface has
        // queued.
        QWindowSystemInterface::handleGestureEventWithRealValue(
            Table.Window(), Time += 10, Pad.get(), Qt::RotateNativeGesture, Degrees, QPointF(At),
            QPointF(Form.mapToGlobal(At)));
        QWindowSystemInterface::flushWindowSystemEvents();
        QCoreApplication::processEvents();
    };
    const std::vector<TCardState> Before = StateOf(Form);
    Rotate(BareTable, 25);
    QCOMPARE(StateOf(Form), Before);
    // Card 2 under the pointer in card 3's square; clockwise on the screen.
    Rotate(OnCardTwo, 25);
    // Each gesture event carries a further turn, not a total: 25 and then 5 clockwise add up to
    // -30.
    Rotate(OnCardTwo, 5);
    QCOMPARE(static_cast<double>(Form.Hand().Card(2)->Angle()), -30.0);
    // Card 3's square covers this point too, but the card seen there is card 2, so card 3 must not
    // turn.
    QCOMPARE(static_cast<double>(Form.Hand().Card(3)->Angle()), 0.0);
}

void TestHand::keysActOnTheFocusedCard_data() {
    // "moved" is added to the card's place and "turned" to its angle, counter-clockwise being
    // positive; "raised" tells whether the card must end on top. A row with a null point, 0.0 and
    // false is a key that must do nothing.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<double>("turned");
    QTest::addColumn<bool>("raised");
    const Qt::KeyboardModifiers None = Qt::NoModifier;
    const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
    QTest::newRow("left slides a unit")
        << int(Qt::Key_Left) << None << QPoint(-1, 0) << 0.0 << false;
    QTest::newRow("shift left slides ten")
        << int(Qt::Key_Left) << Shift << QPoint(-10, 0) << 0.0 << false;
    QTest::newRow("right") << int(Qt::Key_Right) << None << QPoint(1, 0) << 0.0 << false;
    QTest::newRow("shift right") << int(Qt::Key_Right) << Shift << QPoint(10, 0) << 0.0 << false;
    QTest::newRow("up") << int(Qt::Key_Up) << None << QPoint(0, -1) << 0.0 << false;
    QTest::newRow("shift up") << int(Qt::Key_Up) << Shift << QPoint(0, -10) << 0.0 << false;
    QTest::newRow("down") << int(Qt::Key_Down) << None << QPoint(0, 1) << 0.0 << false;
    QTest::newRow("shift down") << int(Qt::Key_Down) << Shift << QPoint(0, 10) << 0.0 << false;
    // Arrows of the number pad arrive with KeypadModifier set. That must not count as a modifier
    // that blocks the key, as Control does in a row further down.
    QTest::newRow("the number pad's down")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::KeypadModifier) << QPoint(0, 1) << 0.0
        << false;
    QTest::newRow("page up turns 15 counter-clockwise")
        << int(Qt::Key_PageUp) << None << QPoint() << 15.0 << false;
    QTest::newRow("shift page up turns 1")
        << int(Qt::Key_PageUp) << Shift << QPoint() << 1.0 << false;
    QTest::newRow("page down turns 15 clockwise")
        << int(Qt::Key_PageDown) << None << QPoint() << -15.0 << false;
    QTest::newRow("shift page down turns 1")
        << int(Qt::Key_PageDown) << Shift << QPoint() << -1.0 << false;
    QTest::newRow("home raises") << int(Qt::Key_Home) << None << QPoint() << 0.0 << true;
    QTest::newRow("space raises") << int(Qt::Key_Space) << None << QPoint() << 0.0 << true;
    QTest::newRow("ctrl left does nothing")
        << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier) << QPoint() << 0.0
        << false;
    QTest::newRow("a letter does nothing") << int(Qt::Key_A) << None << QPoint() << 0.0 << false;
}

// From each card's focus in turn the key acts on that card alone, the focus stays, and the
// status bar names the card with its place.
void TestHand::keysActOnTheFocusedCard() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QPoint, moved);
    QFETCH(double, turned);
    QFETCH(bool, raised);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    for (int Index = 0; Index < Form.Hand().Count(); ++Index) {
        RotImg::TRotateImage* Card = Form.Hand().Card(Index);
        // The card at the back, so that a raise shows.
        Card->SendToBack();
        // One Tab from the help text leads to card 0 and each further one to the next card, so
        // card 2 takes three in all. As the card has just been sent to the back, this also shows
        // that the Tab order goes by card number and not by stacking.
        Form.RE1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Form.RE1, Qt::Key_Tab);
        for (int Tab = 0; Tab < Index; ++Tab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(Form.Hand().Focused(), Index);
        // The status bar counts cards from 1, so card 0 is shown as n°1.
        const QString Named =
            QString::asprintf(" x = %d y = %d Carte n°%d", Card->Left(), Card->Top(), Index + 1);
        QCOMPARE(Form.StatusBar1->SimpleText(), Named);
        // Taken afresh for each card, since the cards handled earlier in the loop keep the move or
        // turn that the key gave them.
        std::vector<TCardState> Expected = StateOf(Form);
        Expected[static_cast<std::size_t>(Index)].Place += moved;
        Expected[static_cast<std::size_t>(Index)].Angle += turned;
        QTest::keyClick(Card, static_cast<Qt::Key>(key), modifiers);
        QCOMPARE(StateOf(Form), Expected);
        // The card was sent to the back, so it can be last in the order only if the key raised it.
        // The comparison with the flag thus also fails when a key raises a card that it should
        // leave.
        QCOMPARE(Stacking(Form).back() == Index, raised);
        QCOMPARE(Form.Hand().Focused(), Index);
        // A key that does nothing need not rewrite the status bar, so its text is checked again
        // only for keys that act.
        if (!moved.isNull() || turned != 0 || raised)
            QCOMPARE(Form.StatusBar1->SimpleText(),
                     QString::asprintf(" x = %d y = %d Carte n°%d", Card->Left(), Card->Top(),
                                       Index + 1));
    }
}

void TestHand::keysOfTheWindowWorkFromACard() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.Hand().SetFocused(3);
    QCOMPARE(Form.Hand().Focused(), 3);
    // The key is sent to the card, not to the form: it has to pass through the card unused for the
    // window to act on it. F1 hides the help text and then shows it again; F5 lays out the fan.
    QTest::keyClick(Form.Hand().Card(3), Qt::Key_F1);
    QVERIFY(!Form.RE1->isVisible());
    QTest::keyClick(Form.Hand().Card(3), Qt::Key_F1);
    QVERIFY(Form.RE1->isVisible());
    QTest::keyClick(Form.Hand().Card(3), Qt::Key_F5);
    QVERIFY(!Form.RE1->isVisible());
    QCOMPARE(static_cast<double>(Form.Hand().Card(3)->Angle()), 12.0);
    QCOMPARE(Form.Hand().Focused(), 3);
    // The fan turned and placed the focused card: its ring went with it.
    auto* Mark = Form.TableSurface()->findChild<TFocusMark*>();
    QVERIFY(Mark != nullptr && Mark->isVisible());
    // findChild searches the whole tree below the surface, so the ring is found although its
    // parent is the card. Being a child of the card it moves along with it, and its geometry is in
    // the card's own coordinates.
    QCOMPARE(Mark->parentWidget(), static_cast<QWidget*>(Form.Hand().Card(3)));
    QCOMPARE(Mark->geometry(), Form.Hand().Card(3)->rect());
}

// The keys that act on a card do what they always did in the boxes and the help text.
void TestHand::cardKeysLeaveTheBoxesAlone() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const std::vector<TCardState> Before = StateOf(Form);
    const std::vector<int> Stack = Stacking(Form);
    for (QWidget* Box : {static_cast<QWidget*>(Form.edInclinaison),
                         static_cast<QWidget*>(Form.edNumCarte), static_cast<QWidget*>(Form.RE1)}) {
        Box->setFocus(Qt::TabFocusReason);
        for (Qt::Key Key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp,
                            Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Space})
            QTest::keyClick(Box, Key);
        // The box must keep the focus through all eight keys. Otherwise the later keys, which are
        // sent to it directly, would no longer show what a user's typing does.
        QCOMPARE(QApplication::focusWidget(), Box);
    }
    QCOMPARE(StateOf(Form), Before);
    QCOMPARE(Stacking(Form), Stack);
}

// Every pixel that the ring changes, around each card upright and turned, reads as no card;
// with the ring showing every card is still found by its colour.
void TestHand::focusMarkIsNeverReadAsACard() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    // Two cards are turned so that the ring is also drawn round pictures that are not upright.
    Form.Hand().Card(1)->SetAngle(33);
    Form.Hand().Card(4)->SetAngle(-71);
    // With the focus in a box no card has a ring, which makes the picture taken next the bare one
    // that the others are compared with.
    Form.edInclinaison->setFocus(Qt::TabFocusReason);
    // The table between the bars, in device pixels: the focus leaving a box repaints the box.
    const QImage Bare = Table.Shown();
    const qreal Ratio = Bare.devicePixelRatio();
    const QRect Units(0, Form.Panel2->height(), Form.width(),
                      Form.StatusBar1->y() - Form.Panel2->height());
    // The edges are rounded inwards, so a device pixel partly covered by a bar is left out. At a
    // ratio of 1.25, for example, a top of 41 units lies at 51.25 and the first row used is 52.
    // The + 1 is needed because a QRect's right() and bottom() name the last unit inside it, not
    // the edge after it.
    const QRect Area(QPoint(static_cast<int>(std::ceil(Units.left() * Ratio)),
                            static_cast<int>(std::ceil(Units.top() * Ratio))),
                     QPoint(static_cast<int>(std::floor((Units.right() + 1) * Ratio)) - 1,
                            static_cast<int>(std::floor((Units.bottom() + 1) * Ratio)) - 1));
    // Counts the pixels that differ from the bare picture and stops at the first one whose colour
    // decodes to a card. Index serves only the message.
    const auto Changes = [&](const QImage& Shown, int Index) {
        int Changed = 0;
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right(); ++x)
                if (Shown.pixel(x, y) != Bare.pixel(x, y)) {
                    ++Changed;
                    if (Decoded(Shown.pixel(x, y)) >= 0) {
                        // qFail records the failure but does not leave the test, and QFAIL cannot
                        // be used here because its bare return does not fit a lambda that returns
                        // a count. The caller therefore asks currentTestFailed() after the call.
                        QTest::qFail(qPrintable(QStringLiteral("ring pixel (%1, %2) of card %3 "
                                                               "reads as card %4")
                                                    .arg(x)
                                                    .arg(y)
                                                    .arg(Index)
                                                    .arg(Decoded(Shown.pixel(x, y)))),
                                     __FILE__, __LINE__);
                        return Changed;
                    }
                }
        return Changed;
    };
    for (int Index = 0; Index < Form.Hand().Count(); ++Index) {
        Form.Hand().SetFocused(Index);
        const QImage Marked = Table.Shown();
        // Changes reads both pictures at the same coordinates, so they must be of one size before
        // it is called.
        QCOMPARE(Marked.size(), Bare.size());
        // The count has a lower bound below, so that a ring that was never drawn cannot pass as
        // one without wrong colours: at least 240 pixels at a ratio of 1, or 540 at 1.5.
        const int Changed = Changes(Marked, Index);
        if (QTest::currentTestFailed())
            return;
        // A ring of two lines round a picture at least 60 units a side.
        QVERIFY2(
            Changed >= 4 * 60 * Ratio * Ratio,
            qPrintable(
                QStringLiteral("the ring of card %1 changed %2 pixels").arg(Index).arg(Changed)));
        EveryCardIsFoundByItsColour(Form, Marked, 1000);
    }
    Form.edNumCarte->setFocus(Qt::TabFocusReason);
    // When the focus goes back to a box the table must look exactly as it did before, with no
    // trace of a ring.
    QCOMPARE(Changes(Table.Shown(), -1), 0);
}

void TestHand::helpTextCannotBeTypedInto() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const QString Help = Form.RE1->toPlainText();
    QVERIFY(Help.startsWith(QStringLiteral("Pour riper une carte")));
    // A known text goes on the clipboard so that a paste that took effect would alter the help
    // text, and so that the copy at the end has to replace it.
    QGuiApplication::clipboard()->setText(QStringLiteral("collé"));
    Form.edNumCarte->setFocus(Qt::TabFocusReason);
    // The help text is reached by Tab and not by setFocus, which shows that a reader using the
    // keyboard can still get to it.
    QTest::keyClick(Form.edNumCarte, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.RE1));
    QTest::keyClicks(Form.RE1, QStringLiteral("abc"));
    QTest::keyClick(Form.RE1, Qt::Key_Return);
    QTest::keyClick(Form.RE1, Qt::Key_A, Qt::ControlModifier);
    // Selected, so still read and copied.
    QCOMPARE(Form.RE1->textCursor().selectedText().size(), Help.size());
    // Everything is selected at this point, so a single key that was let through would replace or
    // delete the whole text.
    QTest::keyClicks(Form.RE1, QStringLiteral("x"));
    QTest::keyClick(Form.RE1, Qt::Key_Backspace);
    QTest::keyClick(Form.RE1, Qt::Key_Delete);
    QTest::keyClick(Form.RE1, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(Form.RE1, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(Form.RE1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Form.RE1->toPlainText(), Help);
    // The copy relies on the selection made above, which must have outlasted all the refused keys.
    QTest::keyClick(Form.RE1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), Help);
    // A reader meets it as text it may read and not change.
    QAccessibleInterface* Text = QAccessible::queryAccessibleInterface(Form.RE1);
    QVERIFY(Text != nullptr && Text->textInterface() != nullptr);
    QVERIFY(Text->state().readOnly);
    QVERIFY(Text->state().focusable);
    QCOMPARE(Text->textInterface()->text(0, Text->textInterface()->characterCount()),
             Form.RE1->toPlainText());
}

void TestHand::slideIsRoundedOnceFromTheGrab_data() {
    // "device" is the pointer's whole movement in device pixels. Divided by the ratio it gives
    // units: (24, 12) at 1.25 is (19.2, 9.6). The row at 1.5 goes left, so rounding is tried below
    // zero as well.
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("device");
    QTest::newRow("whole units") << 1.0 << QPoint(24, 12);
    QTest::newRow("at 1.25") << 1.25 << QPoint(24, 12);
    QTest::newRow("at 1.5") << 1.5 << QPoint(-17, 31);
    QTest::newRow("at 1.75") << 1.75 << QPoint(24, 12);
}

// A pointer that moves a device pixel at a time, on a screen of device pixel ratio Ratio,
// from a grab that is not on a unit: after every move the card is within half a unit of the
// pointer's whole movement, and in whole units.
void TestHand::slideIsRoundedOnceFromTheGrab() {
    QFETCH(qreal, ratio);
    QFETCH(QPoint, device);
    // The hand is driven directly here, without a form or events. The order of declaration
    // matters: the card is destroyed before its parent, which would otherwise try to delete an
    // object on the stack.
    QWidget Table;
    RotImg::TRotateImage Card(&Table);
    Card.SetBounds(40, 30, 100, 100);
    const std::vector<RotImg::TRotateImage*> Cards = {&Card};
    TCardHand Hand(Cards);
    // The card is taken by number, so the point need not lie on it. At 1.25 it is (240.8, 162.4),
    // beyond the card's right edge at 140.
    const QPointF Grab = QPointF(301, 203) / ratio;
    Hand.Grab(0, Grab, 0);
    int Acted = 0;
    // Connected after the grab, so the count covers the slides alone.
    connect(&Hand, &TCardHand::Acted, &Hand, [&] { ++Acted; });
    // The longer axis sets the number of steps and advances one device pixel in each. The other
    // axis is spread over the same steps and rounded to whole device pixels.
    const int Steps = std::max(std::abs(device.x()), std::abs(device.y()));
    for (int Step = 1; Step <= Steps; ++Step) {
        const QPointF Device(std::lround(device.x() * Step / double(Steps)),
                             std::lround(device.y() * Step / double(Steps)));
        const QPointF Moved = Device / ratio;
        // The hand is given the pointer's place, not the last step. Rounding every step by itself
        // would let the errors add up: at 1.25 a device pixel is 0.8 units, and 24 steps each
        // rounded to 1 would carry the card 24 units instead of 19.
        Hand.SlideTo(Grab + Moved);
        QVERIFY2(std::abs(Card.Left() - 40 - Moved.x()) <= 0.5 &&
                     std::abs(Card.Top() - 30 - Moved.y()) <= 0.5,
                 qPrintable(QStringLiteral("moved (%1, %2), card at (%3, %4)")
                                .arg(Moved.x())
                                .arg(Moved.y())
                                .arg(Card.Left())
                                .arg(Card.Top())));
    }
    // Each slide is reported, even one that leaves the card in place: at 1.75 the first two moves
    // both put it at (41, 31).
    QCOMPARE(Acted, Steps);
    if (ratio == 1)
        QCOMPARE(PlaceOf(&Card), QPoint(40, 30) + device);
}

// The window's own handlers take a slide from the events' fractional places, as a screen of a
// fractional ratio delivers them, not from the whole units each event rounds to.
void TestHand::mouseSlideFollowsFractionalPositions() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    RotImg::TRotateImage* King = Form.Hand().Card(4);
    const QPointF Start = QPointF(OnCardFour) + QPointF(0.4, 0.4);
    // The pointer stays where it was pressed: placing it sends a move of its own without the
    // button.
    Table.PointerTo(Start.toPoint());
    // The press goes to whichever child lies under the point, and the later events go to the card,
    // as Qt keeps sending them to the widget that took the press. A move names no button of its
    // own and carries the held one in Buttons; a release names the button, which is no longer
    // held.
    const auto Send = [&](QEvent::Type Type, QPointF At, Qt::MouseButtons Buttons) {
        QWidget* Receiver = Type == QEvent::MouseButtonPress ? Form.childAt(At.toPoint())
                                                             : static_cast<QWidget*>(King);
        // Only the form's corner is mapped as a whole point and the fraction is added afterwards,
        // so the 0.4 is not lost on the way.
        const QPointF Global = QPointF(Form.mapToGlobal(QPoint())) + At;
        QMouseEvent Event(Type, Receiver->mapFromGlobal(Global), Global,
                          Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Receiver, &Event);
    };
    Send(QEvent::MouseButtonPress, Start, Qt::LeftButton);
    QCOMPARE(Form.Hand().Picked(), 4);
    for (int Step = 1; Step <= 12; ++Step) {
        const QPointF Moved(0.6 * Step, -0.3 * Step);
        Send(QEvent::MouseMove, Start + Moved, Qt::LeftButton);
        // Whole-unit positions would fail this by the second step: 530.6 rounds to 531, which is 2
        // from the pressed 529, while the pointer has really moved 1.2.
        QVERIFY2(std::abs(King->Left() - 402 - Moved.x()) <= 0.5 &&
                     std::abs(King->Top() - 80 - Moved.y()) <= 0.5,
                 qPrintable(QStringLiteral("moved (%1, %2), card at (%3, %4)")
                                .arg(Moved.x())
                                .arg(Moved.y())
                                .arg(King->Left())
                                .arg(King->Top())));
    }
    Send(QEvent::MouseButtonRelease, Start + QPointF(7.2, -3.6), Qt::NoButton);
    // The full movement of (7.2, -3.6) is rounded once, to 7 and -4.
    QCOMPARE(PlaceOf(King), QPoint(402 + 7, 80 - 4));
}

// The test class is declared in a .cpp file, so the code that moc generates for its Q_OBJECT has
// to be included here, after the class.
CARDTABLE_TEST_MAIN(TestHand)
#include "HandTest.moc"
