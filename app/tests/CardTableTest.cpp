// SPDX-License-Identifier: MIT
#include <QClipboard>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <numbers>

#include "TableDriver.h"
#include "app/ColorKey.h"
#include "app/Deck.h"
#include "app/Fan.h"

namespace {

// The middle of a card's control in window coordinates.
QPoint MiddleOf(TTableDriver& Table, int Card) {
    const RotImg::TRotateImage* Control = Table.Form().Hand().Card(Card);
    return {Control->Left() + Control->Width() / 2, Control->Top() + Control->Height() / 2};
}

// Builds the status text expected after a press that finds no card: the pointer in screen
// coordinates, with no card name. A move over a card shows the receiving control's own coordinates
// instead, so the two texts are not interchangeable.
QString ScreenStatus(TTableDriver& Table, QPoint At) {
    const QPoint Screen = Table.Form().mapToGlobal(At);
    return QString::asprintf(" x = %d y = %d", Screen.x(), Screen.y());
}

} // namespace

class TestCardTable : public QObject {
    Q_OBJECT

private slots:
    void cardsLieInARow();
    void buildingRecoloursEachCardWithItsIndex();
    void everyCardIsFoundByItsColourAtStart();
    void cardUnderCursorReadsTheShownPixel();
    void readBackSeesAChangeNotYetPainted();
    void renderedPixelIsTheShownPixel();
    void pressOnTheTableGrabsNothing();
    void pressFindsTheCardSeenNotTheControlPressed();
    void leftDragMovesTheCardByThePointersMove();
    void leftDragKeepsFollowingOutsideTheCard();
    void quickSlideKeepsTheCard();
    void rightDragTurnsTheCardWithThePointer();
    void pointerStraightAboveOrBelowTheMiddle_data();
    void pointerStraightAboveOrBelowTheMiddle();
    void moveWithoutButtonGrabsAndNamesTheCard();
    void releaseLetsTheNextMoveGrabAgain();
    void doubleClickBringsACardToTheFront();
    void fanLaysTheDeckOutAndHidesTheHelp();
    void fanMarkIsDrawnOnceAndGoneAtTheNextRepaint();
    void fanIsLaidOutInTheWindowsCoordinates_data();
    void fanIsLaidOutInTheWindowsCoordinates();
    void scrollingMovesEveryPlaceAndKeepsTheExtents_data();
    void scrollingMovesEveryPlaceAndKeepsTheExtents();
    void inclination_data();
    void inclination();
    void inclinationUnderACommaLocale();
    void badInclinationShowsTheErrorAndChangesNothing_data();
    void badInclinationShowsTheErrorAndChangesNothing();
    void aLongPastedAngleShowsTheWholeSentence();
    void helpTogglesAndTogglesBack();
    void turnedCardsAreStillFoundByColour();
    void cardsFollowTheScreensDensity_data();
    void cardsFollowTheScreensDensity();
    void everySideShowsItsOutlineAtAnyDensity_data();
    void everySideShowsItsOutlineAtAnyDensity();
};

void TestCardTable::cardsLieInARow() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    QCOMPARE(Form.Hand().Count(), 5);
    QCOMPARE(int(Form.Hand().Cards().size()), 5);
    QCOMPARE(Form.Hand().Picked(), -1);
    QVERIFY(!Form.Hand().Dragging());
    for (int Index = 0; Index < 5; ++Index) {
        const RotImg::TRotateImage* Card = Form.Hand().Card(Index);
        QCOMPARE(int(Card->Tag()), Index);
        QCOMPARE(Vcl::ToQRect(Card->BoundsRect()), QRect(30 + 93 * Index, 80, 254, 254));
        QCOMPARE(double(Card->Angle()), 0.0);
        QVERIFY(Card->Center() && Card->UniqueSize() && Card->AutoSize() && !Card->Transparent());
        QVERIFY(Card->isVisible());
    }
    // Later cards lie above earlier ones, the help text above them all.
    const QObjectList Order = Form.TableSurface()->children();
    for (int Index = 1; Index < 5; ++Index) {
        QVERIFY(Order.indexOf(Form.Hand().Card(Index)) >
                Order.indexOf(Form.Hand().Card(Index - 1)));
    }
    QVERIFY(Order.indexOf(Form.RE1) > Order.indexOf(Form.Hand().Card(4)));
}

