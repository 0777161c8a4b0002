// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <QCursor>
#include <QEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QTemporaryFile>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "BenchSummary.h"
#include "app/Deck.h"
#include "app/MainWindow.h"
#include "vcl/Forms.h"

namespace {

constexpr int CardIndex = 4; // the topmost card, so the colour under the cursor is its own
constexpr int PointerRadius = 30;

long long AreaOf(const QRegion& Region) {
    long long Area = 0;
    for (const QRect& Rect : Region) {
        Area += static_cast<long long>(Rect.width()) * Rect.height();
    }
    return Area;
}

// Counts the paint events of every widget it watches and the pixels they were asked to
// paint, so a move that repaints more than the card's outline shows up.
class TPaintCounter : public QObject {
public:
    long long Paints = 0;
    long long Pixels = 0;
    std::map<std::string, long long> PixelsByWidget;

    void Watch(QWidget* Root) {
        Root->installEventFilter(this);
        for (QWidget* Child : Root->findChildren<QWidget*>()) {
            Child->installEventFilter(this);
        }
    }
    void Reset() {
        Paints = 0;
        Pixels = 0;
        PixelsByWidget.clear();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            const long long Area = AreaOf(static_cast<QPaintEvent*>(Event)->region());
            ++Paints;
            Pixels += Area;
            const QString Name = Watched->objectName().isEmpty()
                                     ? QString::fromLatin1(Watched->metaObject()->className())
                                     : Watched->objectName();
            PixelsByWidget[Name.toStdString()] += Area;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

void Settle() {
    for (int Round = 0; Round < 5; ++Round) {
        QCoreApplication::processEvents();
    }
}

// The headless screens the bench runs on: one of ratio 1 and, beside it, one of twice the
// density, where a drag moves four times the pixels.
constexpr char ScreensConfiguration[] = R"({"screens": [
    {"name": "plain", "x": 0, "y": 0, "width": 1280, "height": 800},
    {"name": "dense", "x": 1280, "y": 0, "width": 2560, "height": 1600}]})";

QScreen* ScreenOfRatio(qreal Ratio) {
    for (QScreen* Screen : QGuiApplication::screens()) {
        if (Screen->devicePixelRatio() == Ratio) {
            return Screen;
        }
    }
    return nullptr;
}

// Shows a window of the bench on the screen of Ratio, at its place from that screen's corner.
void ShowOn(QWidget& Window, qreal Ratio) {
    if (QScreen* Screen = ScreenOfRatio(Ratio)) {
        Window.setScreen(Screen);
        Window.move(Window.pos() + Screen->geometry().topLeft());
    }
    Window.show();
}

struct TTable {
    std::unique_ptr<TForm1> Form;
    TPaintCounter Counter;

    explicit TTable(qreal Ratio) : Form(std::make_unique<TForm1>()) {
        ShowOn(*Form, Ratio);
        while (Form->windowHandle() == nullptr || !Form->windowHandle()->isExposed()) {
            QCoreApplication::processEvents();
        }
        Settle();
        Counter.Watch(Form.get());
    }
    bool AtRatio(qreal Ratio) const {
        return Form->devicePixelRatioF() == Ratio && Card()->PictureRatio() == std::max(Ratio, 1.0);
    }
    RotImg::TRotateImage* Card() const { return Form->Hand().Cards()[CardIndex]; }
    QPoint MiddleInWindow() const {
        return Card()->mapTo(Form.get(), QPoint(Card()->Width() / 2, Card()->Height() / 2));
    }
    // Places the cursor on the screen, where the colour read-back looks.
    QPoint PointerTo(QPoint InWindow) const {
        QCursor::setPos(Form->mapToGlobal(InWindow));
        return Card()->mapFrom(Form.get(), InWindow);
    }
    // The same, for the measured moves: the headless platform answers a cursor placement with
    // a move event of its own, which is delivered here with the cards deaf to it, so that only
    // the measured handler call moves or turns the card.
    QPoint PointerToQuietly(QPoint InWindow) const {
        std::vector<Vcl::TMouseMoveEvent> Handlers;
        for (RotImg::TRotateImage* Each : Form->Hand().Cards()) {
            Handlers.push_back(std::move(Each->OnMouseMove));
            Each->OnMouseMove = nullptr;
        }
        const QPoint Local = PointerTo(InWindow);
        QCoreApplication::processEvents();
        for (std::size_t Index = 0; Index < Handlers.size(); ++Index) {
            Form->Hand().Cards()[Index]->OnMouseMove = std::move(Handlers[Index]);
        }
        return Local;
    }
    QRegion Outline() {
        const Vcl::TRegion* Region = Card()->GetClipRegion();
        return Region != nullptr ? Region->Region() : QRegion();
    }
};

