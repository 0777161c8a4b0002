// SPDX-License-Identifier: MIT
#include "vcl/Controls.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace Vcl {

namespace {

// Window descriptions being read just now.
int LoadingScopes = 0;

// The control that got the last left press keeps the pointer until the left button goes up.
QPointer<TGraphicControl> LeftCapture;

// Where on the screen the mouse event being handed on to a graphic control's handlers just now
// lies, to fractions of a unit. The toolkit rounds an event's screen position for widgets; its
// place in the receiving widget keeps the fractions.
std::optional<QPointF> Delivering;

// Sets Delivering for the length of one event's delivery. The former value is kept in Outer and
// put back at the end, so an event delivered while a handler is still running does not lose the
// position of the outer one.
struct TDelivering {
    TDelivering(const QWidget* Receiver, const QMouseEvent* Event) : Outer(Delivering) {
        Delivering = Receiver->mapToGlobal(Event->position());
    }
    ~TDelivering() { Delivering = Outer; }
    TDelivering(const TDelivering&) = delete;
    TDelivering& operator=(const TDelivering&) = delete;
    std::optional<QPointF> Outer;
};

// The graphic control the pointer is over in the window, or none over the bare surface or
// over a windowed control.
TGraphicControl* ControlAt(const QWidget* Any, const QPointF& Global) {
    QWidget* Window = Any->window();
    auto* Control =
        qobject_cast<TGraphicControl*>(Window->childAt(Window->mapFromGlobal(Global).toPoint()));
    // A windowed control on top makes the cast fail and gives null. A disabled graphic control
    // also gives null; the search does not go on to what lies beneath it.
    return Control && Control->isVisible() && Control->isEnabled() ? Control : nullptr;
}

// The event is measured against the chosen control, not the widget that received it. During a
// capture the result can be negative or lie past the control's size.
QPoint LocalPosition(const QWidget* Control, const QMouseEvent* Event) {
    return Control->mapFromGlobal(Event->globalPosition()).toPoint();
}

std::optional<TMouseButton> ButtonOf(Qt::MouseButton Button) {
    switch (Button) {
    case Qt::LeftButton:
        return mbLeft;
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        // Other buttons have no counterpart here, and the callers drop their events.
        return std::nullopt;
    }
}

// Qt's buttons() holds the state after the event: a left press includes ssLeft, while the release
// of the left button does not.
TShiftState ShiftOf(const QMouseEvent* Event) {
    TShiftState Shift;
    const Qt::MouseButtons Buttons = Event->buttons();
    const Qt::KeyboardModifiers Modifiers = Event->modifiers();
    if (Buttons & Qt::LeftButton)
        Shift += ssLeft;
    if (Buttons & Qt::RightButton)
        Shift += ssRight;
    if (Buttons & Qt::MiddleButton)
        Shift += ssMiddle;
    if (Modifiers & Qt::ShiftModifier)
        Shift += ssShift;
    if (Modifiers & Qt::ControlModifier)
        Shift += ssCtrl;
    if (Modifiers & Qt::AltModifier)
        Shift += ssAlt;
    return Shift;
}

TColor BackgroundOf(const QWidget* Surface) {
    return FromQColor(Surface->palette().color(Surface->backgroundRole()));
}

} // namespace

std::optional<QPointF> DeliveredScreenPosition() {
    return Delivering;
}

TGraphicControl::TGraphicControl(QWidget* AOwner) : QWidget(AOwner) {
    // No background of its own: wherever Paint leaves a pixel alone, the parent shows through.
    setAutoFillBackground(false);
    // Without tracking, Qt would send moves only while a button is held.
    setMouseTracking(true);
    setGeometry(0, 0, 0, 0);
    // The flag is set before any bounds are assigned, so the sizes read from a description neither
    // trigger AutoSize nor call Resize.
    if (LoadingScopes > 0) {
        BeginLoading();
    }
    WatchParent(AOwner);
    if (AOwner) {
        FColor = BackgroundOf(AOwner);
        // Qt does not show a child added to a parent that is already visible, so it is shown
        // explicitly. Without an owner this is skipped, as the control would open as a window.
        setVisible(FVisible);
    }
}

TGraphicControl::~TGraphicControl() {
    // A control being destroyed must not stay the target of later moves and releases.
    if (LeftCapture == this)
        LeftCapture = nullptr;
    if (QWidget* Surface = parentWidget())
        Surface->removeEventFilter(this);
}

