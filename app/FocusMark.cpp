// SPDX-License-Identifier: MIT
#include "app/FocusMark.h"

#include <QEvent>
#include <QPainter>

#include "rotimg/RotImg.h"

namespace {

// Units between the picture's box and the ring, and the width of each of its two lines.
constexpr int Gap = 1;
constexpr int Line = 1;

} // namespace

TFocusMark::TFocusMark(QWidget* Table) : QFocusFrame(Table), FTable(Table) {
    setObjectName(QStringLiteral("FocusMark"));
    hide();
}

void TFocusMark::Follow(RotImg::TRotateImage* Card) {
    if (Followed() == Card) {
        return;
    }
    if (FAlive) {
        FAlive->removeEventFilter(this);
    }
    FCard = Card;
    FAlive = Card;
    if (Card == nullptr) {
        hide();
        setParent(FTable);
        return;
    }
    setParent(Card);
    setGeometry(Card->rect());
    Card->installEventFilter(this);
    show();
}

void TFocusMark::CardChanged() {
    if (Followed() != nullptr) {
        update();
    }
}

bool TFocusMark::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FAlive.data() && Event->type() == QEvent::Resize) {
        setGeometry(static_cast<QWidget*>(Watched)->rect());
    }
    return QFocusFrame::eventFilter(Watched, Event);
}

void TFocusMark::paintEvent(QPaintEvent*) {
    if (Followed() == nullptr) {
        return;
    }
    const Vcl::TRect Drawn = FCard->GetDrawRect();
    // Kept inside the card's square, which is all the card may paint.
    QRect Ring = QRect(QPoint(Drawn.Left, Drawn.Top), QPoint(Drawn.Right - 1, Drawn.Bottom - 1))
                     .adjusted(-Gap - 2 * Line, -Gap - 2 * Line, Gap + 2 * Line, Gap + 2 * Line) &
                 rect();
    // Whole rectangles only: no line is ever blended into what lies beneath.
    QPainter Painter(this);
    for (const QColor& Colour : {Outer, Inner}) {
        const QRegion Band =
            QRegion(Ring).subtracted(QRegion(Ring.adjusted(Line, Line, -Line, -Line)));
        for (const QRect& Part : Band) {
            Painter.fillRect(Part, Colour);
        }
        Ring.adjust(Line, Line, -Line, -Line);
    }
}