void TestCardTable::buildingRecoloursEachCardWithItsIndex() {
    TTableDriver Table;
    const auto Deck = Deck::Load();
    for (int Index = 0; Index < 5; ++Index) {
        Vcl::TBitmap Original;
        Deck->GetBitmap(Index, Original);
        const auto* Built = dynamic_cast<const Vcl::TBitmap*>(
            Table.Form().Hand().Card(Index)->Picture()->Graphic());
        QVERIFY(Built != nullptr);
        const QImage& Before = Original.Handle();
        const QImage& After = Built->Handle();
        QCOMPARE(After.size(), Before.size());
        const int Light = 255 - Index;
        for (int y = 0; y < Before.height(); ++y) {
            for (int x = 0; x < Before.width(); ++x) {
                const QRgb In = Before.pixel(x, y);
                const int R = qRed(In), G = qGreen(In), B = qBlue(In);
                QRgb Want = In;
                if (R > 203 && G > 203 && B > 203)
                    Want = qRgb(Light, Light, Light);
                else if (R < 64 && G < 64 && B < 64)
                    Want = qRgb(Index, Index, Index);
                else if (R >= 203 && G < 64 && B < 64)
                    Want = qRgb(Light, 0, 0);
                else if (R >= 128 && G > 128 && B < 64)
                    Want = qRgb(Light, Light, 0);
                else if (R < 128 && G < 128 && B > 128)
                    Want = qRgb(0, 0, Light);
                if (After.pixel(x, y) != Want)
                    QFAIL(qPrintable(
                        QStringLiteral("card %1 pixel (%2, %3)").arg(Index).arg(x).arg(y)));
            }
        }
    }
    // Near the middle of card 3, its white face is (252, 252, 252) and its ink (3, 3, 3).
    Vcl::TBitmap QueenBefore;
    Deck->GetBitmap(3, QueenBefore);
    const QImage& Queen =
        dynamic_cast<const Vcl::TBitmap*>(Table.Form().Hand().Card(3)->Picture()->Graphic())
            ->Handle();
    bool SawWhite = false;
    bool SawBlack = false;
    for (int y = 60; y < 153; ++y) {
        for (int x = 30; x < 109; ++x) {
            const QRgb In = QueenBefore.Handle().pixel(x, y);
            if (qRed(In) > 203 && qGreen(In) > 203 && qBlue(In) > 203) {
                SawWhite = true;
                QCOMPARE(Queen.pixel(x, y) | 0xFF000000u, qRgb(252, 252, 252));
            } else if (qRed(In) < 64 && qGreen(In) < 64 && qBlue(In) < 64) {
                SawBlack = true;
                QCOMPARE(Queen.pixel(x, y) | 0xFF000000u, qRgb(3, 3, 3));
            }
        }
    }
    QVERIFY(SawWhite && SawBlack);
}

void TestCardTable::everyCardIsFoundByItsColourAtStart() {
    TTableDriver Table;
    EveryCardIsFoundByItsColour(Table, 2000);
}

// The pointer is really moved each time, because CardUnderCursor takes no position: it asks for
// the cursor's own and returns it through X and Y in screen coordinates. The three places without
// a card must each give -1, the same value FPicked has when nothing is held.
void TestCardTable::cardUnderCursorReadsTheShownPixel() {
    TTableDriver Table;
    const QPoint King = Table.PictureOrigin(4) + QPoint(70, 106);
    Table.PointerTo(King);
    int X = 0, Y = 0;
    QCOMPARE(CardUnderCursor(X, Y), 4);
    QCOMPARE(QPoint(X, Y), Table.Form().mapToGlobal(King));
    Table.PointerTo(QPoint(900, 300)); // the bare table
    QCOMPARE(CardUnderCursor(X, Y), -1);
    Table.PointerTo(QPoint(20, 10)); // the top bar
    QCOMPARE(CardUnderCursor(X, Y), -1);
    Table.PointerTo(QPoint(-50, -50)); // outside the window
    QCOMPARE(CardUnderCursor(X, Y), -1);
}

// The read-back answers what the window shows once it has painted what is pending: a card
// slid a moment ago, with no event handled since, is found where it now lies, and the
// colours read are the window's own pixels.
void TestCardTable::readBackSeesAChangeNotYetPainted() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const QPoint Bare(850, 300);
    Table.PointerTo(Bare);
    int X = 0, Y = 0;
    QCOMPARE(CardUnderCursor(X, Y), -1);
    RotImg::TRotateImage* King = Form.Hand().Card(4);
    King->SetLeft(Bare.x() - King->Width() / 2);
    King->SetTop(Bare.y() - King->Height() / 2);
    QCOMPARE(CardUnderCursor(X, Y), 4);
    const QImage Shown = Table.Shown();
    for (const QPoint At : {Bare, QPoint(870, 330), QPoint(300, 150), Table.PictureOrigin(0)}) {
        const int Ratio = static_cast<int>(Shown.devicePixelRatio());
        const std::optional<QRgb> Read = ShownPixel(Form, At);
        QVERIFY(Read.has_value());
        QCOMPARE(*Read & 0xFFFFFF, Shown.pixel(At * Ratio) & 0xFFFFFF);
    }
}

// Where the window's surface folds colours (a 16-bit display) the pixel is rendered afresh
// instead: it must be what the window shows, card edges and turned outlines included, at any
// ratio of device pixels, a fractional one too.
void TestCardTable::renderedPixelIsTheShownPixel() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.Hand().Card(2)->SetAngle(33);
    Form.Hand().Card(4)->SetAngle(-71);
    // The table, where cards lie: the bars and the help text above it are windowed controls
    // whose pointer events never read a colour (and whose text cursor blinks).
    const QRegion TableArea = QRegion(0, Form.Panel2->height(), Form.width(),
                                      Form.StatusBar1->y() - Form.Panel2->height()) -
                              QRect(Form.RE1->mapTo(&Form, QPoint(0, 0)), Form.RE1->size());
    QString Wrong;
    int Compared = 0;
    for (int Y = 0; Y < Form.height(); Y += 3) {
        for (int X = 0; X < Form.width(); X += 5) {
            if (!TableArea.contains(QPoint(X, Y)))
                continue;
            const std::optional<QRgb> Shown = ShownPixel(Form, QPoint(X, Y));
            const std::optional<QRgb> Rendered = RenderedPixel(Form, QPoint(X, Y));
            QVERIFY(Shown && Rendered);
            ++Compared;
            if ((*Shown & 0xFFFFFF) != (*Rendered & 0xFFFFFF) && Wrong.size() < 200)
                Wrong += QStringLiteral(" (%1, %2): %3 for %4")
                             .arg(X)
                             .arg(Y)
                             .arg(*Rendered & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                             .arg(*Shown & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        }
    }
    QVERIFY2(Wrong.isEmpty(), qPrintable(QStringLiteral("rendered differently:") + Wrong));
    QVERIFY(Compared > 10000);
}

void TestCardTable::pressOnTheTableGrabsNothing() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const QPoint Corner(40, 90); // teal, inside card 0's square
    Table.Press(Corner);
    QCOMPARE(Form.Hand().Picked(), -1);
    QCOMPARE(Form.StatusBar1->SimpleText(), ScreenStatus(Table, Corner));
    Table.Move(Corner + QPoint(30, 30));
    Table.Release(Corner + QPoint(30, 30));
    for (int Index = 0; Index < 5; ++Index)
        QCOMPARE(Form.Hand().Card(Index)->Left(), 30 + 93 * Index);
}

