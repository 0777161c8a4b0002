// SPDX-License-Identifier: MIT
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "TestSupport.h"
#include "vcl/Controls.h"

using namespace Vcl;
using VclTest::Mismatches;
using VclTest::Pattern;
using VclTest::ToRgb;

namespace {

// One scripted mouse action for TTable::Perform. At is in the coordinates of the table surface,
// while the log shows each control's own coordinates. For a Move, Perform reads At alone and
// ignores Button and Modifiers.
struct TStep {
    enum TKind { Press, Release, Move, DoubleClick } Kind;
    Qt::MouseButton Button;
    QPoint At;
    Qt::KeyboardModifiers Modifiers;
};

// Press is the one builder that takes modifier keys. The others leave them empty, so a row that
// presses with Shift and Ctrl expects "[left shift ctrl]" on the press but plain "[left]" on the
// move after it.
TStep Press(Qt::MouseButton Button, QPoint At, Qt::KeyboardModifiers Modifiers = {}) {
    return {TStep::Press, Button, At, Modifiers};
}
TStep Release(Qt::MouseButton Button, QPoint At) {
    return {TStep::Release, Button, At, {}};
}
TStep Move(QPoint At) {
    return {TStep::Move, Qt::NoButton, At, {}};
}
TStep DoubleClick(Qt::MouseButton Button, QPoint At) {
    return {TStep::DoubleClick, Button, At, {}};
}

} // namespace

// The macro specialises a Qt template and so has to stand at global scope, which is why the
// unnamed namespace is closed before it and opened again after it. The test data columns need
// these registrations.
Q_DECLARE_METATYPE(TStep)
Q_DECLARE_METATYPE(Vcl::TAlign)
Q_DECLARE_METATYPE(Vcl::TCursor)

namespace {

// The same colour as clTeal, which colourFollowsTheParentUntilSet relies on when it compares a
// control's inherited colour with clTeal.
const QColor TableTeal(0, 128, 128);

QString Name(TMouseButton Button) {
    switch (Button) {
    case mbLeft:
        return QStringLiteral("left");
    case mbRight:
        return QStringLiteral("right");
    case mbMiddle:
        return QStringLiteral("middle");
    }
    return {};
}

// Lists the held flags in the fixed order of the table below, whatever order they were set in:
// Ctrl with the left button gives "[left ctrl]", and an empty set gives "[]". Expected log lines
// must be written in that order, so reordering the table breaks them.
QString Names(TShiftState Shift) {
    const std::pair<TShiftFlag, const char*> Flags[] = {
        {ssLeft, "left"}, {ssRight, "right"}, {ssMiddle, "middle"}, {ssShift, "shift"},
        {ssCtrl, "ctrl"}, {ssAlt, "alt"},     {ssDouble, "double"}};
    QStringList Held;
    for (const auto& [Flag, Text] : Flags)
        if (Shift.Contains(Flag))
            Held << QString::fromLatin1(Text);
    return QLatin1Char('[') + Held.join(QLatin1Char(' ')) + QLatin1Char(']');
}

// Converts to QRect so that tests can compare the control's own idea of its bounds with plain Qt
// rectangles and with geometry().
QRect Bounds(const TGraphicControl& Control) {
    return ToQRect(Control.BoundsRect());
}

// A control that paints its whole rectangle in one colour.
class TSwatch : public TGraphicControl {
public:
    TSwatch(QWidget* Owner, TColor Fill, QRect Rect) : TGraphicControl(Owner), FFill(Fill) {
        SetBounds(Rect.x(), Rect.y(), Rect.width(), Rect.height());
    }

protected:
    // FillRect takes no colour of its own, so the brush must be set first. The rectangle is in the
    // control's own coordinates, starting at 0,0.
    void Paint() override {
        Canvas().Brush.Color = FFill;
        Canvas().FillRect(ClientRect());
    }

private:
    TColor FFill;
};

// Counts the calls to two virtual hooks of the control and lets a test script the reply to the
// auto-size question. Tests reset or read the counters directly.
class TProbe : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    int Resizes = 0;
    int Asked = 0;
    bool Answer = true;
    // Differs from the sizes the auto-size test sets, such as 10x10 and 70x80, so a proposal that
    // was taken can be told from one that was ignored.
    QSize Proposal{40, 30};

protected:
    // Writes the proposal even when the answer is false. The refused row thus also checks that the
    // caller drops the written values: bounds of 10x10 must stay 10x10 and not become 40x30.
    bool CanAutoSize(int& NewWidth, int& NewHeight) override {
        ++Asked;
        NewWidth = Proposal.width();
        NewHeight = Proposal.height();
        return Answer;
    }
    // Counts the call, then hands on to the base so that the override does not replace the base's
    // own handling. setBoundsResizesOnChangeOnly counts OnResize notices next to this counter and
    // expects the two to agree.
    void Resize() override {
        ++Resizes;
        TGraphicControl::Resize();
    }
};
using TProbeChange = std::function<void(TProbe&)>;

} // namespace