void ReportPaints(benchmark::State& State, const TPaintCounter& Counter, long long OutlineArea) {
    const double Moves = static_cast<double>(State.iterations());
    State.counters["moves/s"] = benchmark::Counter(Moves, benchmark::Counter::kIsRate);
    State.counters["paints/move"] = static_cast<double>(Counter.Paints) / Moves;
    State.counters["painted_px/move"] = static_cast<double>(Counter.Pixels) / Moves;
    State.counters["outline_px/move"] = static_cast<double>(OutlineArea) / Moves;
    std::string Where;
    for (const auto& [Name, Pixels] : Counter.PixelsByWidget) {
        Where += Name + "=" + std::to_string(static_cast<long long>(Pixels / Moves)) + " ";
    }
    State.SetLabel(Where);
}

// Where the pointer is at move Step of a drag, from the card's middle; move 0 is the grab.
// A turn goes round the middle, 3 degrees a move; a slide goes back and forth, 2 by 1 pixels a
// move, so the card stays on the table however long the run.
constexpr double TurnDegreesPerMove = 3.0;
using TPointerPath = QPointF (*)(int Step);

QPointF TurnPath(int Step) {
    const double Phi = Step * TurnDegreesPerMove * std::numbers::pi / 180.0;
    return {PointerRadius * std::cos(Phi), PointerRadius * std::sin(Phi)};
}

QPointF SlidePath(int Step) {
    const int Leg = Step % 80;
    const int Along = Leg <= 40 ? Leg : 80 - Leg;
    return {2.0 * Along, 1.0 * Along};
}

// The loop both ways share: the pointer is placed outside the measured part, the move is made
// and painted inside it, and the outlines before and after it are counted outside again.
template <typename TTableKind>
void MeasureMoves(benchmark::State& State, TTableKind& Table,
                  const std::function<void(int Step)>& PlacePointer,
                  const std::function<void(int Step)>& Move) {
    Table.Counter.Reset();
    QRegion Outline = Table.Outline();
    long long OutlineArea = 0;
    int Step = 0;
    for (auto _ : State) {
        ++Step;
        State.PauseTiming();
        PlacePointer(Step);
        State.ResumeTiming();
        Move(Step);
        QCoreApplication::processEvents();
        State.PauseTiming();
        const QRegion After = Table.Outline();
        OutlineArea += AreaOf(Outline.united(After));
        Outline = After;
        State.ResumeTiming();
    }
    ReportPaints(State, Table.Counter, OutlineArea);
}

void DragTheCard(benchmark::State& State, Vcl::TMouseButton Button, Vcl::TShiftState Held,
                 TPointerPath Path, qreal Ratio) {
    TTable Table(Ratio);
    if (!Table.AtRatio(Ratio)) {
        State.SkipWithError("the window or its cards are not at the screen's ratio");
        return;
    }
    const QPoint Middle = Table.MiddleInWindow();
    QPoint Local = Table.PointerTo(Middle + Path(0).toPoint());
    Settle();
    Table.Form->RotateImage1MouseDown(Table.Card(), Button, Held, Local.x(), Local.y());
    if (Table.Form->Hand().Picked() != CardIndex) {
        State.SkipWithError("the colour read-back did not find the card");
        return;
    }
    MeasureMoves(
        State, Table,
        [&](int Step) { Local = Table.PointerToQuietly(Middle + Path(Step).toPoint()); },
        [&](int) { Table.Form->RotateImage1MouseMove(Table.Card(), Held, Local.x(), Local.y()); });
    Table.Form->RotateImage1MouseUp(Table.Card(), Button, {}, Local.x(), Local.y());
}

