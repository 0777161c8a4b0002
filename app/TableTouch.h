// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointF>

class QTouchEvent;
class QNativeGestureEvent;
class QWidget;
class TCardHand;

// Fingers on the table. The card a finger touches is the one the window shows under that
// finger, read by colour as for the mouse; where the pointer is plays no part. One finger slides
// its card one to one; a double tap brings the card tapped to the front; a second finger turns
// the card about its control's middle by the change in angle of the line between the two
// fingers, the way they turn, and a pinch changes nothing. A touchpad's rotate gesture turns the
// card under the pointer. Touches on the help text are left to the toolkit, which makes them
// clicks, as it does on the top bar.
class TTableTouch : public QObject {
    Q_OBJECT
public:
    // Table is the surface the cards lie on, Help the windowed text above them.
    TTableTouch(QWidget& Table, QWidget& Help, TCardHand& Hand);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool Touch(QTouchEvent& Event);
    bool Gesture(QNativeGestureEvent& Event);

    QWidget& FTable;
    QWidget& FHelp;
    TCardHand& FHand;
    bool FTouching = false; // fingers are on the table
    int FCard = -1;         // the card the fingers hold, or -1
    int FFirst = -1;        // the finger that slides it
    int FSecond = -1;       // the finger that turns it with the first, or -1
    QPointF FFirstAt;       // where they are
    QPointF FSecondAt;
    bool FMoved = false; // the touch went beyond a tap
    QPointF FDown;       // where the first finger came down
    // The last tap: where, on which card, and when (milliseconds of the event clock).
    QPointF FTapAt;
    int FTapCard = -1;
    quint64 FTapTime = 0;
    bool FTapped = false;
};