Q_DECLARE_METATYPE(TProbeChange)

namespace {

// Draws a bitmap over its whole rectangle, clipped to a region given in the parent's
// coordinates, the way a turned card is shown.
class TClippedPicture : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // Borrowed, and dereferenced without a check in Paint, so it must be set before the control is
    // first painted. The bitmap has to outlive the control.
    const TBitmap* Bitmap = nullptr;
    // Borrowed as well, but optional: null means that the picture is drawn without a clip.
    const TRegion* Region = nullptr;

protected:
    // The clip is selected before drawing and lies between SaveDC and RestoreDC, so it applies to
    // this one StretchDraw and is undone afterwards. StretchDraw scales the bitmap to the client
    // rectangle, whatever the bitmap's own size.
    void Paint() override {
        Canvas().SaveDC();
        if (Region)
            Canvas().SelectClipRgn(Region);
        Canvas().StretchDraw(ClientRect(), *Bitmap);
        Canvas().RestoreDC();
    }
};

// A teal table with three overlapping controls and a windowed panel lying over C's corner.
//   A (20,20)-(120,100), B (70,50)-(170,130) above A, C (200,20)-(260,80),
//   panel (230,60)-(290,120) above C.
struct TTable {
    QWidget Surface;
    TSwatch* A;
    TSwatch* B;
    TSwatch* C;
    QWidget* Panel;
    QStringList Log;

    // Creation order sets the stacking, since Qt places a later child above its earlier siblings.
    // B must therefore be created after A, and Panel after C, or the expected receivers in the
    // tests change. The handlers are installed before the window is shown.
    TTable() {
        QPalette Palette = Surface.palette();
        Palette.setColor(QPalette::Window, TableTeal);
        Surface.setPalette(Palette);
        Surface.setAutoFillBackground(true);
        Surface.resize(300, 200);
        A = new TSwatch(&Surface, clRed, QRect(20, 20, 100, 80));
        B = new TSwatch(&Surface, clBlue, QRect(70, 50, 100, 80));
        C = new TSwatch(&Surface, clLime, QRect(200, 20, 60, 60));
        Panel = new QWidget(&Surface);
        Panel->setGeometry(230, 60, 60, 60);
        Watch(A, QStringLiteral("A"));
        Watch(B, QStringLiteral("B"));
        Watch(C, QStringLiteral("C"));
        Surface.show();
    }

    // Installs handlers that write one line to Log for each event, with the label first. They
    // capture this, so the table must stay where it was built. Check and Label are captured by
    // value because Watch has returned long before the first event arrives.
    void Watch(TSwatch* Control, const QString& Label) {
        TObject* Self = Control;
        // A wrong sender adds a line of its own instead of stopping the test, so a later
        // comparison of the whole log fails and shows where it happened.
        auto Check = [Self, Label, this](TObject* Sender) {
            if (Sender != Self)
                Log << Label + QStringLiteral(" got a foreign sender");
        };
        Control->OnMouseDown = [=, this](TObject* Sender, TMouseButton Button, TShiftState Shift,
                                         int X, int Y) {
            Check(Sender);
            // X and Y are relative to the control, even when the pointer is outside it. A starts
            // at (20,20), so a press at (30,30) logs "A down left 10,10 [left]", and a kept
            // pointer at (280,150) logs 260,130.
            Log << QStringLiteral("%1 down %2 %3,%4 %5")
                       .arg(Label, Name(Button))
                       .arg(X)
                       .arg(Y)
                       .arg(Names(Shift));
        };
        Control->OnMouseMove = [=, this](TObject* Sender, TShiftState Shift, int X, int Y) {
            Check(Sender);
            Log << QStringLiteral("%1 move %2,%3 %4").arg(Label).arg(X).arg(Y).arg(Names(Shift));
        };
        Control->OnMouseUp = [=, this](TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       int X, int Y) {
            Check(Sender);
            // The button being released is expected to be gone from Shift already: a lone left
            // release logs "[]", while a right release with the left button still held logs
            // "[left]".
            Log << QStringLiteral("%1 up %2 %3,%4 %5")
                       .arg(Label, Name(Button))
                       .arg(X)
                       .arg(Y)
                       .arg(Names(Shift));
        };
        Control->OnClick = [=, this](TObject* Sender) {
            Check(Sender);
            Log << Label + QStringLiteral(" click");
        };
        Control->OnDblClick = [=, this](TObject* Sender) {
            Check(Sender);
            Log << Label + QStringLiteral(" dblclick");
        };
    }