void RightDragOfTheCard(benchmark::State& State, qreal Ratio) {
    DragTheCard(State, Vcl::mbRight, {Vcl::ssRight}, TurnPath, Ratio);
}

void LeftDragOfTheCard(benchmark::State& State, qreal Ratio) {
    DragTheCard(State, Vcl::mbLeft, {Vcl::ssLeft}, SlidePath, Ratio);
}

// The same card as an item of a graphics scene, turned and slid the way other card programs
// do it: the item under the pointer is looked up, changed, and the view repaints.
struct TSceneTable {
    QGraphicsScene Scene;
    QGraphicsView View;
    QGraphicsPixmapItem* Item = nullptr;
    TPaintCounter Counter;

    explicit TSceneTable(qreal Ratio) : Scene(0, 0, 973, 568), View(&Scene) {
        // The picture drawn for the screen, as a card program that knows the density loads it.
        Vcl::TBitmap Picture;
        const auto Images = std::make_unique<TForm1>();
        Deck::GetBitmap(*Images->ImageList1, Deck::LoadFiner(), CardIndex, Ratio, Picture);
        Item = Scene.addPixmap(QPixmap::fromImage(Picture.Handle()));
        Item->setTransformationMode(Qt::FastTransformation);
        Item->setTransformOriginPoint(Item->boundingRect().center());
        Item->setPos(400, 200);
        Scene.setBackgroundBrush(QColor(0, 128, 128));
        View.setFrameShape(QFrame::NoFrame);
        View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        View.resize(973, 568);
        View.move(156, 182);
        ShowOn(View, Ratio);
        while (View.windowHandle() == nullptr || !View.windowHandle()->isExposed()) {
            QCoreApplication::processEvents();
        }
        Settle();
        Counter.Watch(&View);
    }
    QPointF Middle() const { return Item->mapToScene(Item->boundingRect().center()); }
    // Places the cursor as the card table's drag does, the headless platform's own move
    // event delivered outside the measured part, so both ways are measured alike.
    bool AtRatio(qreal Ratio) const { return View.devicePixelRatioF() == Ratio; }
    void PointerToQuietly(QPointF InScene) {
        QCursor::setPos(View.mapToGlobal(View.mapFromScene(InScene)));
        QCoreApplication::processEvents();
    }
    QRegion Outline() const {
        return QRegion(View.mapFromScene(Item->sceneBoundingRect()).boundingRect());
    }
};

// The item under the pointer is looked up and changed, as a scene's own drag handler does.
void DragASceneItem(
    benchmark::State& State, TPointerPath Path, qreal Ratio,
    const std::function<void(QGraphicsItem& Item, QPointF Start, int Step)>& Change) {
    TSceneTable Table(Ratio);
    if (!Table.AtRatio(Ratio)) {
        State.SkipWithError("the view is not at the screen's ratio");
        return;
    }
    const QPointF Middle = Table.Middle();
    const QPointF Start = Table.Item->pos();
    MeasureMoves(
        State, Table, [&](int Step) { Table.PointerToQuietly(Middle + Path(Step)); },
        [&](int Step) {
            if (QGraphicsItem* Under = Table.Scene.itemAt(Middle + Path(Step), QTransform())) {
                Change(*Under, Start, Step);
            }
        });
}

void RightDragOfASceneItem(benchmark::State& State, qreal Ratio) {
    DragASceneItem(State, TurnPath, Ratio, [](QGraphicsItem& Item, QPointF, int Step) {
        Item.setRotation(Step * TurnDegreesPerMove);
    });
}

void LeftDragOfASceneItem(benchmark::State& State, qreal Ratio) {
    DragASceneItem(State, SlidePath, Ratio, [](QGraphicsItem& Item, QPointF Start, int Step) {
        Item.setPos(Start + SlidePath(Step));
    });
}

