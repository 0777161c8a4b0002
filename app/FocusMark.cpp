// SPDX-License-Identifier: MIT
#include "app/FocusMark.h"

#include <QEvent>
#include <QPainter>

#include "rotimg/RotImg.h"
#include "vcl/Controls.h"

namespace {

// Units between the picture's box and the ring, and the width of each of its two lines.
constexpr int Gap = 1;
constexpr int Line = 1;

} // namespace

TFocusMark::TFocusMark(QWidget* Table) : QWidget(Table) {
    setObjectName(QStringLiteral("FocusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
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
        return;
    }
    Card->installEventFilter(this);
    Place();
    show();
    StackOverCards();
}

// Over every card, under the help text and any other windowed control on the table.
void TFocusMark::StackOverCards() {
    raise();
    const QObjectList Siblings = parentWidget()->children();
    for (QObject* Sibling : Siblings) {
        auto* Widget = qobject_cast<QWidget*>(Sibling);
        if (Widget != nullptr && Widget != this && !qobject_cast<Vcl::TGraphicControl*>(Widget)) {
            stackUnder(Widget);
            return;
        }
    }
}

void TFocusMark::CardChanged() {
    if (Followed() != nullptr) {
        update();
    }
}

void TFocusMark::Place() {
    setGeometry(FCard->geometry());
    update();
}

bool TFocusMark::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FAlive.data()) {
        switch (Event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            Place();
            break;
        case QEvent::Hide:
            hide();
            break;
        case QEvent::Show:
            show();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFocusMark::paintEvent(QPaintEvent*) {
    if (Followed() == nullptr) {
        return;
    }
    const Vcl::TRect Drawn = FCard->GetDrawRect();
    // Kept inside the card's square, so the ring adds nothing to the table's extent.
    const QRect Square = rect();
    QRect Ring = QRect(QPoint(Drawn.Left, Drawn.Top), QPoint(Drawn.Right - 1, Drawn.Bottom - 1))
                     .adjusted(-Gap - 2 * Line, -Gap - 2 * Line, Gap + 2 * Line, Gap + 2 * Line) &
                 Square;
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