    // Shown, with the pointer resting on the bare table and nothing logged yet.
    bool Ready() {
        // Mouse steps are sent to the native window, so they have to wait until it is exposed.
        // Callers wrap Ready in QVERIFY to stop at a timeout.
        if (!QTest::qWaitForWindowExposed(&Surface))
            return false;
        // Puts the pointer at a known bare spot, so that a test's first Move is a real change of
        // position wherever the pointer was left before. Clearing the log afterwards drops
        // whatever this step or the showing of the window caused.
        Perform({Move(QPoint(1, 199))});
        Log.clear();
        return true;
    }

    // Through the window system interface, so Qt picks the receiver and grabs the pointer on
    // a press exactly as it does for a real mouse.
    void Perform(const QList<TStep>& Steps) {
        // The window handle exists only once the native window has been created, which the
        // constructor brings about by calling show().
        QWindow* Window = Surface.windowHandle();
        for (const TStep& Step : Steps) {
            switch (Step.Kind) {
            case TStep::Press:
                QTest::mousePress(Window, Step.Button, Step.Modifiers, Step.At);
                break;
            case TStep::Release:
                QTest::mouseRelease(Window, Step.Button, Step.Modifiers, Step.At);
                break;
            case TStep::Move:
                // No button is passed. Which buttons are held during the move follows from the
                // presses and releases sent before it.
                QTest::mouseMove(Window, Step.At);
                break;
            case TStep::DoubleClick:
                // This one step stands for the whole gesture of two presses and two releases, so a
                // row must not add a Release after it. The "double-click" row accordingly expects
                // two down lines and two up lines.
                QTest::mouseDClick(Window, Step.Button, Step.Modifiers, Step.At);
                break;
            }
        }
    }
};

// For a slot with a partner named _data, QTest runs the partner first and then the slot once for
// each row. Each test slot builds its own window, so no state passes between rows. Q_OBJECT inside
// a .cpp file is the reason for the .moc include at the end.
class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void mouseDelivery_data() {
        QTest::addColumn<QList<TStep>>("Steps");
        QTest::addColumn<QStringList>("Expected");
        // Points on the table, named by what lies there. Overlap (80,60) is inside both A, which
        // ends at (120,100), and B, which starts at (70,50). OnlyB (150,120) is past A's right
        // edge.
        const QPoint OnlyA(30, 30), AlsoA(40, 40), Overlap(80, 60), OnlyB(150, 120), OnlyC(210, 30);
        // PanelOverC (240,70) is inside C's rectangle but covered by the panel, which starts at
        // (230,60). MiddleOfC (230,50) is ten pixels above the panel, so C itself receives it.
        const QPoint Bare(280, 150), PanelOverC(240, 70), MiddleOfC(230, 50);