void TestCardTable::pressFindsTheCardSeenNotTheControlPressed() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    // x = 330 lies in card 3's square (from 309) but shows card 2 (card 3's picture starts
    // at 366).
    const QPoint OnCardTwo(330, 200);
    QVERIFY(Form.Hand().Card(3)->BoundsRect().Contains(OnCardTwo.x(), OnCardTwo.y()));
    Vcl::TObject* Receiver = nullptr;
    const Vcl::TMouseEvent Handler = Form.Hand().Card(3)->OnMouseDown;
    Form.Hand().Card(3)->OnMouseDown = [&](Vcl::TObject* Sender, Vcl::TMouseButton Button,
                                           Vcl::TShiftState Shift, int X, int Y) {
        Receiver = Sender;
        Handler(Sender, Button, Shift, X, Y);
    };
    Table.Press(OnCardTwo);
    QCOMPARE(Receiver, static_cast<Vcl::TObject*>(Form.Hand().Card(3)));
    QCOMPARE(Form.Hand().Picked(), 2);
    QVERIFY(Form.Hand().Dragging());
    Table.Move(OnCardTwo + QPoint(7, 3));
    Table.Release(OnCardTwo + QPoint(7, 3));
    QCOMPARE(QPoint(Form.Hand().Card(2)->Left(), Form.Hand().Card(2)->Top()), QPoint(216 + 7, 83));
    QCOMPARE(QPoint(Form.Hand().Card(3)->Left(), Form.Hand().Card(3)->Top()), QPoint(309, 80));
}

void TestCardTable::leftDragMovesTheCardByThePointersMove() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const QPoint At = Table.PictureOrigin(4) + QPoint(60, 100);
    Table.Press(At);
    Table.Move(At + QPoint(10, 5));
    QCOMPARE(QPoint(Form.Hand().Card(4)->Left(), Form.Hand().Card(4)->Top()), QPoint(412, 85));
    QVERIFY(Form.StatusBar1->SimpleText().endsWith(QStringLiteral(" Carte n°5")));
    Table.Release(At + QPoint(10, 5));
    QCOMPARE(Form.Hand().Picked(), -1);
    QVERIFY(!Form.Hand().Dragging());
    // The moved card is still found by its colour wherever it went.
    EveryCardIsFoundByItsColour(Table, 2000);
}

void TestCardTable::leftDragKeepsFollowingOutsideTheCard() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    // A slow drag far beyond the card's square: the card follows every step.
    const QPoint At = Table.PictureOrigin(4) + QPoint(60, 100);
    Table.Press(At);
    for (int Step = 1; Step <= 60; ++Step)
        Table.Move(At + QPoint(5 * Step, 2 * Step));
    Table.Release(At + QPoint(300, 120));
    QCOMPARE(QPoint(Form.Hand().Card(4)->Left(), Form.Hand().Card(4)->Top()), QPoint(702, 200));
    // A jump off every card slides it the whole way at once.
    const QPoint Again = Table.PictureOrigin(4) + QPoint(60, 100);
    Table.Press(Again);
    Table.Move(Again + QPoint(-400, 30));
    QCOMPARE(QPoint(Form.Hand().Card(4)->Left(), Form.Hand().Card(4)->Top()), QPoint(302, 230));
    Table.Release(Again + QPoint(-400, 30));
}

void TestCardTable::quickSlideKeepsTheCard() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    RotImg::TRotateImage* King = Form.Hand().Card(4);
    // Grabbed 8 px inside its right edge, each step of 20 px lands off the card before the
    // move is read: the card still follows every step and ends with the pointer.
    const QPoint Edge(King->Left() + King->GetDrawRect().Right - 8, King->Top() + 127);
    Table.Press(Edge);
    QCOMPARE(Form.Hand().Picked(), 4);
    for (int Step = 1; Step <= 8; ++Step) {
        Table.Move(Edge + QPoint(20 * Step, 0));
        QCOMPARE(QPoint(King->Left(), King->Top()), QPoint(402 + 20 * Step, 80));
    }
    Table.Release(Edge + QPoint(160, 0));
    QCOMPARE(Form.Hand().Picked(), -1);
    EveryCardIsFoundByItsColour(Table, 2000);
}

void TestCardTable::rightDragTurnsTheCardWithThePointer() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const QPoint Middle = MiddleOf(Table, 4);
    // 50 pixels right of the middle (pointer angle 0), then 50 below it (angle pi/2).
    Table.Press(Middle + QPoint(50, 0), Qt::RightButton);
    QCOMPARE(Form.Hand().Picked(), 4);
    Table.Move(Middle + QPoint(0, 50));
    QCOMPARE(double(Form.Hand().Card(4)->Angle()), -90.0);
    Table.Release(Middle + QPoint(0, 50), Qt::RightButton);
    QCOMPARE(Vcl::ToQRect(Form.Hand().Card(4)->BoundsRect()), QRect(402, 80, 254, 254));
    EveryCardIsFoundByItsColour(Table, 2000);
}

