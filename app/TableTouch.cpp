// SPDX-License-Identifier: MIT
#include "app/TableTouch.h"

#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWidget>

#include "app/CardHand.h"
#include "app/MainWindow.h"
#include "rotimg/RotImg.h"

TTableTouch::TTableTouch(QWidget& Table, QWidget& Help, TCardHand& Hand)
    : QObject(&Table), FTable(Table), FHelp(Help), FHand(Hand) {
    FTable.setAttribute(Qt::WA_AcceptTouchEvents);
    FTable.installEventFilter(this);
    // A touchpad's gesture goes to the control under the pointer, and mouse events to the
    // cards.
    for (RotImg::TRotateImage* Card : FHand.Cards()) {
        Card->installEventFilter(this);
    }
}

bool TTableTouch::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (Watched == &FTable) {
            return Touch(*static_cast<QTouchEvent*>(Event));
        }
        break;
    case QEvent::NativeGesture:
        return Gesture(*static_cast<QNativeGestureEvent*>(Event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // While fingers hold a card the mouse leaves it alone: a pointer the platform moves
        // with the finger would otherwise grab it again under the finger's slide.
        return FTouching;
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}

bool TTableTouch::Touch(QTouchEvent& Event) {
    const QList<QEventPoint>& Points = Event.points();
    if (Event.type() == QEvent::TouchCancel) {
        FTouching = false;
        FTapped = false;
        FHand.Release();
        FCard = -1;
        return true;
    }
    if (Event.type() == QEvent::TouchBegin) {
        if (Points.isEmpty()) {
            return false;
        }
        const QPointF At = Points.first().globalPosition();
        // The help text scrolls and selects as a click would have it.
        if (FHelp.isVisible() && FHelp.rect().contains(FHelp.mapFromGlobal(At).toPoint())) {
            Event.ignore();
            return false;
        }
        FTouching = true;
        FCard = CardShownAt(At.toPoint());
        FFirst = Points.first().id();
        FSecond = -1;
        FMoved = false;
        FDown = At;
        const auto& Hints = *QGuiApplication::styleHints();
        const bool DoubleTap = FTapped && FCard >= 0 && FCard == FTapCard &&
                               Event.timestamp() - FTapTime <=
                                   static_cast<quint64>(Hints.mouseDoubleClickInterval()) &&
                               (At - FTapAt).manhattanLength() <= 2 * Hints.startDragDistance();
        FTapped = false;
        if (DoubleTap) {
            FHand.BringToFront(FCard, TCardHand::TBy::Touch);
        }
        FHand.Grab(FCard, At, 0);
    }
    // Every touch on the table is taken, on a card or not: left to the toolkit it would become
    // a click wherever the mouse pointer was.
    Event.accept();

    // Where the two fingers are. A finger that has not moved may come without its place.
    bool FirstDown = false;
    bool FirstLifted = false;
    bool SecondDown = false;
    const QEventPoint* Other = nullptr; // a finger down that is neither
    for (const QEventPoint& Point : Points) {
        const bool Lifted = Point.state() == QEventPoint::Released;
        const bool Placed = Point.state() != QEventPoint::Stationary;
        if (Point.id() == FFirst) {
            FFirstAt = Placed ? Point.globalPosition() : FFirstAt;
            FirstDown = !Lifted;
            FirstLifted = Lifted;
        } else if (Point.id() == FSecond) {
            FSecondAt = Placed ? Point.globalPosition() : FSecondAt;
            SecondDown = !Lifted;
        } else if (!Lifted && Other == nullptr) {
            Other = &Point;
        }
    }
    if (Event.type() == QEvent::TouchBegin) {
        FFirstAt = FDown;
        FirstDown = true;
    }
    if (!FirstDown) {
        if (FirstLifted && FSecond < 0 && FCard >= 0) {
            // Where the sliding finger left the glass is the end of its slide.
            FHand.SlideTo(FFirstAt, TCardHand::TBy::Touch);
        }
        // A finger left down carries on, sliding from where it is.
        if (FSecond >= 0 && SecondDown) {
            FFirst = FSecond;
            FFirstAt = FSecondAt;
            FirstDown = true;
        } else if (Other != nullptr) {
            FFirst = Other->id();
            FFirstAt = Other->globalPosition();
            Other = nullptr;
            FirstDown = true;
        }
        FSecond = -1;
        if (FirstDown) {
            FHand.Grab(FCard, FFirstAt, 0);
        }
    } else if (FSecond >= 0 && !SecondDown) {
        // The second finger lifted: the first slides from where it is.
        FSecond = -1;
        FHand.Grab(FCard, FFirstAt, 0);
    } else if (FSecond < 0 && Other != nullptr) {
        // A second finger down: from now the line between the two turns the card, measured from
        // where it lies now. Two fingers may come down on a card the first missed.
        FSecond = Other->id();
        FSecondAt = Other->globalPosition();
        if (FCard < 0) {
            FCard = CardShownAt(FSecondAt.toPoint());
        }
        FMoved = true;
        FHand.Grab(FCard, FFirstAt, TCardHand::LineAngle(FFirstAt, FSecondAt));
    } else if (FCard >= 0 && Event.type() != QEvent::TouchBegin) {
        if (FSecond >= 0) {
            FHand.TurnTo(TCardHand::LineAngle(FFirstAt, FSecondAt), TCardHand::TBy::Touch);
        } else {
            FHand.SlideTo(FFirstAt, TCardHand::TBy::Touch);
        }
    }
    if ((FFirstAt - FDown).manhattanLength() > QGuiApplication::styleHints()->startDragDistance()) {
        FMoved = true;
    }
    if (Event.type() == QEvent::TouchEnd) {
        FTouching = false;
        FTapped = FCard >= 0 && !FMoved;
        FTapAt = FDown;
        FTapCard = FCard;
        FTapTime = Event.timestamp();
        FHand.Release();
        FCard = -1;
    }
    return true;
}

bool TTableTouch::Gesture(QNativeGestureEvent& Event) {
    if (Event.gestureType() != Qt::RotateNativeGesture) {
        return false;
    }
    const int Card = CardShownAt(Event.globalPosition().toPoint());
    if (Card < 0) {
        return false;
    }
    // The platforms report the turn in degrees clockwise on the screen; a card's angle counts
    // counter-clockwise.
    FHand.Turn(Card, -Event.value(), TCardHand::TBy::Touch);
    // Taken here, it goes no further up to the table.
    Event.accept();
    return true;
}