        // The pointer always arrives where a button goes down or up, as with a real mouse.
        QTest::newRow("press goes to the topmost control")
            << QList<TStep>{Move(Overlap), Press(Qt::LeftButton, Overlap),
                            Release(Qt::LeftButton, Overlap)}
            << QStringList{"B move 10,10 []", "B down left 10,10 [left]", "B click",
                           "B up left 10,10 []"};
        // After the left press the moves keep going to A, even over C and over the panel, with
        // coordinates still relative to A: (210,30) becomes 190,10. The release outside A gives an
        // up line but no click.
        QTest::newRow("left press keeps the pointer wherever it goes")
            << QList<TStep>{Move(OnlyA),
                            Press(Qt::LeftButton, OnlyA),
                            Move(Bare),
                            Move(OnlyC),
                            Move(PanelOverC),
                            Move(Bare),
                            Release(Qt::LeftButton, Bare)}
            << QStringList{"A move 10,10 []",       "A down left 10,10 [left]",
                           "A move 260,130 [left]", "A move 190,10 [left]",
                           "A move 220,50 [left]",  "A move 260,130 [left]",
                           "A up left 260,130 []"};
        // Leaving the control while the button is down does not cancel the click; what counts is
        // where the button is released. The click is expected before the up line.
        QTest::newRow("left release back over the control clicks")
            << QList<TStep>{Move(OnlyA), Press(Qt::LeftButton, OnlyA), Move(Bare), Move(AlsoA),
                            Release(Qt::LeftButton, AlsoA)}
            << QStringList{"A move 10,10 []",
                           "A down left 10,10 [left]",
                           "A move 260,130 [left]",
                           "A move 20,20 [left]",
                           "A click",
                           "A up left 20,20 []"};
        // C hears the one move that is over it, with the right button still reported as held. The
        // bare table and the panel swallow the other moves and the release, so there is no up line
        // at all.
        QTest::newRow("right press does not keep the pointer")
            << QList<TStep>{Move(OnlyA),
                            Press(Qt::RightButton, OnlyA),
                            Move(OnlyC),
                            Move(Bare),
                            Move(PanelOverC),
                            Move(Bare),
                            Release(Qt::RightButton, Bare)}
            << QStringList{"A move 10,10 []", "A down right 10,10 [right]", "C move 10,10 [right]"};
        // The release belongs to the control under the pointer, not to the one that was pressed:
        // (150,120) less B's origin (70,50) gives 80,70. B gets an up line without ever having had
        // the down.
        QTest::newRow("right release over another control goes there")
            << QList<TStep>{Move(OnlyA), Press(Qt::RightButton, OnlyA), Move(OnlyB),
                            Release(Qt::RightButton, OnlyB)}
            << QStringList{"A move 10,10 []", "A down right 10,10 [right]", "B move 80,70 [right]",
                           "B up right 80,70 []"};
        QTest::newRow("moves without a button go to the control beneath")
            << QList<TStep>{Move(OnlyA), Move(Overlap), Move(Bare), Move(PanelOverC), Move(OnlyC)}
            << QStringList{"A move 10,10 []", "B move 10,10 []", "C move 10,10 []"};
        // OnDblClick comes ahead of the second OnMouseDown, and that second press carries the
        // extra "double" flag. Both releases still produce a click.
        QTest::newRow("double-click")
            << QList<TStep>{Move(MiddleOfC), DoubleClick(Qt::LeftButton, MiddleOfC)}
            << QStringList{"C move 30,30 []", "C down left 30,30 [left]",
                           "C click",         "C up left 30,30 []",
                           "C dblclick",      "C down left 30,30 [left double]",
                           "C click",         "C up left 30,30 []"};
        // The second right press also carries the "double" flag, but neither OnDblClick nor
        // OnClick is raised for this button.
        QTest::newRow("right double-click has no double-click event")
            << QList<TStep>{Move(MiddleOfC), DoubleClick(Qt::RightButton, MiddleOfC)}
            << QStringList{"C move 30,30 []", "C down right 30,30 [right]", "C up right 30,30 []",
                           "C down right 30,30 [right double]", "C up right 30,30 []"};
        // A right press inside A does not end A's hold on the left button, so the move over B
        // still goes to A. The right release, however, goes to B beneath the pointer. The final
        // left release returns to A at 130,100 and, being outside A, gives no click.
        QTest::newRow("held buttons and keys")
            << QList<TStep>{Move(OnlyA),
                            Press(Qt::LeftButton, OnlyA, Qt::ShiftModifier | Qt::ControlModifier),
                            Move(AlsoA),
                            Press(Qt::RightButton, AlsoA),
                            Move(OnlyB),
                            Release(Qt::RightButton, OnlyB),
                            Release(Qt::LeftButton, OnlyB)}
            << QStringList{"A move 10,10 []",
                           "A down left 10,10 [left shift ctrl]",
                           "A move 20,20 [left]",
                           "A down right 20,20 [left right]",
                           "A move 130,100 [left right]",
                           "B up right 80,70 [left]",
                           "A up left 130,100 []"};
        QTest::newRow("middle button with alt")
            << QList<TStep>{Move(OnlyA), Press(Qt::MiddleButton, OnlyA, Qt::AltModifier),
                            Release(Qt::MiddleButton, OnlyA)}
            << QStringList{"A move 10,10 []", "A down middle 10,10 [middle alt]",
                           "A up middle 10,10 []"};
        // The last steps press on the bare table and then move onto A with the button down. Qt
        // keeps sending the events to the widget that was pressed, here the surface itself, so A
        // must log neither the move nor the release.
        QTest::newRow("no control under a windowed control or the bare table")
            << QList<TStep>{Move(PanelOverC),
                            Press(Qt::LeftButton, PanelOverC),
                            Release(Qt::LeftButton, PanelOverC),
                            Move(Bare),
                            Press(Qt::LeftButton, Bare),
                            Move(OnlyA),
                            Release(Qt::LeftButton, OnlyA)}
            << QStringList{};
    }
    void mouseDelivery() {
        QFETCH(QList<TStep>, Steps);
        QFETCH(QStringList, Expected);
        TTable Table;
        QVERIFY(Table.Ready());
        Table.Perform(Steps);
        // Joined into one string so that a failure prints both sequences of events and not just
        // the first item that differs.
        QCOMPARE(Table.Log.join(QLatin1Char('\n')), Expected.join(QLatin1Char('\n')));
    }

    void stackingDecidesWhoGetsThePress() {
        TTable Table;
        QVERIFY(Table.Ready());
        const QList<TStep> Click{Press(Qt::RightButton, QPoint(80, 60)),
                                 Release(Qt::RightButton, QPoint(80, 60))};
        // Clicks at (80,60), where A and B overlap, and returns the label of the first control
        // that logged anything, or an empty string if none did. Taking one character works because
        // the labels are single letters.
        auto Receiver = [&] {
            Table.Log.clear();
            Table.Perform(Click);
            return Table.Log.isEmpty() ? QString() : Table.Log.first().left(1);
        };
        QCOMPARE(Receiver(), QStringLiteral("B"));
        Table.A->BringToFront();
        QCOMPARE(Receiver(), QStringLiteral("A"));
        Table.A->SendToBack();
        QCOMPARE(Receiver(), QStringLiteral("B"));
        // Hiding the upper control uncovers the one beneath, even though A was just sent to the
        // back.
        Table.B->SetVisible(false);
        QVERIFY(!Table.B->isVisible());
        QCOMPARE(Receiver(), QStringLiteral("A"));
        // B is still hidden here, so with A disabled no control is left at this point that may
        // take the press, and the log stays empty.
        Table.A->setEnabled(false);
        QCOMPARE(Receiver(), QString());
    }

    void destroyedCaptureIsForgotten() {
        TTable Table;
        QVERIFY(Table.Ready());
        Table.Perform({Move(QPoint(30, 30)), Press(Qt::LeftButton, QPoint(30, 30))});
        // A is deleted while it holds the pointer, between its press and the release. The two
        // steps that follow over the bare table must leave no line in the log.
        delete Table.A;
        Table.Perform({Move(QPoint(1, 199)), Release(Qt::LeftButton, QPoint(1, 199))});
        // A move that still reports the left button held, as Qt would send it to B had B got
        // the press: the capture that was A must read as none, so B takes it.
        const QPointF At(10, 10);
        // Built by hand to reach B directly, without Qt choosing the receiver. Its button is none,
        // as for any move, while the set of held buttons names the left one.
        QMouseEvent Moved(QEvent::MouseMove, At, Table.B->mapToGlobal(At), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Table.B, &Moved);
        QCOMPARE(Table.Log.join(QLatin1Char('\n')),
                 QStringList({"A move 10,10 []", "A down left 10,10 [left]", "B move 10,10 [left]"})
                     .join(QLatin1Char('\n')));
    }

    void setBoundsResizesOnChangeOnly_data() {
        QTest::addColumn<TProbeChange>("Change");
        QTest::addColumn<int>("Resizes");
        QTest::addColumn<QRect>("Expected");
        // Resize is called for any change of the bounds, so a move that keeps the 50x40 size still
        // counts as one.
        QTest::newRow("pure move") << TProbeChange([](TProbe& P) { P.SetBounds(15, 12, 50, 40); })
                                   << 1 << QRect(15, 12, 50, 40);
        QTest::newRow("new size") << TProbeChange([](TProbe& P) { P.SetBounds(10, 10, 60, 45); })
                                  << 1 << QRect(10, 10, 60, 45);
        QTest::newRow("unchanged") << TProbeChange([](TProbe& P) { P.SetBounds(10, 10, 50, 40); })
                                   << 0 << QRect(10, 10, 50, 40);
        QTest::newRow("one side") << TProbeChange([](TProbe& P) { P.SetLeft(3); }) << 1
                                  << QRect(3, 10, 50, 40);
        // Each setter applies its change on its own, so changing two sides costs two Resize calls
        // where one SetBounds would cost one.
        QTest::newRow("two sides, two calls") << TProbeChange([](TProbe& P) {
            P.SetWidth(70);
            P.SetHeight(20);
        }) << 2 << QRect(10, 10, 70, 20);
        // While loading, the new bounds take effect at once but no Resize is reported. The next
        // row shows that reporting is back after Loaded, and that Loaded itself adds no call.
        QTest::newRow("while loading") << TProbeChange([](TProbe& P) {
            P.BeginLoading();
            P.SetBounds(1, 2, 3, 4);
        }) << 0 << QRect(1, 2, 3, 4);
        QTest::newRow("after loading") << TProbeChange([](TProbe& P) {
            P.BeginLoading();
            P.Loaded();
            P.SetBounds(1, 2, 3, 4);
        }) << 1 << QRect(1, 2, 3, 4);
        // A negative width is stored as 0 while the height stays 40. Going from 50 to 0 is a
        // change, so it is reported once.
        QTest::newRow("negative width is none")
            << TProbeChange([](TProbe& P) { P.SetWidth(-5); }) << 1 << QRect(10, 10, 0, 40);
    }
    void setBoundsResizesOnChangeOnly() {
        QFETCH(TProbeChange, Change);
        QFETCH(int, Resizes);
        QFETCH(QRect, Expected);
        QWidget Surface;
        Surface.resize(200, 100);
        // Probe is on the stack with Surface as its parent, so it must be declared after Surface.
        // It is then destroyed first; the other way round, Qt would delete a stack object as a
        // child. The other tests with a local TProbe keep this order too.
        TProbe Probe(&Surface);
        Probe.SetBounds(10, 10, 50, 40);
        QCOMPARE(Probe.Resizes, 1);
        // The setup call above has counted one Resize. Clearing it makes the row's number cover
        // the row's own change only.
        Probe.Resizes = 0;
        int Notices = 0;
        Probe.OnResize = [&](TObject* Sender) {
            // Inside the lambda a failed QCOMPARE leaves just the lambda. The failure is recorded,
            // and the skipped increment also makes the Notices check below fail.
            QCOMPARE(Sender, static_cast<TObject*>(&Probe));
            ++Notices;
        };
        Change(Probe);
        QCOMPARE(Probe.Resizes, Resizes);
        QCOMPARE(Notices, Resizes);
        QCOMPARE(Bounds(Probe), Expected);
        QCOMPARE(Probe.geometry(), Expected);
        QCOMPARE(ToQRect(Probe.ClientRect()), QRect(QPoint(0, 0), Expected.size()));
    }

    void autoSizeAsksOnEverySetBounds_data() {
        QTest::addColumn<bool>("Answer");
        QTest::newRow("proposal taken") << true;
        QTest::newRow("proposal refused") << false;
    }
    void autoSizeAsksOnEverySetBounds() {
        QFETCH(bool, Answer);
        QWidget Surface;
        Surface.resize(200, 100);
        TProbe Probe(&Surface);
        Probe.Answer = Answer;
        Probe.SetBounds(5, 5, 10, 10);
        // With auto-size off the control is not asked. Switching it on asks immediately, without
        // waiting for the next SetBounds.
        QCOMPARE(Probe.Asked, 0);
        Probe.SetAutoSize(true);
        QCOMPARE(Probe.Asked, 1);
        QCOMPARE(Bounds(Probe), Answer ? QRect(5, 5, 40, 30) : QRect(5, 5, 10, 10));
        // The position comes from the call and only the size from the proposal: the call asks for
        // 70x80 at (1,2), and an accepted proposal makes it 40x30 at (1,2).
        Probe.SetBounds(1, 2, 70, 80);
        QCOMPARE(Probe.Asked, 2);
        QCOMPARE(Bounds(Probe), Answer ? QRect(1, 2, 40, 30) : QRect(1, 2, 70, 80));
        Probe.SetWidth(90);
        QCOMPARE(Probe.Asked, 3);
        // Loading suspends the question for both SetBounds and AdjustSize, so the count stays at 3
        // and the 5x5 size is kept as given, even in the row where proposals are taken.
        Probe.BeginLoading();
        Probe.SetBounds(0, 0, 5, 5);
        Probe.AdjustSize();
        QCOMPARE(Probe.Asked, 3);
        QCOMPARE(Bounds(Probe), QRect(0, 0, 5, 5));
        // Loaded ends the loading state without asking by itself. The count reaches 4 through the
        // AdjustSize after it; a question from Loaded would make it 5.
        Probe.Loaded();
        QVERIFY(!Probe.ComponentStateHas(csLoading));
        Probe.AdjustSize();
        QCOMPARE(Probe.Asked, 4);
        QCOMPARE(Bounds(Probe), Answer ? QRect(0, 0, 40, 30) : QRect(0, 0, 5, 5));
    }

    void alignFollowsTheParent_data() {
        QTest::addColumn<TAlign>("Align");
        QTest::addColumn<QRect>("Aligned");
        QTest::addColumn<QRect>("AfterParentResize");
        QTest::newRow("none") << alNone << QRect(10, 10, 50, 40) << QRect(10, 10, 50, 40);
        QTest::newRow("top") << alTop << QRect(0, 0, 300, 40) << QRect(0, 0, 400, 40);
        // The control keeps its height of 40 and sits on the lower edge: 200 - 40 = 160 at first,
        // then 250 - 40 = 210. The "right" row does the same with its width: 300 - 50 = 250, then
        // 400 - 50 = 350.
        QTest::newRow("bottom") << alBottom << QRect(0, 160, 300, 40) << QRect(0, 210, 400, 40);
        QTest::newRow("left") << alLeft << QRect(0, 0, 50, 200) << QRect(0, 0, 50, 250);
        QTest::newRow("right") << alRight << QRect(250, 0, 50, 200) << QRect(350, 0, 50, 250);
        QTest::newRow("client") << alClient << QRect(0, 0, 300, 200) << QRect(0, 0, 400, 250);
    }
    void alignFollowsTheParent() {
        QFETCH(TAlign, Align);
        QFETCH(QRect, Aligned);
        QFETCH(QRect, AfterParentResize);
        QWidget Surface;
        Surface.resize(300, 200);
        TProbe Probe(&Surface);
        Probe.SetBounds(10, 10, 50, 40);
        Probe.SetAlign(Align);
        QCOMPARE(Bounds(Probe), Aligned);
        // An aligned control ignores the new position and returns to its place. The size passed is
        // again 50x40, so the thickness that the alignment keeps does not change.
        Probe.SetBounds(20, 30, 50, 40);
        QCOMPARE(Bounds(Probe), Align == alNone ? QRect(20, 30, 50, 40) : Aligned);
        // Restores the starting bounds for the "none" row, whose expected rectangle after the
        // parent's resize is still 10,10,50,40.
        Probe.SetBounds(10, 10, 50, 40);
        Surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Surface));
        Surface.resize(400, 250);
        // Resizing a shown window can finish only after events are processed, so both the size and
        // the alignment that follows from it are polled.
        QTRY_COMPARE(Surface.size(), QSize(400, 250));
        QTRY_COMPARE(Bounds(Probe), AfterParentResize);
        QCOMPARE(Probe.geometry(), AfterParentResize);
    }

    void colourFollowsTheParentUntilSet() {
        QWidget Surface;
        QPalette Palette = Surface.palette();
        Palette.setColor(QPalette::Window, TableTeal);
        Surface.setPalette(Palette);
        TProbe Probe(&Surface);
        QVERIFY(Probe.ParentColor());
        QCOMPARE(Probe.Color(), clTeal);
        // The control must follow a later change of the palette, so its colour cannot be a value
        // taken once at construction.
        Palette.setColor(QPalette::Window, QColor(255, 0, 0));
        Surface.setPalette(Palette);
        QCOMPARE(Probe.Color(), clRed);
        // Setting a colour switches ParentColor off by itself, and the palette change below then
        // has no effect on the control.
        Probe.SetColor(clNavy);
        QVERIFY(!Probe.ParentColor());
        QCOMPARE(Probe.Color(), clNavy);
        Palette.setColor(QPalette::Window, QColor(0, 255, 0));
        Surface.setPalette(Palette);
        QCOMPARE(Probe.Color(), clNavy);
        // Going back to the parent's colour picks up the palette as it is now, green, and not the
        // red that was seen before SetColor.
        Probe.SetParentColor(true);
        QCOMPARE(Probe.Color(), clLime);
    }

    void cursorShapes_data() {
        QTest::addColumn<TCursor>("Cursor");
        QTest::addColumn<Qt::CursorShape>("Shape");
        QTest::newRow("hand") << crHandPoint << Qt::PointingHandCursor;
        QTest::newRow("cross") << crCross << Qt::CrossCursor;
        QTest::newRow("arrow") << crArrow << Qt::ArrowCursor;
        QTest::newRow("drag") << crDrag << Qt::DragMoveCursor;
    }
    void cursorShapes() {
        QFETCH(TCursor, Cursor);
        QFETCH(Qt::CursorShape, Shape);
        QWidget Surface;
        TProbe Probe(&Surface);
        Probe.SetCursor(Cursor);
        QCOMPARE(Probe.Cursor(), Cursor);
        QCOMPARE(Probe.cursor().shape(), Shape);
        // The default cursor means having no cursor of its own. With WA_SetCursor cleared, Qt
        // shows the parent's cursor over the control, which setting an arrow would not do.
        Probe.SetCursor(crDefault);
        QVERIFY(!Probe.testAttribute(Qt::WA_SetCursor));
    }

    void statesAndCanvasOutsidePaint() {
        QWidget Surface;
        TProbe Probe(&Surface);
        // The canvas is available only during painting; asking for it at another time throws
        // instead of returning something unusable.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, Probe.Canvas());
        Probe.SetDesigning(true);
        Probe.BeginLoading();
        QVERIFY(Probe.ComponentStateHas(csDesigning));
        QVERIFY(Probe.ComponentStateHas(csLoading));
        // Loading and designing are separate flags: Loaded clears the first and must leave the
        // second alone.
        Probe.Loaded();
        QVERIFY(!Probe.ComponentStateHas(csLoading));
        QVERIFY(Probe.ComponentStateHas(csDesigning));
        Probe.SetDesigning(false);
        QVERIFY(!Probe.ComponentStateHas(csDesigning));
    }

    void paintingShowsExactlyTheClippedPixels_data() {
        QTest::addColumn<QSize>("BitmapSize");
        QTest::addColumn<bool>("Transparent");
        QTest::addColumn<bool>("Clipped");
        QTest::newRow("one to one, clipped") << QSize(80, 60) << false << true;
        QTest::newRow("doubled, clipped") << QSize(40, 30) << false << true;
        QTest::newRow("transparent, clipped") << QSize(80, 60) << true << true;
        QTest::newRow("one to one, unclipped") << QSize(80, 60) << false << false;
    }
    void paintingShowsExactlyTheClippedPixels() {
        QFETCH(QSize, BitmapSize);
        QFETCH(bool, Transparent);
        QFETCH(bool, Clipped);
        const QRect Place(40, 30, 80, 60);
        const QRgb Key = ToRgb(clFuchsia);
        QImage Picture = Pattern(BitmapSize.width(), BitmapSize.height());
        // Sets the key colour on diagonals, at pixels where X + Y divides by 5, such as (0,0) and
        // (1,4), so that see-through pixels lie next to opaque ones.
        if (Transparent) {
            for (int Y = 0; Y < Picture.height(); ++Y)
                for (int X = 0; X < Picture.width(); ++X)
                    if ((X + Y) % 5 == 0)
                        Picture.setPixel(X, Y, Key);
        }
        TBitmap Bitmap;
        Bitmap.SetHandle(Picture);
        Bitmap.SetTransparentColor(clFuchsia);
        Bitmap.SetTransparent(Transparent);
        // Reaches past the picture's rectangle, which spans 40 to 120 across and 30 to 90 down, on
        // all four sides. Both the rectangle and the polygon thus cut off pixels. The corners are
        // in the surface's coordinates.
        const TPoint Outline[] = {{60, 20}, {150, 60}, {100, 110}, {30, 70}};
        const auto Region = CreatePolygonRgn(Outline, 4, ALTERNATE);

        QWidget Surface;
        QPalette Palette = Surface.palette();
        Palette.setColor(QPalette::Window, TableTeal);
        Surface.setPalette(Palette);
        Surface.setAutoFillBackground(true);
        Surface.resize(300, 200);
        // Holds plain pointers to Bitmap and Region. Those are declared before Surface, so they
        // are still alive when Surface is destroyed and takes this child with it.
        auto* Shown = new TClippedPicture(&Surface);
        Shown->Bitmap = &Bitmap;
        Shown->Region = Clipped ? Region.get() : nullptr;
        Shown->SetBounds(Place.x(), Place.y(), Place.width(), Place.height());
        Surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Surface));
        // The control must have no native window of its own even after it is shown, so it is
        // painted as part of its parent's window.
        QCOMPARE(Shown->internalWinId(), WId(0));

        const QImage Shot = Surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The grabbed image is in device pixels. The size check below holds only for a whole
        // ratio: at 1.5 the ratio rounds to 2, and 450 pixels do not match the expected 600.
        const int Ratio = qRound(Shot.devicePixelRatio());
        QCOMPARE(Shot.size(), QSize(300, 200) * Ratio);
        // Every device pixel of a logical pixel has that pixel's exact colour: no blend.
        const QString Wrong = Mismatches(Shot, [&](int DX, int DY) {
            const int X = DX / Ratio;
            const int Y = DY / Ratio;
            if (!Place.contains(X, Y) || (Clipped && !Region->Contains(X, Y)))
                return TableTeal.rgb();
            // Picks the source pixel by integer division, without blending. For the 40 pixel wide
            // bitmap shown 80 wide, surface column 45 gives (45 - 40) * 40 / 80 = 2, and so does
            // column 44.
            const QRgb Pixel = Picture.pixel((X - Place.x()) * Picture.width() / Place.width(),
                                             (Y - Place.y()) * Picture.height() / Place.height());
            return Transparent && Pixel == Key ? TableTeal.rgb() : Pixel;
        });
        QVERIFY2(Wrong.isEmpty(),
                 qPrintable(QStringLiteral("at ratio %1: %2").arg(Ratio).arg(Wrong)));
    }
};

} // namespace

namespace VclTest {

// Runs the slots of ControlsTest, which is hidden in the unnamed namespace, and returns the result
// of qExec, which is zero when no test failed.
int RunControlTests(int argc, char** argv) {
    ControlsTest Test;
    return QTest::qExec(&Test, argc, argv);
}

} // namespace VclTest

#include "ControlsTest.moc"