void TestCardTable::pointerStraightAboveOrBelowTheMiddle_data() {
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("angle");
    // Grabbed at angle 0; the card's angle is then minus the pointer's angle in degrees.
    QTest::newRow("above the middle is minus a quarter turn") << -40 << 90.0;
    QTest::newRow("below the middle is a quarter turn") << 40 << -90.0;
    QTest::newRow("at the middle counts as below") << 0 << -90.0;
}

void TestCardTable::pointerStraightAboveOrBelowTheMiddle() {
    QFETCH(int, dy);
    QFETCH(double, angle);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const QPoint Middle = MiddleOf(Table, 4);
    Table.Press(Middle + QPoint(50, 0), Qt::RightButton);
    // The move reaches the handler with the pointer on the middle's vertical; the colour
    // under the cursor is the king's.
    Table.PointerTo(Middle + QPoint(0, dy));
    Form.RotateImage1MouseMove(Form.Hand().Card(4), Vcl::TShiftState{Vcl::ssRight}, 127, 127 + dy);
    QCOMPARE(double(Form.Hand().Card(4)->Angle()), angle);
    Table.Release(Middle + QPoint(0, dy), Qt::RightButton);
}

void TestCardTable::moveWithoutButtonGrabsAndNamesTheCard() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const QPoint OnCardTwo(330, 200);
    Table.Move(OnCardTwo);
    QCOMPARE(Form.Hand().Picked(), 2);
    QVERIFY(Form.Hand().Dragging());
    // The move went to card 3's control: its own coordinates, then the card seen.
    const QPoint Local = OnCardTwo - QPoint(309, 80);
    QCOMPARE(Form.StatusBar1->SimpleText(),
             QStringLiteral(" x = %1 y = %2 Carte n°3").arg(Local.x()).arg(Local.y()));
    QCOMPARE(QPoint(Form.Hand().Card(2)->Left(), Form.Hand().Card(2)->Top()), QPoint(216, 80));
    QCOMPARE(Form.Hand().Card(2)->cursor().shape(), Qt::PointingHandCursor);
}

void TestCardTable::releaseLetsTheNextMoveGrabAgain() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Table.Press(QPoint(330, 200));
    Table.Release(QPoint(330, 200));
    QCOMPARE(Form.Hand().Picked(), -1);
    const QPoint OnKing = Table.PictureOrigin(4) + QPoint(100, 150);
    Table.Move(OnKing);
    QCOMPARE(Form.Hand().Picked(), 4);
}

void TestCardTable::doubleClickBringsACardToTheFront() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const QPoint OnCardTwo(330, 200);
    Table.DoubleClick(OnCardTwo);
    Table.Release(OnCardTwo);
    const QObjectList Order = Form.TableSurface()->children();
    for (int Other : {0, 1, 3, 4})
        QVERIFY(Order.indexOf(Form.Hand().Card(2)) > Order.indexOf(Form.Hand().Card(Other)));
    QVERIFY(Order.indexOf(Form.RE1) > Order.indexOf(Form.Hand().Card(2)));
    // Card 2 now shows where card 3 covered it.
    int X = 0, Y = 0;
    Table.PointerTo(Table.PictureOrigin(2) + QPoint(120, 100));
    QCOMPARE(CardUnderCursor(X, Y), 2);
    // On the bare table a double-click changes nothing.
    Table.DoubleClick(QPoint(900, 300));
    QCOMPARE(Form.TableSurface()->children(), Form.TableSurface()->children());
    QCOMPARE(Form.TableSurface()->children().indexOf(Form.Hand().Card(2)),
             Order.indexOf(Form.Hand().Card(2)));
}

void TestCardTable::fanLaysTheDeckOutAndHidesTheHelp() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const Fan::TCentre Centre =
        Fan::Centre(Form.Width(), Form.Height(), Form.StatusBar1->height(), Form.Panel2->height());
    Form.bJeuEnEventail->click();
    QVERIFY(!Form.RE1->isVisible());
    const auto Check = [&] {
        const QObjectList Order = Form.TableSurface()->children();
        for (int Index = 0; Index < 5; ++Index) {
            const RotImg::TRotateImage* Card = Form.Hand().Card(Index);
            const Fan::TPlace Place = Fan::Place(Centre, Index, 5);
            QCOMPARE(double(Card->Angle()), double(Place.Angle));
            QCOMPARE(QPoint(Card->Left(), Card->Top()), QPoint(Place.Left, Place.Top));
            if (Index > 0)
                QVERIFY(Order.indexOf(Card) > Order.indexOf(Form.Hand().Card(Index - 1)));
        }
    };
    Check();
    // Dragged and turned cards go back to the fan; a second fan changes nothing.
    const QPoint OnKing = Table.PictureOrigin(4) + QPoint(60, 100);
    Table.Press(OnKing);
    Table.Move(OnKing + QPoint(40, 10));
    Table.Release(OnKing + QPoint(40, 10));
    Form.Hand().Card(1)->SetAngle(77);
    Form.bJeuEnEventail->click();
    Check();
    Form.bJeuEnEventail->click();
    Check();
    EveryCardIsFoundByItsColour(Table, 1000);
}

void TestCardTable::fanMarkIsDrawnOnceAndGoneAtTheNextRepaint() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.bJeuEnEventail->click();
    // The mark went to the screen once; the window's content, drawn again, has none.
    const Fan::TCentre Centre =
        Fan::Centre(Form.Width(), Form.Height(), Form.StatusBar1->height(), Form.Panel2->height());
    const QImage Again = Table.Shown();
    QCOMPARE(Again.pixel(Centre.cx, Centre.cy), qRgb(0, 128, 128));
    // A second point, two pixels along the horizontal arm, within the span of -3 to 2 that the
    // coordinates test below finds red right after the click.
    QCOMPARE(Again.pixel(Centre.cx + 2, Centre.cy), qRgb(0, 128, 128));
}