void TGraphicControl::SetParent(QWidget* Value) {
    if (Value == parentWidget())
        return;
    // This has to precede setParent, because WatchParent finds the old parent through
    // parentWidget().
    WatchParent(Value);
    setParent(Value);
    if (!Value)
        return;
    if (FParentColor)
        FColor = BackgroundOf(Value);
    // Qt's setParent hides the widget, so the wanted visibility is applied again.
    setVisible(FVisible);
    // The same bounds are passed again so that alignment is worked out against the new parent.
    SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TGraphicControl::WatchParent(QWidget* Value) {
    if (QWidget* Old = parentWidget(); Old && Old != Value)
        Old->removeEventFilter(this);
    // Installing the filter twice on one object does no harm: Qt keeps a single entry for it.
    if (Value)
        Value->installEventFilter(this);
}

// The bounds pass through AutoSize, then alignment, then the limit of zero, and only the result is
// compared and stored. Alignment therefore has the last word: an alTop control takes the surface's
// width whatever CanAutoSize proposed.
void TGraphicControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const bool Loading = ComponentStateHas(csLoading);
    if (FAutoSize && !Loading) {
        int ProposedWidth = AWidth;
        int ProposedHeight = AHeight;
        // CanAutoSize works on copies, so a refusal leaves the requested size as it was even if
        // the copies were changed.
        if (CanAutoSize(ProposedWidth, ProposedHeight)) {
            AWidth = ProposedWidth;
            AHeight = ProposedHeight;
        }
    }
    ApplyAlign(ALeft, ATop, AWidth, AHeight);
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    // Unchanged bounds end here without Resize. This also stops the recursion when an OnResize
    // handler sets the bounds the control already has.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    // The fields are stored before setGeometry and Resize, so handlers that read Left or Width see
    // the new values.
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    setGeometry(FLeft, FTop, FWidth, FHeight);
    if (!Loading)
        Resize();
}

// Each control is placed against the whole surface, without regard to its siblings. Values the
// alignment does not govern pass through: alTop keeps the height, alLeft the width.
void TGraphicControl::ApplyAlign(int& ALeft, int& ATop, int& AWidth, int& AHeight) const {
    const QWidget* Surface = parentWidget();
    if (!Surface || FAlign == alNone)
        return;
    const int SurfaceWidth = Surface->width();
    const int SurfaceHeight = Surface->height();
    switch (FAlign) {
    case alNone:
        break;
    case alTop:
        ALeft = 0;
        ATop = 0;
        AWidth = SurfaceWidth;
        break;
    case alBottom:
        ALeft = 0;
        // On a surface 400 high, a control 30 high gets Top 370.
        ATop = SurfaceHeight - AHeight;
        AWidth = SurfaceWidth;
        break;
    case alLeft:
        ALeft = 0;
        ATop = 0;
        AHeight = SurfaceHeight;
        break;
    case alRight:
        ALeft = SurfaceWidth - AWidth;
        ATop = 0;
        AHeight = SurfaceHeight;
        break;
    case alClient:
        ALeft = 0;
        ATop = 0;
        AWidth = SurfaceWidth;
        AHeight = SurfaceHeight;
        break;
    }
}

void TGraphicControl::SetAutoSize(bool Value) {
    if (FAutoSize == Value)
        return;
    // Switching AutoSize off keeps the size last reached.
    FAutoSize = Value;
    if (FAutoSize)
        AdjustSize();
}

