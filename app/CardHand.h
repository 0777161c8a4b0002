// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <vector>

namespace RotImg {
class TRotateImage;
}

// What a hand does to a card, whichever hand it is: the mouse, a finger, the keys or a screen
// reader. It holds the grab (the card picked, whether a drag is on, where it began) and does
// the arithmetic of a slide and of a turn, so that every way of acting moves and turns a card
// by the same rules. The cards are the window's; the hand only acts on them.
class TCardHand : public QObject {
    Q_OBJECT
public:
    enum class TAction { Slid, Turned, BroughtToFront };
    Q_ENUM(TAction)
    // Who acted: the window tells a reader of what the keys and the reader itself did.
    enum class TBy { Mouse, Touch, Keys, Reader };
    Q_ENUM(TBy)

    // Cards is the window's card array, indexed by card index; it outlives the hand.
    explicit TCardHand(const std::vector<RotImg::TRotateImage*>& Cards, QObject* Parent = nullptr);

    const std::vector<RotImg::TRotateImage*>& Cards() const { return FCards; }
    int Count() const { return static_cast<int>(FCards.size()); }
    // Card Index's control, or none out of range.
    RotImg::TRotateImage* Card(int Index) const;
    // The card index of a card control, or -1 for any other object.
    int IndexOf(const QObject* Control) const;

    // The grab: the card picked (-1 for none), whether a drag is on, the card last found
    // under the pointer during a drag, and the two angles a turn is measured from.
    int Picked() const { return FPicked; }
    bool Dragging() const { return FDragging; }
    int Hover() const { return FHover; }
    long double GrabAngle() const { return FGrabAngle; }
    long double GrabCardAngle() const { return FGrabCardAngle; }

    // Picks card Index (-1: nothing) with the pointer at Screen, a screen position to
    // fractions of a unit, at PointerAngle radians. Picking a card starts a drag and records
    // its angle; picking nothing leaves the drag state as it was.
    void Grab(int Index, QPointF Screen, long double PointerAngle);
    void SetHover(int Index) { FHover = Index; }
    // Ends the grab: nothing picked, no drag.
    void Release();

    // Slides the picked card by the pointer's movement since the grab (or the last Follow),
    // rounded once from there, so the card stays within half a unit of the pointer at any
    // ratio of device pixels while its place stays in whole units.
    void SlideTo(QPointF Screen, TBy By = TBy::Mouse);
    // The pointer is now at Screen without sliding: the next slide is measured from here.
    void Follow(QPointF Screen);
    // Turns the picked card by the change of the pointer's angle since the grab: the same way
    // as the pointer, by the same amount, from the card's angle at the grab.
    void TurnTo(long double PointerAngle, TBy By = TBy::Mouse);

    // The acts of a hand that needs no grab.
    void Slide(int Index, int DeltaX, int DeltaY, TBy By);
    // Degrees counter-clockwise, negative clockwise.
    void Turn(int Index, long double Degrees, TBy By);
    void BringToFront(int Index, TBy By);

    // A key pressed on card Index: the arrows slide it by a unit (ten with Shift), Page Up
    // and Page Down turn it 15 degrees counter-clockwise and clockwise (one with Shift), Home
    // and Space bring it to the front. Answers whether the key was one of these; any other
    // key, or one held with Ctrl, Alt or Meta, does nothing.
    bool KeyPress(int Index, int Key, Qt::KeyboardModifiers Modifiers);

    // The card that holds the keyboard focus, or -1.
    int Focused() const;
    void SetFocused(int Index);

    // The angle, in radians with y pointing down, of the line from Card's middle to At, a
    // point in Card's own coordinates; straight up or down where At lies on the middle's
    // vertical.
    static long double PointerAngle(const RotImg::TRotateImage& Card, QPointF At);
    // The same for the line from From to To, anywhere.
    static long double LineAngle(QPointF From, QPointF To);

signals:
    // After every slide, turn or bring to the front, once the card shows its new state.
    void Acted(int Index, TCardHand::TAction What, TCardHand::TBy By);
    // The keyboard focus came to card Index, or left the cards (-1).
    void FocusMoved(int Index);

private:
    const std::vector<RotImg::TRotateImage*>& FCards;
    bool FDragging = false;
    int FPicked = -1;
    int FHover = -1;
    long double FGrabAngle = 0;
    long double FGrabCardAngle = 0;
    QPointF FSlideFrom; // where the slide is measured from
    QPoint FSlid;       // how far the card has moved since then
    int FFocused = -1;
};