void TestCardTable::fanIsLaidOutInTheWindowsCoordinates_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("scrolled");
    QTest::newRow("design size") << QSize(973, 568) << 0;
    QTest::newRow("shrunk, not scrolled") << QSize(640, 420) << 0;
    QTest::newRow("shrunk, scrolled 40 each way") << QSize(640, 420) << 40;
}

// The fan's places and its mark are points of the window's client area, wherever the table
// beneath has been scrolled to; the cards are placed again if moving them ends a scroll.
void TestCardTable::fanIsLaidOutInTheWindowsCoordinates() {
    QFETCH(QSize, window);
    QFETCH(int, scrolled);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.resize(window);
    for (QScrollBar* Bar : Form.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        Bar->setValue(scrolled);
        QCOMPARE(Bar->value(), Bar->isVisible() ? scrolled : 0);
    }
    QCOMPARE(Form.TableSurface()->ScrollPosition(), QPoint(scrolled, scrolled));
    Form.bJeuEnEventail->click();
    const Fan::TCentre Centre =
        Fan::Centre(Form.Width(), Form.Height(), Form.StatusBar1->height(), Form.Panel2->height());
    for (int Index = 0; Index < 5; ++Index) {
        const RotImg::TRotateImage* Card = Form.Hand().Card(Index);
        const Fan::TPlace Place = Fan::Place(Centre, Index, 5);
        // The place reads as the fan gave it, and is where the card shows.
        QCOMPARE(QPoint(Card->Left(), Card->Top()), QPoint(Place.Left, Place.Top));
        QCOMPARE(Card->mapTo(&Form, QPoint(0, 0)), QPoint(Place.Left, Place.Top));
    }
    // The red plus sign as it went to the screen, its arms leaving out their end points.
    QString Wrong;
    for (int Arm = -3; Arm <= 2; ++Arm) {
        for (const QPoint At :
             {QPoint(Centre.cx + Arm, Centre.cy), QPoint(Centre.cx, Centre.cy + Arm)}) {
            const std::optional<QRgb> Shown = ShownPixel(Form, At);
            if (!Shown || (*Shown | 0xFF000000u) != qRgb(255, 0, 0))
                Wrong += QStringLiteral(" (%1, %2)").arg(At.x()).arg(At.y());
        }
    }
    QVERIFY2(Wrong.isEmpty(), qPrintable(QStringLiteral("not red:") + Wrong));
}

void TestCardTable::scrollingMovesEveryPlaceAndKeepsTheExtents_data() {
    QTest::addColumn<QPoint>("scrolled");
    QTest::newRow("across") << QPoint(40, 0);
    QTest::newRow("down") << QPoint(0, 30);
    QTest::newRow("both ways") << QPoint(25, 45);
}

// A control's place is its place in the client area: scrolling the table moves every place
// the other way, the outlines with them, while the table's extents stay; scrolling back
// gives the places they had.
void TestCardTable::scrollingMovesEveryPlaceAndKeepsTheExtents() {
    QFETCH(QPoint, scrolled);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.resize(640, 420);
    QScrollBar* Across = nullptr;
    QScrollBar* Down = nullptr;
    for (QScrollBar* Bar : Form.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        (Bar->orientation() == Qt::Horizontal ? Across : Down) = Bar;
    QVERIFY(Across->isVisible() && Down->isVisible());
    const int AcrossRange = Across->maximum();
    const int DownRange = Down->maximum();
    std::vector<Vcl::TGraphicControl*> Controls(Form.Hand().Cards().begin(),
                                                Form.Hand().Cards().end());
    Controls.push_back(Form.RotateImage1);
    Controls.push_back(Form.Image1);
    std::vector<QRect> Places;
    for (const Vcl::TGraphicControl* Control : Controls)
        Places.push_back(Vcl::ToQRect(Control->BoundsRect()));
    const QPoint Help = Form.RE1->pos();

    Across->setValue(scrolled.x());
    Down->setValue(scrolled.y());
    for (std::size_t Index = 0; Index < Controls.size(); ++Index) {
        QCOMPARE(Vcl::ToQRect(Controls[Index]->BoundsRect()), Places[Index].translated(-scrolled));
        QCOMPARE(Controls[Index]->geometry(), Places[Index].translated(-scrolled));
    }
    QCOMPARE(Form.RE1->pos(), Help - scrolled);
    QCOMPARE(Form.TableSurface()->pos(), QPoint(0, 0));
    QCOMPARE(Across->maximum(), AcrossRange);
    QCOMPARE(Down->maximum(), DownRange);
    EveryCardIsFoundByItsColour(Table, 500);
    const QPoint OnKing = Table.PictureOrigin(4) + QPoint(60, 100);
    Table.Press(OnKing);
    QCOMPARE(Form.Hand().Picked(), 4);
    Table.Release(OnKing);

    Across->setValue(0);
    Down->setValue(0);
    for (std::size_t Index = 0; Index < Controls.size(); ++Index)
        QCOMPARE(Vcl::ToQRect(Controls[Index]->BoundsRect()), Places[Index]);
    QCOMPARE(Form.RE1->pos(), Help);
}

// The number typed counts cards from 1, the "card" column is the index in FCards, so "3" goes with
// 2. A value of -1 matches no index and therefore asks that all five cards stay at 0.
void TestCardTable::inclination_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("degrees");
    QTest::addColumn<int>("card");
    QTest::addColumn<double>("angle");
    QTest::newRow("the starting texts name no card") << "8"
                                                     << "30" << -1 << 0.0;
    QTest::newRow("card 3 at 45") << "3"
                                  << "45" << 2 << 45.0;
    QTest::newRow("card 0 is no card") << "0"
                                       << "45" << -1 << 0.0;
    QTest::newRow("card 6 is no card") << "6"
                                       << "45" << -1 << 0.0;
    // Taking 1 from the lowest 32-bit integer to get an index would overflow, so this number has
    // to be turned away without relying on that subtraction.
    QTest::newRow("lowest integer is no card") << "-2147483648"
                                               << "45" << -1 << 0.0;
    // The nearest float to 0.1 is about 0.100000001490116, and the expected value is that float
    // widened to double, not 0.1 itself.
    QTest::newRow("a tenth becomes its nearest float") << "5"
                                                       << "0.1" << 4 << double(0.1f);
    QTest::newRow("an empty number does nothing") << ""
                                                  << "45" << -1 << 0.0;
    QTest::newRow("an empty angle does nothing") << "3"
                                                 << "" << -1 << 0.0;
    QTest::newRow("hexadecimal card number") << "$2"
                                             << "-30" << 1 << -30.0;
    QTest::newRow("0x10 is card 16, no card") << "0x10"
                                              << "45" << -1 << 0.0;
    QTest::newRow("$10 is card 16, no card") << "$10"
                                             << "45" << -1 << 0.0;
    QTest::newRow("minus zero is card 0, no card") << "-0"
                                                   << "45" << -1 << 0.0;
    QTest::newRow("ten thousand characters naming card 3")
        << QString(9999, QLatin1Char('0')) + QLatin1Char('3') << "45" << 2 << 45.0;
    // Minus zero and zero compare equal, so this row accepts either sign and asks only that no
    // error appears.
    QTest::newRow("an angle of minus zero") << "3"
                                            << "-0" << 2 << 0.0;
    QTest::newRow("ten thousand characters of angle")
        << "3" << QString(9998, QLatin1Char('0')) + QStringLiteral("45") << 2 << 45.0;
}