void TGraphicControl::AdjustSize() {
    if (!ComponentStateHas(csLoading))
        SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TGraphicControl::SetAlign(TAlign Value) {
    if (FAlign == Value)
        return;
    FAlign = Value;
    SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TGraphicControl::SetVisible(bool Value) {
    // The wish is remembered even without a parent; SetParent applies it later.
    FVisible = Value;
    // Without a parent, showing would open a window of its own.
    if (parentWidget() || !Value)
        setVisible(Value);
}

void TGraphicControl::BringToFront() {
    raise();
    if (QWidget* Surface = parentWidget()) {
        for (QObject* Child : Surface->children()) {
            auto* Sibling = qobject_cast<QWidget*>(Child);
            if (Sibling != nullptr && qobject_cast<TGraphicControl*>(Sibling) == nullptr) {
                Sibling->raise();
            }
        }
    }
}

TLoadingScope::TLoadingScope() {
    // A counter rather than a flag lets scopes nest: controls stop starting in the loading state
    // only when the outermost scope ends.
    ++LoadingScopes;
}
TLoadingScope::~TLoadingScope() {
    --LoadingScopes;
}

void FinishLoading(QWidget* Root) {
    // The search covers all levels below Root, not just its direct children. Controls that are not
    // loading are passed over, so a second call does not run Loaded on them again.
    for (TGraphicControl* Control : Root->findChildren<TGraphicControl*>()) {
        if (Control->ComponentStateHas(csLoading)) {
            Control->Loaded();
        }
    }
}

void ScrollControls(QWidget* Surface, int DeltaX, int DeltaY) {
    if (DeltaX == 0 && DeltaY == 0)
        return;
    for (QObject* Child : Surface->children()) {
        if (auto* Control = qobject_cast<TGraphicControl*>(Child)) {
            // With a DeltaY of 20, a control at Top 100 goes to 80.
            if (Control->Align() == alNone)
                Control->SetBounds(Control->Left() - DeltaX, Control->Top() - DeltaY,
                                   Control->Width(), Control->Height());
        } else if (auto* Windowed = qobject_cast<QWidget*>(Child)) {
            Windowed->move(Windowed->pos() - QPoint(DeltaX, DeltaY));
        }
    }
}

void TGraphicControl::SendToBack() {
    lower();
}

void TGraphicControl::SetCursor(TCursor Value) {
    FCursor = Value;
    switch (Value) {
    case crDefault:
        unsetCursor();
        break;
    case crArrow:
        setCursor(Qt::ArrowCursor);
        break;
    case crHandPoint:
        setCursor(Qt::PointingHandCursor);
        break;
    case crCross:
        setCursor(Qt::CrossCursor);
        break;
    case crDrag:
        setCursor(Qt::DragMoveCursor);
        break;
    }
}

void TGraphicControl::SetColor(TColor Value) {
    FColor = Value;
    FParentColor = false;
    update();
}

void TGraphicControl::SetParentColor(bool Value) {
    if (FParentColor == Value)
        return;
    FParentColor = Value;
    // Switching ParentColor on copies the parent's colour now; switching it off keeps the last
    // colour copied.
    if (FParentColor && parentWidget())
        FColor = BackgroundOf(parentWidget());
    update();
}

bool TGraphicControl::ComponentStateHas(TComponentStateFlag Flag) const {
    // The flags are single bits: a control both loading (1) and designing (2) holds 3.
    return (FComponentState & static_cast<std::uint8_t>(Flag)) != 0;
}

void TGraphicControl::BeginLoading() {
    FComponentState |= static_cast<std::uint8_t>(csLoading);
}

void TGraphicControl::Loaded() {
    // Clears only the loading bit, so 3 becomes 2. Bounds are not recomputed here. An override has
    // to call this one, or the control stays in the loading state.
    FComponentState &= static_cast<std::uint8_t>(~static_cast<std::uint8_t>(csLoading));
}

void TGraphicControl::SetDesigning(bool Value) {
    if (Value)
        FComponentState |= static_cast<std::uint8_t>(csDesigning);
    else
        FComponentState &= static_cast<std::uint8_t>(~static_cast<std::uint8_t>(csDesigning));
}

TCanvas& TGraphicControl::Canvas() {
    if (!FPaintCanvas)
        throw std::logic_error("TGraphicControl::Canvas used outside Paint");
    return *FPaintCanvas;
}

// The base accepts the proposed size as it is. An override can change the two values, or return
// false to keep the size that was asked for.
bool TGraphicControl::CanAutoSize(int&, int&) {
    return true;
}

void TGraphicControl::Resize() {
    if (OnResize)
        OnResize(this);
}

void TGraphicControl::DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown)
        RunHandler([&] { OnMouseDown(this, Button, Shift, X, Y); });
}

void TGraphicControl::DoMouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove)
        RunHandler([&] { OnMouseMove(this, Shift, X, Y); });
}

void TGraphicControl::DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp)
        RunHandler([&] { OnMouseUp(this, Button, Shift, X, Y); });
}

void TGraphicControl::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The origin is the control's place in its parent, which SelectClipRgn subtracts from regions
    // given in the parent's coordinates.
    TCanvas PaintCanvas(&Painter, QPoint(FLeft, FTop));
    FPaintCanvas = &PaintCanvas;
    // The destructor clears FPaintCanvas even if Paint throws. Being declared after PaintCanvas,
    // PaintEnd is destroyed first, so the pointer never refers to a dead canvas.
    struct TPaintEnd {
        TCanvas*& Slot;
        ~TPaintEnd() { Slot = nullptr; }
    } PaintEnd{FPaintCanvas};
    Paint();
}

