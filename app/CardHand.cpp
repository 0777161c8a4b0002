// SPDX-License-Identifier: MIT
#include "app/CardHand.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rotimg/RotImg.h"

namespace {

// Moves, turns and raises cards for mouse, touch, keys and screen reader alike. A drag starts in
// Grab, which stores the starting point and angles that SlideTo and TurnTo then measure from,
// until Release clears the pick. Key presses go through KeyPress to Slide, Turn and BringToFront,
// which need no grab. Each of these acts looks its card up through Card, does nothing when there
// is none, and emits Acted only after the card has changed.
constexpr long double Pi = std::numbers::pi_v<long double>;

// Halves to the even unit, as every rounding of the table.
int Units(qreal Distance) {
    return static_cast<int>(std::lrint(Distance));
}

} // namespace

TCardHand::TCardHand(const std::vector<RotImg::TRotateImage*>& Cards, QObject* Parent)
    : QObject(Parent), FCards(Cards) {
    // The signal covers the whole application, so Now may be null or no card at all; both give -1.
    // Comparing with FFocused keeps quiet a focus change between two controls that are not cards.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) {
        const int Index = IndexOf(Now);
        if (Index != FFocused) {
            FFocused = Index;
            emit FocusMoved(Index);
        }
    });
}

RotImg::TRotateImage* TCardHand::Card(int Index) const {
    return Index >= 0 && Index < Count() ? FCards[static_cast<std::size_t>(Index)] : nullptr;
}

int TCardHand::IndexOf(const QObject* Control) const {
    const auto Found = std::find(FCards.begin(), FCards.end(), Control);
    return Control != nullptr && Found != FCards.end() ? static_cast<int>(Found - FCards.begin())
                                                       : -1;
}

void TCardHand::Grab(int Index, QPointF Screen, long double PointerAngle) {
    FPicked = Card(Index) != nullptr ? Index : -1;
    if (FPicked < 0) {
        return;
    }
    FDragging = true;
    FGrabCardAngle = Card(FPicked)->Angle();
    FGrabAngle = PointerAngle;
    Follow(Screen);
}

// The stored angles and slide origin stay behind, but with FPicked at -1 no card is moved by them,
// and the next successful Grab overwrites them.
void TCardHand::Release() {
    FHover = -1;
    FPicked = -1;
    FDragging = false;
}

void TCardHand::Follow(QPointF Screen) {
    FSlideFrom = Screen;
    FSlid = QPoint();
}

void TCardHand::SlideTo(QPointF Screen, TBy By) {
    const QPointF Moved = Screen - FSlideFrom;
    const QPoint Slid(Units(Moved.x()), Units(Moved.y()));
    // Only the difference from the total already applied is added, so fractions are not lost.
    // Pointer offsets of 0.4, 0.8 and 1.2 round to 0, 1 and 1, giving steps of 0, 1 and 0;
    // rounding each 0.4 move alone would never move the card.
    const QPoint Step = Slid - FSlid;
    FSlid = Slid;
    if (RotImg::TRotateImage* Picked = Card(FPicked)) {
        // Left then top, as a card is always moved.
        Picked->SetLeft(Picked->Left() + Step.x());
        Picked->SetTop(Picked->Top() + Step.y());
        emit Acted(FPicked, TAction::Slid, By);
    }
}

void TCardHand::TurnTo(long double PointerAngle, TBy By) {
    if (RotImg::TRotateImage* Picked = Card(FPicked)) {
        // With y pointing down, pointer angles grow clockwise while card angles grow
        // counter-clockwise, hence the subtraction. A pointer going from 0 to -Pi/2 adds 90
        // degrees to the card's angle at the grab.
        Picked->SetAngle((FGrabAngle - PointerAngle) * 180.0L / Pi + FGrabCardAngle);
        emit Acted(FPicked, TAction::Turned, By);
    }
}

void TCardHand::Slide(int Index, int DeltaX, int DeltaY, TBy By) {
    if (RotImg::TRotateImage* Target = Card(Index)) {
        Target->SetLeft(Target->Left() + DeltaX);
        Target->SetTop(Target->Top() + DeltaY);
        emit Acted(Index, TAction::Slid, By);
    }
}

void TCardHand::Turn(int Index, long double Degrees, TBy By) {
    if (RotImg::TRotateImage* Target = Card(Index)) {
        Target->SetAngle(Target->Angle() + Degrees);
        emit Acted(Index, TAction::Turned, By);
    }
}

void TCardHand::BringToFront(int Index, TBy By) {
    if (RotImg::TRotateImage* Target = Card(Index)) {
        Target->BringToFront();
        emit Acted(Index, TAction::BroughtToFront, By);
    }
}

bool TCardHand::KeyPress(int Index, int Key, Qt::KeyboardModifiers Modifiers) {
    // The arrows of the number pad come marked as such; they are arrows all the same.
    const Qt::KeyboardModifiers Held = Modifiers & ~Qt::KeypadModifier;
    // Past this test Held is either empty or Shift alone.
    if (Card(Index) == nullptr || (Held & ~Qt::ShiftModifier) != Qt::NoModifier) {
        return false;
    }
    const bool Shift = Held == Qt::ShiftModifier;
    const int Step = Shift ? 10 : 1;
    const long double Degrees = Shift ? 1 : 15;
    switch (Key) {
    case Qt::Key_Left:
        Slide(Index, -Step, 0, TBy::Keys);
        return true;
    case Qt::Key_Right:
        Slide(Index, Step, 0, TBy::Keys);
        return true;
    case Qt::Key_Up:
        Slide(Index, 0, -Step, TBy::Keys);
        return true;
    case Qt::Key_Down:
        Slide(Index, 0, Step, TBy::Keys);
        return true;
    case Qt::Key_PageUp:
        Turn(Index, Degrees, TBy::Keys);
        return true;
    case Qt::Key_PageDown:
        Turn(Index, -Degrees, TBy::Keys);
        return true;
    case Qt::Key_Home:
    case Qt::Key_Space:
        BringToFront(Index, TBy::Keys);
        return true;
    default:
        return false;
    }
}

int TCardHand::Focused() const {
    return IndexOf(QApplication::focusWidget());
}

void TCardHand::SetFocused(int Index) {
    if (RotImg::TRotateImage* Target = Card(Index)) {
        Target->setFocus(Qt::OtherFocusReason);
    }
}

long double TCardHand::PointerAngle(const RotImg::TRotateImage& Card, QPointF At) {
    // Dividing by 2.0 keeps the half unit: a width of 75 puts the middle at 37.5.
    return LineAngle(QPointF(Card.Width() / 2.0, Card.Height() / 2.0), At);
}

long double TCardHand::LineAngle(QPointF From, QPointF To) {
    const long double dx = static_cast<long double>(To.x()) - From.x();
    const long double dy = static_cast<long double>(To.y()) - From.y();
    // Two equal points also end here and give Pi/2, where atan2 would give 0.
    if (dx == 0) {
        return dy < 0 ? -Pi / 2 : Pi / 2;
    }
    return std::atan2(dy, dx);
}