void TestCardTable::inclination() {
    QFETCH(QString, number);
    QFETCH(QString, degrees);
    QFETCH(int, card);
    QFETCH(double, angle);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.edNumCarte->setText(number);
    Form.edInclinaison->setText(degrees);
    const TErrorBox Box = ExpectErrorBox([&] { Table.Enter(Form.edInclinaison); });
    QCOMPARE(Box.Text, QString());
    // Compared exactly: a tenth must arrive as its nearest float, not as the nearer double.
    for (int Index = 0; Index < 5; ++Index) {
        const long double Want = Index == card ? angle : 0.0;
        const long double Got = Form.Hand().Card(Index)->Angle();
        QVERIFY2(Got == Want, qPrintable(QStringLiteral("card %1 at %2, expected %3")
                                             .arg(Index)
                                             .arg(double(Got), 0, 'g', 17)
                                             .arg(double(Want), 0, 'g', 17)));
    }
}

void TestCardTable::inclinationUnderACommaLocale() {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.edNumCarte->setText(QStringLiteral("3"));
    Form.edInclinaison->setText(QStringLiteral("45,5"));
    Table.Enter(Form.edInclinaison);
    QCOMPARE(double(Form.Hand().Card(2)->Angle()), 45.5);
    Form.edInclinaison->setText(QStringLiteral("45.5"));
    const TErrorBox Box = ExpectErrorBox([&] { Table.Enter(Form.edInclinaison); });
    QCOMPARE(Box.Text,
             QStringLiteral("'45.5' n'est pas une valeur en virgule flottante correcte."));
    QCOMPARE(double(Form.Hand().Card(2)->Angle()), 45.5);
    QLocale::setDefault(QLocale::c());
}

void TestCardTable::badInclinationShowsTheErrorAndChangesNothing_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("degrees");
    QTest::addColumn<QString>("message");
    // Which of the two sentences appears tells which box was at fault: the first is for the card
    // number, the second for the angle. Both quote the text as typed, blanks included.
    const QString Integer = QStringLiteral("'%1' n'est pas une valeur entière correcte.");
    const QString Real = QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte.");
    QTest::newRow("letters for the card") << "abc"
                                          << "30" << Integer.arg("abc");
    QTest::newRow("blanks for the card") << "  "
                                         << "30" << Integer.arg("  ");
    QTest::newRow("a sign alone") << "+"
                                  << "30" << Integer.arg("+");
    QTest::newRow("a real card number") << "2.5"
                                        << "30" << Integer.arg("2.5");
    QTest::newRow("accented letters") << "é"
                                      << "30" << Integer.arg("é");
    QTest::newRow("letters for the angle") << "3"
                                           << "abc" << Real.arg("abc");
    QTest::newRow("nan") << "3"
                         << "nan" << Real.arg("nan");
    QTest::newRow("inf") << "3"
                         << "inf" << Real.arg("inf");
    // The largest float is about 3.4e38. 1e39 would fit a double, so the row shows that the limit
    // is the float's.
    QTest::newRow("beyond a float") << "3"
                                    << "1e39" << Real.arg("1e39");
    // Hexadecimal is accepted for the card number but refused for the angle, here and in the "$10"
    // row further down.
    QTest::newRow("hexadecimal angle") << "3"
                                       << "0x10" << Real.arg("0x10");
    const QString Long(10000, QLatin1Char('9'));
    // A long text is quoted by its ends, so that the box shows the whole sentence.
    const QString LongQuoted =
        QString(20, QLatin1Char('9')) + QChar(0x2026) + QString(19, QLatin1Char('9'));
    QTest::newRow("ten thousand digits") << Long << "30" << Integer.arg(LongQuoted);
    QTest::newRow("a minus alone for the card") << "-"
                                                << "30" << Integer.arg("-");
    QTest::newRow("1e39 for the card") << "1e39"
                                       << "30" << Integer.arg("1e39");
    QTest::newRow("nan for the card") << "nan"
                                      << "30" << Integer.arg("nan");
    QTest::newRow("inf for the card") << "inf"
                                      << "30" << Integer.arg("inf");
    QTest::newRow("blanks for the angle") << "3"
                                          << "  " << Real.arg("  ");
    QTest::newRow("a plus alone for the angle") << "3"
                                                << "+" << Real.arg("+");
    QTest::newRow("a minus alone for the angle") << "3"
                                                 << "-" << Real.arg("-");
    QTest::newRow("$10 for the angle") << "3"
                                       << "$10" << Real.arg("$10");
    QTest::newRow("accented letters for the angle") << "3"
                                                    << "é" << Real.arg("é");
    QTest::newRow("ten thousand digits for the angle, beyond the extended range")
        << "3" << Long << Real.arg(LongQuoted);
    // The card number is read first: with both wrong, its error is the one shown.
    QTest::newRow("both wrong") << "x"
                                << "y" << Integer.arg("x");
}