// Qt grabs the pointer for whichever control got any press; these handlers hand each event on
// to the control our rules choose, which need not be this one.
void TGraphicControl::mousePressEvent(QMouseEvent* Event) {
    DeliverPress(Event, false);
}

// A press, or the second press of a double-click: the control under the pointer gets it, and
// a left press makes that control the capture.
void TGraphicControl::DeliverPress(QMouseEvent* Event, bool Double) {
    // Accepting the event keeps Qt from passing it on to the parent widget, even when no control
    // takes it.
    Event->accept();
    const TDelivering Scope(this, Event);
    const auto Button = ButtonOf(Event->button());
    if (!Button)
        return;
    TGraphicControl* Target = ControlAt(this, Event->globalPosition());
    // A left press over no graphic control clears the capture, so a control from an earlier press
    // cannot receive this one's release.
    if (*Button == mbLeft)
        LeftCapture = Target;
    if (!Target)
        return;
    const QPointer<TGraphicControl> Guard = Target;
    // The position is taken before any handler runs, so an OnDblClick that moves the control does
    // not change the X and Y of the press.
    const QPoint At = LocalPosition(Target, Event);
    TShiftState Shift = ShiftOf(Event);
    if (Double) {
        // A right or middle double-click also carries ssDouble, but only the left one calls
        // OnDblClick.
        Shift += ssDouble;
        if (*Button == mbLeft && Target->OnDblClick)
            RunHandler([&] { Target->OnDblClick(Target); });
    }
    // OnDblClick may have destroyed the control; Guard is then null and the press is dropped.
    if (Guard)
        Guard->DoMouseDown(*Button, Shift, At.x(), At.y());
}

void TGraphicControl::mouseMoveEvent(QMouseEvent* Event) {
    Event->accept();
    const TDelivering Scope(this, Event);
    // Both conditions are needed: if the left button is held but the press hit no control, or the
    // captured one is gone, the move goes to the control under the pointer.
    TGraphicControl* Target = (Event->buttons() & Qt::LeftButton) && LeftCapture
                                  ? LeftCapture.data()
                                  : ControlAt(this, Event->globalPosition());
    if (!Target)
        return;
    const QPoint At = LocalPosition(Target, Event);
    Target->DoMouseMove(ShiftOf(Event), At.x(), At.y());
}

void TGraphicControl::mouseReleaseEvent(QMouseEvent* Event) {
    Event->accept();
    const TDelivering Scope(this, Event);
    const auto Button = ButtonOf(Event->button());
    if (!Button)
        return;
    // Only the left button ends the capture. Releasing the right button during a left drag falls
    // through to the control under the pointer.
    if (*Button == mbLeft && LeftCapture) {
        const QPointer<TGraphicControl> Capture = LeftCapture;
        // The capture ends before the handlers run, so a press delivered from inside one of them
        // can set a new capture that is not wiped out afterwards.
        LeftCapture = nullptr;
        const QPoint At = LocalPosition(Capture, Event);
        // A click counts only if the button goes up inside the control: at width 50, x 49 clicks
        // and x 50 does not. OnClick comes before OnMouseUp, which is sent in either case.
        if (Capture->rect().contains(At) && Capture->OnClick)
            RunHandler([&] { Capture->OnClick(Capture.data()); });
        // Checked again because OnClick may have destroyed the control.
        if (Capture)
            Capture->DoMouseUp(mbLeft, ShiftOf(Event), At.x(), At.y());
        return;
    }
    TGraphicControl* Target = ControlAt(this, Event->globalPosition());
    if (!Target)
        return;
    const QPoint At = LocalPosition(Target, Event);
    Target->DoMouseUp(*Button, ShiftOf(Event), At.x(), At.y());
}

void TGraphicControl::mouseDoubleClickEvent(QMouseEvent* Event) {
    // Qt sends this event in place of the second press, so the press has to be delivered from here
    // as well.
    DeliverPress(Event, true);
}

bool TGraphicControl::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == parentWidget()) {
        // Qt sends the resize event once the parent has its new size, so ApplyAlign reads the new
        // width and height.
        if (Event->type() == QEvent::Resize && FAlign != alNone)
            SetBounds(FLeft, FTop, FWidth, FHeight);
        else if (Event->type() == QEvent::PaletteChange && FParentColor)
            FColor = BackgroundOf(parentWidget());
    }
    // The parent's event is only observed here; the base filter decides whether it goes on.
    return QWidget::eventFilter(Watched, Event);
}

} // namespace Vcl
