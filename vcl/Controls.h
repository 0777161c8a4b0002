// SPDX-License-Identifier: MIT
#pragma once

#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "vcl/Graphics.h"
#include "vcl/Types.h"

namespace Vcl {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;

enum class TShiftFlag : std::uint8_t {
    ssShift,
    ssAlt,
    ssCtrl,
    ssLeft,
    ssRight,
    ssMiddle,
    ssDouble
};
using enum TShiftFlag;

// A set of held keys and buttons at the moment of a mouse event.
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftFlag> Flags) {
        for (TShiftFlag Flag : Flags)
            FBits |= Bit(Flag);
    }
    constexpr bool Contains(TShiftFlag Flag) const { return (FBits & Bit(Flag)) != 0; }
    constexpr TShiftState& operator+=(TShiftFlag Flag) {
        FBits |= Bit(Flag);
        return *this;
    }
    friend constexpr bool operator==(TShiftState, TShiftState) = default;

private:
    static constexpr std::uint8_t Bit(TShiftFlag Flag) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(Flag));
    }
    std::uint8_t FBits = 0;
};

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
using enum TAlign;

enum class TCursor { crDefault, crArrow, crHandPoint, crCross, crDrag };
using enum TCursor;

enum class TComponentStateFlag : std::uint8_t { csLoading = 1, csDesigning = 2 };
using enum TComponentStateFlag;

// The screen position, to fractions of a unit, of the mouse event whose handlers run just
// now; none outside them. The handlers' X and Y are whole units, rounded on a screen of a
// fractional ratio of device pixels.
std::optional<QPointF> DeliveredScreenPosition();

// A control without a window of its own that paints on its parent: a QWidget child of the
// surface it lies on, without a native window.
//
// Mouse delivery follows the desktop rules the card table relies on: a press goes to the
// topmost visible graphic control whose rectangle holds the pointer; only a left press
// captures the pointer, until the left button is released; moves and releases made without
// the left button go to whichever graphic control lies under the pointer at that moment, and
// to none over the bare parent or over a windowed control. The second press of a left
// double-click gives OnDblClick, then OnMouseDown with ssDouble.
class TGraphicControl : public QWidget, public TObject {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
public:
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;

    // The control becomes a child of AOwner, which destroys it with itself.
    explicit TGraphicControl(QWidget* AOwner);
    ~TGraphicControl() override;

    QWidget* Parent() const { return parentWidget(); }
    void SetParent(QWidget* Value);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // With AutoSize on, CanAutoSize is asked for the size first; Align then fixes what it
    // governs. Resize follows every change of the bounds made outside loading.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value); // switching it on adjusts the size at once
    void AdjustSize();            // SetBounds with the current bounds, unless loading
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Invalidate() { update(); }
    // Above every other graphic control; controls with a window of their own stay on top.
    void BringToFront();
    void SendToBack();

    std::intptr_t Tag() const { return FTag; }
    void SetTag(std::intptr_t Value) { FTag = Value; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value); // switches ParentColor off
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);

    bool ComponentStateHas(TComponentStateFlag Flag) const;
    // Marks the control as being read from a window description; Loaded ends that state.
    void BeginLoading();
    virtual void Loaded();
    void SetDesigning(bool Value);

    // The canvas of the paint in progress; only valid inside Paint.
    TCanvas& Canvas();

protected:
    virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
    virtual void Resize();
    virtual void Paint() {}

    void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void DoMouseMove(TShiftState Shift, int X, int Y);
    void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ApplyAlign(int& ALeft, int& ATop, int& AWidth, int& AHeight) const;
    void DeliverPress(QMouseEvent* Event, bool Double);
    void WatchParent(QWidget* Value);

    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FAutoSize = false;
    TAlign FAlign = alNone;
    bool FVisible = true;
    std::intptr_t FTag = 0;
    TCursor FCursor = crDefault;
    TColor FColor = clWindow;
    bool FParentColor = true;
    std::uint8_t FComponentState = 0;
    TCanvas* FPaintCanvas = nullptr;
};

// Scrolls the view of Surface by DeltaX, DeltaY: every control on it moves the other way, as
// a scrolled parent moves them, so that a control's Left and Top stay its place in the
// parent's client area. Aligned controls keep the places their alignment gives them.
void ScrollControls(QWidget* Surface, int DeltaX, int DeltaY);

// While a scope lives, every graphic control created starts in the loading state, as when a
// window is read from its description; FinishLoading then calls Loaded on each control under
// Root, once the whole window exists.
class TLoadingScope {
public:
    TLoadingScope();
    ~TLoadingScope();
    TLoadingScope(const TLoadingScope&) = delete;
    TLoadingScope& operator=(const TLoadingScope&) = delete;
};
void FinishLoading(QWidget* Root);

} // namespace Vcl