void TestCardTable::badInclinationShowsTheErrorAndChangesNothing() {
    QFETCH(QString, number);
    QFETCH(QString, degrees);
    QFETCH(QString, message);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.edNumCarte->setText(number);
    Form.edInclinaison->setText(degrees);
    const TErrorBox Box = ExpectErrorBox([&] { Table.Enter(Form.edNumCarte); });
    QCOMPARE(Box.Text, message);
    for (const RotImg::TRotateImage* Card : Form.Hand().Cards()) {
        QCOMPARE(double(Card->Angle()), 0.0);
    }
    QCOMPARE(int(Form.Hand().Cards().size()), 5);
}

// A hundred thousand characters pasted into the angle box (which keeps 32 767 of them): the
// error box quotes the text by its ends and shows the whole sentence within the screen.
void TestCardTable::aLongPastedAngleShowsTheWholeSentence() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.edNumCarte->setText(QStringLiteral("3"));
    Form.edInclinaison->setFocus();
    Form.edInclinaison->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("début") + QString(99990, QLatin1Char('7')) +
                                       QStringLiteral("7fin"));
    Form.edInclinaison->paste();
    QCOMPARE(Form.edInclinaison->Text().size(), 32767);
    int LabelWidth = 0;
    int WidestWord = 0;
    int BoxWidth = 0;
    TErrorBox Box = ExpectErrorBox([&] {
        QTimer::singleShot(0, [&] {
            auto* Shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (auto* Label = Shown ? Shown->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))
                                    : nullptr) {
                LabelWidth = Label->width();
                BoxWidth = Shown->width();
                for (const QString& Word : Label->text().split(QLatin1Char(' ')))
                    WidestWord = std::max(WidestWord, Label->fontMetrics().horizontalAdvance(Word));
            }
        });
        Table.Enter(Form.edInclinaison);
    });
    // The box quotes what the edit kept: its first 32 767 characters, the end cut off.
    QCOMPARE(Box.Text, QStringLiteral("'début777777777777777") + QChar(0x2026) +
                           QString(19, QLatin1Char('7')) +
                           QStringLiteral("' n'est pas une valeur en virgule flottante correcte."));
    QVERIFY2(WidestWord > 0 && WidestWord <= LabelWidth,
             qPrintable(QStringLiteral("the widest word takes %1 px of the text's %2")
                            .arg(WidestWord)
                            .arg(LabelWidth)));
    QVERIFY(BoxWidth <= Form.screen()->availableGeometry().width());
    QCOMPARE(double(Form.Hand().Card(2)->Angle()), 0.0);
}

// Two clicks are needed: the first shows that the help was visible at the start and can be hidden,
// the second that the same button brings it back.
void TestCardTable::helpTogglesAndTogglesBack() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    Form.bAide->click();
    QVERIFY(!Form.RE1->isVisible());
    Form.bAide->click();
    QVERIFY(Form.RE1->isVisible());
}

void TestCardTable::turnedCardsAreStillFoundByColour() {
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const double Angles[] = {30, -123.4, 90, 7.5, 270};
    for (int Index = 0; Index < 5; ++Index)
        Form.Hand().Card(Index)->SetAngle(Angles[Index]);
    EveryCardIsFoundByItsColour(Table, 1000);
}

void TestCardTable::cardsFollowTheScreensDensity_data() {
    QTest::addColumn<qreal>("ratio");
    for (const qreal Ratio : {1.25, 1.5, 1.75, 2.0, 3.0}) {
        QTest::addRow("at ratio %g", Ratio) << Ratio;
    }
}