// The colour read of one move alone, on the king's middle: from the window's backing store,
// as where it keeps 8 bits a channel, and rendered afresh, as on a 16-bit display.
void ReadTheColour(benchmark::State& State,
                   std::optional<QRgb> (*Read)(QWidget& Window, QPoint Local)) {
    TTable Table(1);
    const QPoint Middle = Table.MiddleInWindow();
    const std::optional<QRgb> Expected = ShownPixel(*Table.Form, Middle);
    for (auto _ : State) {
        const std::optional<QRgb> Colour = Read(*Table.Form, Middle);
        benchmark::DoNotOptimize(Colour);
        if (Colour != Expected) {
            State.SkipWithError("the two reads disagree");
            break;
        }
    }
    State.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}

void ColourFromTheStore(benchmark::State& State) {
    ReadTheColour(State, ShownPixel);
}

void ColourRendered(benchmark::State& State) {
    ReadTheColour(State, RenderedPixel);
}

void PrintDragTable(const BenchSummary::TCollectingReporter& Reporter) {
    std::map<std::string, double> Cpu;
    std::printf("\nOne drag move, end to end (processor time of the whole program, its helper "
                "threads included)\n");
    std::printf("%-12s %-26s %14s %14s\n", "move", "way", "CPU us/move", "real us/move");
    for (const auto& Result : Reporter.Results()) {
        Cpu[Result.Case + "/" + Result.Way] = Result.CpuMicroseconds;
        std::printf("%-12s %-26s %14.1f %14.1f\n", Result.Case.c_str(), Result.Way.c_str(),
                    Result.CpuMicroseconds, Result.RealMicroseconds);
    }
    const double Stored = Cpu["colour_read/backing_store"];
    const double Rendered = Cpu["colour_read/rendered"];
    if (Stored > 0 && Rendered > 0) {
        std::printf("colour_read  rendered CPU / backing store CPU = %.2f\n", Rendered / Stored);
    }
    for (const std::string Move :
         {"right_drag", "left_drag", "right_drag_at_ratio_2", "left_drag_at_ratio_2"}) {
        const double Ours = Cpu[Move + "/card_table"];
        const double Theirs = Cpu[Move + "/graphics_view_item"];
        if (Ours > 0 && Theirs > 0) {
            std::printf("%-12s graphics view item CPU / card table CPU = %.2f (above 1: ours is "
                        "faster); 0.3 ms budget %s\n",
                        Move.c_str(), Theirs / Ours, Ours <= 300 ? "met" : "missed");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // The headless platform with a screen of each ratio, whatever platform was asked for.
    QTemporaryFile Screens;
    if (!Screens.open() || Screens.write(ScreensConfiguration) < 0 || !Screens.flush()) {
        std::fprintf(stderr, "the screens' configuration could not be written\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + Screens.fileName().toLocal8Bit());
    qputenv("QT_SCREEN_SCALE_FACTORS", "plain=1;dense=2");
    Vcl::TApplication Application(argc, argv);
    Application.Initialize();
    benchmark::Initialize(&argc, argv);
    for (const qreal Ratio : {1.0, 2.0}) {
        const std::string AtRatio = Ratio == 1 ? "" : "_at_ratio_2";
        const auto Register = [&](const std::string& Name, void (*Drag)(benchmark::State&, qreal)) {
            benchmark::RegisterBenchmark(Name.c_str(), Drag, Ratio)
                ->Unit(benchmark::kMicrosecond)
                ->MeasureProcessCPUTime();
        };
        Register("right_drag" + AtRatio + "/card_table", RightDragOfTheCard);
        Register("right_drag" + AtRatio + "/graphics_view_item", RightDragOfASceneItem);
        Register("left_drag" + AtRatio + "/card_table", LeftDragOfTheCard);
        Register("left_drag" + AtRatio + "/graphics_view_item", LeftDragOfASceneItem);
    }
    benchmark::RegisterBenchmark("colour_read/backing_store", ColourFromTheStore)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("colour_read/rendered", ColourRendered)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    BenchSummary::TCollectingReporter Reporter("moves/s");
    Reporter.ListWaysInOrder({"card_table", "graphics_view_item", "backing_store", "rendered"});
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    PrintDragTable(Reporter);
    return 0;
}