// On a screen of another density every card is built again from the deck drawn for it, and
// lies where it lay, at its angle, in its order, found by its colours at that density.
void TestCardTable::cardsFollowTheScreensDensity() {
    QFETCH(qreal, ratio);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const qreal Own = Form.devicePixelRatioF();
    QCOMPARE(Form.CardsRatio(), Own);
    const double Angles[] = {30, -123.4, 0, 37.5, 90};
    for (int Index = 0; Index < 5; ++Index)
        Form.Hand().Card(Index)->SetAngle(Angles[Index]);
    Form.Hand().Card(1)->SetLeft(Form.Hand().Card(1)->Left() + 17);
    Form.Hand().Card(1)->SetTop(Form.Hand().Card(1)->Top() + 9);
    Form.Hand().Card(0)->BringToFront();
    const auto Laid = [&Form] {
        QList<QPair<QRect, double>> Cards;
        for (RotImg::TRotateImage* Card : Form.Hand().Cards())
            Cards.append({Vcl::ToQRect(Card->BoundsRect()), double(Card->Angle())});
        return qMakePair(Cards, Form.TableSurface()->children());
    };
    const auto Before = Laid();

    Form.FollowScreenRatio(ratio);
    QCOMPARE(Form.CardsRatio(), ratio);
    QCOMPARE(Laid(), Before);
    for (RotImg::TRotateImage* Card : Form.Hand().Cards()) {
        QCOMPARE(Card->PictureRatio(), ratio);
        QCOMPARE(Card->Picture()->Width(), int(std::lround(139 * ratio)));
        QCOMPARE(Card->Picture()->Height(), int(std::lround(213 * ratio)));
    }
    QImage Dense(Form.size() * ratio, QImage::Format_RGB32);
    Dense.setDevicePixelRatio(ratio);
    Form.render(&Dense);
    EveryCardIsFoundByItsColour(Form, Dense, 1000);

    // Its own screen's next paint brings the window back to that screen's density.
    QTRY_COMPARE(Form.CardsRatio(), Own);
    QCOMPARE(Laid(), Before);
    for (RotImg::TRotateImage* Card : Form.Hand().Cards())
        QCOMPARE(Card->PictureRatio(), std::max<qreal>(Own, 1));
    EveryCardIsFoundByItsColour(Table, 1000);
}

void TestCardTable::everySideShowsItsOutlineAtAnyDensity_data() {
    QTest::addColumn<qreal>("ratio");
    for (const qreal Ratio : {1.0, 1.1, 1.2, 1.25, 1.33, 1.4, 1.5, 1.6,  1.67, 1.75, 1.8,
                              1.9, 2.0, 2.2, 2.25, 2.4,  2.5, 2.6, 2.75, 2.9,  3.0}) {
        QTest::addRow("at ratio %g", Ratio) << Ratio;
    }
}

// At rest every card shows its grey outline along each of its sides that no other card covers
// (the top, the bottom, the left of every card, the right of the top one), wherever the card's
// edges fall between device pixels.
void TestCardTable::everySideShowsItsOutlineAtAnyDensity() {
    QFETCH(qreal, ratio);
    TTableDriver Table;
    TForm1& Form = Table.Form();
    const auto IsOutline = [](QRgb Pixel) {
        const int Grey = qRed(Pixel);
        return Grey == qGreen(Pixel) && Grey == qBlue(Pixel) && Grey >= 64 && Grey <= 203;
    };
    // Where the card's edges fall between device pixels shifts with its place, in steps of a
    // unit: 1.25 comes back every four units.
    for (const QPoint Shift : {QPoint(0, 0), QPoint(1, 1), QPoint(2, 3), QPoint(3, 2)}) {
        for (RotImg::TRotateImage* Card : Form.FCards) {
            Card->SetLeft(30 + 93 * int(Card->Tag()) + Shift.x());
            Card->SetTop(80 + Shift.y());
        }
        Form.FollowScreenRatio(ratio);
        QImage Dense(Form.size() * ratio, QImage::Format_RGB32);
        Dense.setDevicePixelRatio(ratio);
        Form.render(&Dense);
        // Every pixel across a stretch of a side, each with some outline within a device
        // pixel of where the side lies exactly.
        QStringList Missing;
        const auto Side = [&](const QString& Name, qreal Edge, qreal From, qreal To, bool Across) {
            int Lost = 0;
            for (int Along = int(std::ceil(From * ratio)); Along < int(To * ratio); ++Along) {
                bool Seen = false;
                for (int Off = int(std::floor(Edge * ratio)) - 1;
                     Off <= int(std::floor(Edge * ratio)) + 1 && !Seen; ++Off) {
                    Seen = IsOutline(Across ? Dense.pixel(Along, Off) : Dense.pixel(Off, Along));
                }
                Lost += !Seen;
            }
            if (Lost > 0) {
                Missing << QStringLiteral("%1: %2 px").arg(Name).arg(Lost);
            }
        };
        for (int Index = 0; Index < Form.FCardCount; ++Index) {
            const QPoint At = Table.PictureOrigin(Index);
            const bool Top = Index + 1 == Form.FCardCount;
            // Clear of the rounded corners and of the next card, which covers the right part.
            const int Right = Top ? At.x() + Deck::CardWidth : Table.PictureOrigin(Index + 1).x();
            const QString Card = QStringLiteral("card %1 ").arg(Index);
            Side(Card + "top", At.y(), At.x() + 10, Right - 10, true);
            Side(Card + "bottom", At.y() + Deck::CardHeight - 1, At.x() + 10, Right - 10, true);
            Side(Card + "left", At.x(), At.y() + 10, At.y() + Deck::CardHeight - 10, false);
            if (Top) {
                Side(Card + "right", At.x() + Deck::CardWidth - 1, At.y() + 10,
                     At.y() + Deck::CardHeight - 10, false);
            }
        }
        QVERIFY2(Missing.isEmpty(),
                 qPrintable(QStringLiteral("shifted by (%1, %2), no outline on %3")
                                .arg(Shift.x())
                                .arg(Shift.y())
                                .arg(Missing.join(QStringLiteral(", ")))));
    }
}

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates for it has to be
// included here, after the declaration.
CARDTABLE_TEST_MAIN(TestCardTable)
#include "CardTableTest.moc"
