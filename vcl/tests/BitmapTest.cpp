// SPDX-License-Identifier: MIT
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

#include "TestSupport.h"
#include "vcl/Graphics.h"

using namespace Vcl;
using VclTest::Mismatches;
using VclTest::Pattern;
using VclTest::ToRgb;

using TBitmapSetup = std::function<void(TBitmap&)>;
using TCanvasSteps = std::function<void(TCanvas&)>;
// A test's data table keeps its cells as values of registered meta types, so each of these types
// is declared before addColumn and QFETCH use it. The macro specialises a template of the global
// namespace and therefore stands outside the unnamed namespace below.
Q_DECLARE_METATYPE(TBitmapSetup)
Q_DECLARE_METATYPE(TCanvasSteps)
Q_DECLARE_METATYPE(Vcl::TPixelFormat)
Q_DECLARE_METATYPE(Vcl::TPolyFillMode)
Q_DECLARE_METATYPE(Vcl::TPenStyle)
Q_DECLARE_METATYPE(Vcl::TBrushStyle)

namespace {

// The mark a TransparentColor() result carries above its 24 colour bits. Expected values are or'ed
// with it, so clRed, 0x0000FF, is awaited as 0x020000FF; masking a result with 0xFFFFFF takes the
// mark off again.
constexpr TColor Flag = 0x02000000;
// Opaque white, which is also what a new bitmap shows when its brush was left alone. Tests that
// set no ground colour therefore expect Paper wherever nothing was painted.
const QRgb Paper = qRgb(255, 255, 255);

// Brings a raster of any pixel format to 32 bits, so that one comparison serves indexed, 24-bit
// and 32-bit bitmaps. The result is a value of its own: later drawing on the bitmap does not alter
// it, which the copy test relies on.
QImage Raster(const TBitmap& Bitmap) {
    return Bitmap.Handle().convertToFormat(QImage::Format_RGB32);
}

// The two colour types hold their channels in opposite order: QRgb has red in bits 16-23, TColor
// in bits 0-7. qRgb(0xA1, 0xB2, 0xC3) thus becomes 0x00C3B2A1, and the alpha byte is dropped.
TColor ColorOf(QRgb Pixel) {
    return RGB(qRed(Pixel), qGreen(Pixel), qBlue(Pixel));
}

// X1 and Y1 lie outside the region: RectRegion(2, 2, 6, 6) holds columns and rows 2 to 5, the
// pixels of QRect(2, 2, 4, 4). The caller owns the result and must keep it alive while it passes
// the raw pointer on.
std::unique_ptr<TRegion> RectRegion(int X0, int Y0, int X1, int Y1) {
    const TPoint Outline[] = {{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}};
    return CreatePolygonRgn(Outline, 4, ALTERNATE);
}

// Which of the listed points a region holds, written out so a failure shows them all.
QString Membership(const TRegion& Region, const QList<QPoint>& Points) {
    // The points keep the order of the list, so an expected text has to be built in that same
    // order to compare equal.
    QStringList Held;
    for (const QPoint& Point : Points)
        Held << QStringLiteral("(%1,%2):%3")
                    .arg(Point.x())
                    .arg(Point.y())
                    .arg(Region.Contains(Point.x(), Point.y()) ? "in" : "out");
    return Held.join(QLatin1Char(' '));
}

// QTest finds the private slots by name and runs them in the order they are declared. A slot
// ending in _data runs first and fills a table; its partner then runs once for each row. A new
// test therefore needs no registration, but a renamed one must keep its _data partner in step. The
// class is defined in a source file, so its generated code is included at the end of that file.
class BitmapTest : public QObject {
    Q_OBJECT
private slots:
    // The same rectangle is given in both directions and from another starting corner, for neither
    // the turning sense nor the first point may change which pixels it holds.
    void axisParallelOutlineHoldsExactlyItsPixels_data() {
        QTest::addColumn<QList<QPoint>>("Outline");
        QTest::addColumn<TPolyFillMode>("Mode");
        const QList<QPoint> Clockwise{{2, 3}, {6, 3}, {6, 8}, {2, 8}};
        const QList<QPoint> Counter{{2, 3}, {2, 8}, {6, 8}, {6, 3}};
        const QList<QPoint> FromBottomRight{{6, 8}, {2, 8}, {2, 3}, {6, 3}};
        QTest::newRow("clockwise, alternate") << Clockwise << ALTERNATE;
        QTest::newRow("clockwise, winding") << Clockwise << WINDING;
        QTest::newRow("counter-clockwise, alternate") << Counter << ALTERNATE;
        QTest::newRow("from the bottom right, winding") << FromBottomRight << WINDING;
    }
    void axisParallelOutlineHoldsExactlyItsPixels() {
        QFETCH(QList<QPoint>, Outline);
        QFETCH(TPolyFillMode, Mode);
        std::vector<TPoint> Points;
        for (const QPoint& Point : Outline)
            Points.push_back({Point.x(), Point.y()});
        // The point vector has to stay alive for this call, which takes a bare pointer and a
        // count.
        const auto Region = CreatePolygonRgn(Points.data(), static_cast<int>(Points.size()), Mode);
        // QVERIFY2 leaves the test at its first failure, so the wrong pixels are gathered first
        // and shown together.
        QStringList Wrong;
        // The scanned area goes beyond the rectangle on every side, so a region one pixel too
        // large is caught as well. By the rule checked here (5,7) is in, while (6,7) and (5,8) are
        // out.
        for (int Y = 0; Y < 12; ++Y)
            for (int X = 0; X < 10; ++X)
                if (Region->Contains(X, Y) != (2 <= X && X < 6 && 3 <= Y && Y < 8))
                    Wrong << QStringLiteral("(%1,%2)").arg(X).arg(Y);
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong.join(QLatin1Char(' '))));
    }

    void tiltedQuadrilateralHoldsItsInsideOnly() {
        // A point is inside this diamond when its distances from 20 across and down add up to less
        // than 20. (28,12) gives 8 + 8 = 16 and is in; (32,32) gives 12 + 12 = 24 and is out,
        // though it lies well within the bounding box.
        const TPoint Diamond[] = {{20, 0}, {40, 20}, {20, 40}, {0, 20}};
        const auto Region = CreatePolygonRgn(Diamond, 4, ALTERNATE);
        const QList<QPoint> Inside{{20, 20}, {20, 3}, {37, 20}, {20, 37}, {3, 20}, {28, 12}};
        const QList<QPoint> Outside{{0, 0}, {39, 1}, {1, 39}, {39, 39}, {32, 32}, {8, 8}, {20, 41}};
        QString Expected;
        for (const QPoint& Point : Inside)
            Expected += QStringLiteral("(%1,%2):in ").arg(Point.x()).arg(Point.y());
        for (const QPoint& Point : Outside)
            Expected += QStringLiteral("(%1,%2):out ").arg(Point.x()).arg(Point.y());
        // The loops above leave a blank after the last point and Membership does not, hence the
        // trimming. Inside comes before Outside on both sides of the comparison.
        QCOMPARE(Membership(*Region, Inside + Outside), Expected.trimmed());
    }

    // The outline goes round the middle of the star twice. Alternate filling counts crossings and
    // finds an even number there, so the middle is out; winding adds up the turns, gets a value
    // other than zero and takes it in.
    void fillModeDecidesTheStarCentre_data() {
        QTest::addColumn<TPolyFillMode>("Mode");
        QTest::addColumn<bool>("CentreHeld");
        QTest::newRow("alternate leaves the centre out") << ALTERNATE << false;
        QTest::newRow("winding takes the centre in") << WINDING << true;
    }
    void fillModeDecidesTheStarCentre() {
        QFETCH(TPolyFillMode, Mode);
        QFETCH(bool, CentreHeld);
        // The tips are joined by passing over one each time, which makes the edges cross. Listed
        // in order around the star they would give a plain pentagon, and both modes would agree.
        const TPoint Star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
        const auto Region = CreatePolygonRgn(Star, 5, Mode);
        QCOMPARE(Region->Contains(50, 50), CentreHeld);
        // One point in the top spike and one beside the star must give the same answer in both
        // modes. At row 10 the spike reaches from about column 47 to 53, so (50,10) is well inside
        // it.
        QVERIFY(Region->Contains(50, 10));
        QVERIFY(!Region->Contains(5, 80));
    }

    // The alternate-fill region is built row by row; it must hold exactly the pixels of the
    // toolkit's own polygon region for every shape, turned rectangles above all.
    void alternateRegionEqualsTheToolkitPolygonRegion() {
        // The fixed seed makes the run repeatable with the same standard library. The
        // distributions may give other numbers under another one, so a failure is best reproduced
        // from the points it prints.
        std::mt19937 Random(7);
        std::uniform_int_distribution<int> Place(-300, 300);
        std::uniform_real_distribution<double> Turn(0, 2 * 3.14159265358979);
        std::uniform_int_distribution<int> Side(0, 260);
        for (int Case = 0; Case < 20000; ++Case) {
            std::vector<TPoint> Points;
            // Two cases in three are card outlines. When the case number is a multiple of ten, the
            // angle is an exact multiple of 45 degrees, which random turns would hardly ever hit:
            // case 10 turns by 45 degrees and case 30 by 135.
            if (Case % 3 != 2) {
                // A card's outline: a rectangle turned about its middle, corners rounded.
                const double Angle =
                    Case % 10 == 0 ? (Case / 10 % 8) * 3.14159265358979 / 4 : Turn(Random);
                // A side may come out as 0, so outlines shrunk to a line or a point are tried too.
                const double W = Side(Random), H = Side(Random);
                // Halving a whole number puts about half of the middles between two pixels, which
                // varies how the corners round.
                const double CX = Place(Random) / 2.0, CY = Place(Random) / 2.0;
                for (int Corner = 0; Corner < 4; ++Corner) {
                    // Corners run top left, top right, bottom right, bottom left, measured from
                    // the middle. With W 100 and H 40, corner 1 is (50,-20) and corner 3 is
                    // (-50,20).
                    const double X = (Corner == 1 || Corner == 2 ? W : 0) - W / 2;
                    const double Y = (Corner >= 2 ? H : 0) - H / 2;
                    // The corner is turned about the middle, then moved to its place and rounded
                    // to the nearest whole pixel. After rounding the sides need not be quite
                    // parallel, so the region code cannot count on a true rectangle.
                    Points.push_back({static_cast<int>(std::lround(CX + X * std::cos(Angle) -
                                                                   Y * std::sin(Angle))),
                                      static_cast<int>(std::lround(CY + X * std::sin(Angle) +
                                                                   Y * std::cos(Angle)))});
                }
            } else {
                // Any polygon: crossed, concave, with repeated and collinear points.
                const int Count = 3 + Case % 6;
                // This branch gets cases whose number leaves 2 when divided by 3, so Count is 5 or
                // 8. The divisors change with the index and draw some points closer to the origin:
                // across, the reach is 300, 150 and 100 in turn.
                for (int Point = 0; Point < Count; ++Point)
                    Points.push_back(
                        {Place(Random) / (1 + Point % 3), Place(Random) / (1 + Point % 2)});
            }
            QPolygon Polygon;
            for (const TPoint& Point : Points)
                Polygon << QPoint(Point.X, Point.Y);
            const QRegion Expected(Polygon, Qt::OddEvenFill);
            // Built is a copy of its own; the region object it comes from is destroyed at the end
            // of this statement.
            const QRegion Built =
                CreatePolygonRgn(Points.data(), static_cast<int>(Points.size()), ALTERNATE)
                    ->Region();
            // The exclusive-or is empty exactly when both regions cover the same pixels. The way
            // they are cut into rectangles does not matter here.
            if (!Built.xored(Expected).isEmpty()) {
                QString Where;
                for (const TPoint& Point : Points)
                    Where += QStringLiteral("(%1,%2) ").arg(Point.X).arg(Point.Y);
                QFAIL(qPrintable(QStringLiteral("pixels differ for ") + Where));
            }
        }
    }

    // An upright outline is one rectangle, so drawing under it takes the fast rectangular clip.
    void uprightOutlineIsOneRectangle() {
        const TPoint Card[] = {{10, 20}, {149, 20}, {149, 233}, {10, 233}};
        const QRegion Region = CreatePolygonRgn(Card, 4, ALTERNATE)->Region();
        // The same pixels could also be held as a pile of row strips, and the pixel tests would
        // not notice. Counting the rectangles does.
        QCOMPARE(Region.rectCount(), 1);
        // The right and bottom edges are outside, so the size is 149 - 10 = 139 by 233 - 20 = 213.
        QCOMPARE(Region.boundingRect(), QRect(10, 20, 139, 213));
    }

    void tooFewPointsGiveAnEmptyRegion() {
        const TPoint Line[] = {{0, 0}, {10, 10}};
        // Two points enclose nothing, and a null outline gives an empty region even when the count
        // claims four points. In both cases a region object is still returned, so it can be used
        // without a null check.
        QVERIFY(CreatePolygonRgn(Line, 2, ALTERNATE)->Region().isEmpty());
        QVERIFY(CreatePolygonRgn(nullptr, 4, WINDING)->Region().isEmpty());
    }

    void fillRectUsesTheBrush_data() {
        QTest::addColumn<TBrushStyle>("Style");
        QTest::addColumn<QRgb>("Inside");
        QTest::newRow("solid brush fills") << bsSolid << qRgb(255, 0, 0);
        QTest::newRow("clear brush fills nothing") << bsClear << Paper;
    }
    void fillRectUsesTheBrush() {
        QFETCH(TBrushStyle, Style);
        QFETCH(QRgb, Inside);
        TBitmap Bitmap;
        Bitmap.SetSize(8, 6);
        Bitmap.Canvas().Brush = {clRed, Style};
        // Right and bottom are left out: columns 2 to 4 and rows 1 to 3 are filled, nine pixels in
        // all.
        Bitmap.Canvas().FillRect({2, 1, 5, 4});
        // Mismatches compares every pixel with what the function gives for its place; an empty
        // text means that they agree.
        const QString Wrong = Mismatches(Raster(Bitmap), [&](int X, int Y) {
            return 2 <= X && X < 5 && 1 <= Y && Y < 4 ? Inside : Paper;
        });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
    }

    // The rows pair pens and brushes because the outline and the inside are painted independently:
    // a clear pen must still let the fill through, and a clear brush must still leave the outline.
    void rectangleOutlinesItsLastInsidePixels_data() {
        QTest::addColumn<TPenStyle>("Pen");
        QTest::addColumn<TBrushStyle>("Brush");
        QTest::newRow("solid pen, solid brush") << psSolid << bsSolid;
        QTest::newRow("solid pen, clear brush") << psSolid << bsClear;
        QTest::newRow("clear pen, solid brush") << psClear << bsSolid;
        QTest::newRow("dashed pen, clear brush") << psDash << bsClear;
    }
    void rectangleOutlinesItsLastInsidePixels() {
        QFETCH(TPenStyle, Pen);
        QFETCH(TBrushStyle, Brush);
        TBitmap Bitmap;
        Bitmap.SetSize(30, 12);
        TCanvas& Canvas = Bitmap.Canvas();
        Canvas.Pen = {clRed, Pen, 1};
        Canvas.Brush = {clBlue, Brush};
        // The rectangle covers columns 2 to 26 and rows 1 to 8, so its outline lies on the last
        // pixels inside, not on column 27 or row 9.
        Canvas.Rectangle(2, 1, 27, 9);
        const QImage Image = Raster(Bitmap);
        const QRgb Red = qRgb(255, 0, 0);
        const QRgb Inside = Brush == bsSolid ? qRgb(0, 0, 255) : Paper;
        int OutlinePixels = 0;
        int RedOutlinePixels = 0;
        for (int Y = 0; Y < Image.height(); ++Y) {
            for (int X = 0; X < Image.width(); ++X) {
                // The top byte is masked away on both sides, so the comparison is about colour
                // alone.
                const QRgb Got = Image.pixel(X, Y) & RGB_MASK;
                const bool InRect = 2 <= X && X < 27 && 1 <= Y && Y < 9;
                const bool OnOutline = InRect && (X == 2 || X == 26 || Y == 1 || Y == 8);
                const QString Where = QStringLiteral("at (%1,%2)").arg(X).arg(Y);
                if (!InRect) {
                    QVERIFY2(Got == (Paper & RGB_MASK), qPrintable(Where));
                } else if (!OnOutline) {
                    QVERIFY2(Got == (Inside & RGB_MASK), qPrintable(Where));
                } else {
                    // An outline pixel is either red or shows what the brush left there. The
                    // second case covers the gaps of a dashed pen and the whole edge under a clear
                    // pen.
                    ++OutlinePixels;
                    if (Got == (Red & RGB_MASK))
                        ++RedOutlinePixels;
                    else
                        QVERIFY2(Got == (Inside & RGB_MASK), qPrintable(Where));
                }
            }
        }
        if (Pen == psSolid) {
            QCOMPARE(RedOutlinePixels, OutlinePixels);
        } else if (Pen == psClear) {
            QCOMPARE(RedOutlinePixels, 0);
        } else {
            // The exact dash pattern is left open. The outline has 2 * 25 + 2 * 6 = 62 pixels, so
            // 16 to 61 red ones pass: enough to be a line, too few to be a solid one.
            QVERIFY2(
                RedOutlinePixels > OutlinePixels / 4 && RedOutlinePixels < OutlinePixels,
                qPrintable(QStringLiteral("%1 of %2").arg(RedOutlinePixels).arg(OutlinePixels)));
        }
    }

    // Each direction is tried because the left-out pixel must be the one at the end of the stroke,
    // not the right or lower one. The last two rows add slopes that are neither straight nor
    // diagonal.
    void lineToLeavesOutTheEndPixel_data() {
        QTest::addColumn<QPoint>("From");
        QTest::addColumn<QPoint>("To");
        QTest::newRow("rightwards") << QPoint(1, 1) << QPoint(7, 1);
        QTest::newRow("leftwards") << QPoint(7, 2) << QPoint(1, 2);
        QTest::newRow("downwards") << QPoint(3, 1) << QPoint(3, 9);
        QTest::newRow("upwards") << QPoint(4, 9) << QPoint(4, 1);
        QTest::newRow("diagonal") << QPoint(1, 1) << QPoint(8, 8);
        QTest::newRow("back diagonal") << QPoint(8, 1) << QPoint(1, 8);
        QTest::newRow("shallow, leftwards") << QPoint(10, 8) << QPoint(1, 5);
        QTest::newRow("steep, upwards") << QPoint(5, 10) << QPoint(2, 1);
    }
    void lineToLeavesOutTheEndPixel() {
        QFETCH(QPoint, From);
        QFETCH(QPoint, To);
        TBitmap Bitmap;
        Bitmap.SetSize(12, 12);
        TCanvas& Canvas = Bitmap.Canvas();
        Canvas.Pen.Color = clBlack;
        Canvas.MoveTo(From.x(), From.y());
        Canvas.LineTo(To.x(), To.y());
        // This picture is taken between the two lines. The second line inks the end pixel, so the
        // check that it is bare has to use the earlier state.
        QImage Image = Raster(Bitmap);
        // Black is the only colour whose three channel bytes are all 0, so a masked value of 0
        // means the pen was here.
        auto Inked = [](const QImage& Of, QPoint At) { return (Of.pixel(At) & RGB_MASK) == 0; };
        QVERIFY(Inked(Image, From));
        QVERIFY(!Inked(Image, To));
        int Count = 0;
        for (int Y = 0; Y < 12; ++Y) {
            for (int X = 0; X < 12; ++X) {
                if (!Inked(Image, QPoint(X, Y)))
                    continue;
                ++Count;
                // No inked pixel may stray outside the box spanned by the two ends.
                QVERIFY(std::min(From.x(), To.x()) <= X && X <= std::max(From.x(), To.x()));
                QVERIFY(std::min(From.y(), To.y()) <= Y && Y <= std::max(From.y(), To.y()));
            }
        }
        // A line without gaps or doubled pixels takes one pixel per step along its longer
        // direction. From (10,8) to (1,5) that is 9 across against 3 down, so 9 pixels, with the
        // start counted and the end not.
        QCOMPARE(Count, std::max(std::abs(To.x() - From.x()), std::abs(To.y() - From.y())));
        // The pen now stands at the end: the next line starts there.
        Canvas.LineTo(From.x(), From.y());
        QVERIFY(Inked(Raster(Bitmap), To));
    }

    void everyDrawingCallRaisesOnChangeOnce_data() {
        QTest::addColumn<TCanvasSteps>("Steps");
        QTest::addColumn<int>("Changes");
        // Static, because the rows run after this function has returned and their steps still draw
        // the stamp. A static object also needs no capture in the lambdas.
        static TBitmap Stamp;
        Stamp.SetSize(2, 2);
        QTest::newRow("fill") << TCanvasSteps([](TCanvas& C) { C.FillRect({0, 0, 3, 3}); }) << 1;
        QTest::newRow("rectangle")
            << TCanvasSteps([](TCanvas& C) { C.Rectangle(0, 0, 4, 4); }) << 1;
        QTest::newRow("line") << TCanvasSteps([](TCanvas& C) { C.LineTo(5, 5); }) << 1;
        // Notices are not gathered up: two lines in a row raise two.
        QTest::newRow("polyline of two") << TCanvasSteps([](TCanvas& C) {
            C.LineTo(5, 5);
            C.LineTo(0, 5);
        }) << 2;
        QTest::newRow("draw") << TCanvasSteps([](TCanvas& C) { C.Draw(1, 1, Stamp); }) << 1;
        QTest::newRow("stretch draw") << TCanvasSteps([](TCanvas& C) {
            C.StretchDraw({0, 0, 6, 6}, Stamp);
        }) << 1;
        QTest::newRow("pen move only") << TCanvasSteps([](TCanvas& C) { C.MoveTo(3, 3); }) << 0;
        // Changing the clip, like moving the pen, touches no pixel and must stay silent; otherwise
        // a handler that redraws on a notice would run for nothing.
        QTest::newRow("clip changes only") << TCanvasSteps([](TCanvas& C) {
            C.SaveDC();
            C.IntersectClipRect(0, 0, 4, 4);
            C.SelectClipRgn(nullptr);
            C.RestoreDC();
        }) << 0;
    }
    void everyDrawingCallRaisesOnChangeOnce() {
        QFETCH(TCanvasSteps, Steps);
        QFETCH(int, Changes);
        TBitmap Bitmap;
        Bitmap.SetSize(8, 8);
        int Raised = 0;
        // The handler is set after SetSize, so the resize is not counted. A failed QCOMPARE in
        // here returns from the lambda alone, before the count goes up, so a wrong sender also
        // upsets the count checked at the end.
        Bitmap.OnChange = [&](TObject* Sender) {
            QCOMPARE(Sender, static_cast<TObject*>(&Bitmap));
            ++Raised;
        };
        Steps(Bitmap.Canvas());
        QCOMPARE(Raised, Changes);
    }

    // Filled is the area the clip should let through once the steps are done; an empty QRect means
    // nothing at all.
    void bitmapCanvasKeepsItsClipBetweenCalls_data() {
        QTest::addColumn<TCanvasSteps>("Steps");
        QTest::addColumn<QRect>("Filled");
        // Static for the same reason as the stamp above: the steps run later and use the region by
        // its raw pointer.
        static const auto Square = RectRegion(2, 2, 6, 6);
        QTest::newRow("no clipping") << TCanvasSteps([](TCanvas&) {}) << QRect(0, 0, 12, 10);
        // Selecting a region replaces the clip instead of cutting it down. Were the two combined,
        // the 1 by 1 rectangle and the square would share no pixel and nothing would be filled.
        QTest::newRow("region replaces clipping") << TCanvasSteps([](TCanvas& C) {
            C.IntersectClipRect(0, 0, 1, 1);
            C.SelectClipRgn(Square.get());
        }) << QRect(2, 2, 4, 4);
        // A rectangle, unlike a region, cuts the present clip down: columns 2 to 5 met with 4 to
        // 11 leave 4 and 5, and rows 2 to 5 stay.
        QTest::newRow("rectangle narrows the region") << TCanvasSteps([](TCanvas& C) {
            C.SelectClipRgn(Square.get());
            C.IntersectClipRect(4, 0, 12, 10);
        }) << QRect(4, 2, 2, 4);
        QTest::newRow("rectangle alone")
            << TCanvasSteps([](TCanvas& C) { C.IntersectClipRect(1, 1, 3, 4); })
            << QRect(1, 1, 2, 3);
        QTest::newRow("nothing switches clipping off") << TCanvasSteps([](TCanvas& C) {
            C.SelectClipRgn(Square.get());
            C.SelectClipRgn(nullptr);
        }) << QRect(0, 0, 12, 10);
        // The fill between save and restore makes the canvas really paint without a clip, so the
        // saved region must survive a drawing call and not just a change of settings.
        QTest::newRow("restore brings the region back") << TCanvasSteps([](TCanvas& C) {
            C.SelectClipRgn(Square.get());
            C.SaveDC();
            C.SelectClipRgn(nullptr);
            C.FillRect({0, 0, 12, 10});
            C.RestoreDC();
        }) << QRect(2, 2, 4, 4);
        QTest::newRow("restore undoes a narrowing") << TCanvasSteps([](TCanvas& C) {
            C.SelectClipRgn(Square.get());
            C.SaveDC();
            C.IntersectClipRect(4, 0, 12, 10);
            C.RestoreDC();
        }) << QRect(2, 2, 4, 4);
        // A clip that has become empty is not the same as no clip. If it were taken as none, the
        // whole bitmap would turn red here.
        QTest::newRow("disjoint rectangle clips everything") << TCanvasSteps([](TCanvas& C) {
            C.SelectClipRgn(Square.get());
            C.IntersectClipRect(8, 7, 12, 10);
        }) << QRect();
        // With nothing saved, a restore must leave the present clip in force, neither failing nor
        // clearing it.
        QTest::newRow("restore without save changes nothing") << TCanvasSteps([](TCanvas& C) {
            C.IntersectClipRect(1, 1, 3, 4);
            C.RestoreDC();
        }) << QRect(1, 1, 2, 3);
    }
    void bitmapCanvasKeepsItsClipBetweenCalls() {
        QFETCH(TCanvasSteps, Steps);
        QFETCH(QRect, Filled);
        TBitmap Bitmap;
        Bitmap.SetSize(12, 10);
        TCanvas& Canvas = Bitmap.Canvas();
        Canvas.Brush.Color = clLime;
        Steps(Canvas);
        // Whatever the steps painted is covered by white, then red shows the clip at the end.
        Canvas.Brush.Color = clWhite;
        // The white must reach the whole bitmap without losing the clip under test, so the clip is
        // saved, switched off and brought back around this fill.
        Canvas.SaveDC();
        Canvas.SelectClipRgn(nullptr);
        Canvas.FillRect({0, 0, 12, 10});
        Canvas.RestoreDC();
        Canvas.Brush.Color = clRed;
        Canvas.FillRect({0, 0, 12, 10});
        const QString Wrong = Mismatches(Raster(Bitmap), [&](int X, int Y) {
            return Filled.contains(X, Y) ? qRgb(255, 0, 0) : Paper;
        });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
    }

    // The canvas gets a device origin of (10,5). Regions come in device coordinates and are
    // shifted by it, so (12,7) becomes (2,2), while FillRect and IntersectClipRect take canvas
    // coordinates directly. The painter itself is not moved: canvas (2,2) is also pixel (2,2) of
    // the surface.
    void activePainterClipsInDeviceCoordinates() {
        QImage Surface(30, 30, QImage::Format_RGB32);
        Surface.fill(Paper);
        {
            // The painter lives in a block of its own, so it has finished with the surface before
            // the pixels are read.
            QPainter Painter(&Surface);
            TCanvas Canvas(&Painter, QPoint(10, 5));
            const auto Region = RectRegion(12, 7, 20, 15); // canvas (2,2)-(10,10)
            Canvas.Brush.Color = clRed;
            Canvas.SelectClipRgn(Region.get());
            Canvas.FillRect({0, 0, 30, 30});
            Canvas.SaveDC();
            // With the clip off, blue covers columns 0 to 2 over the full height, including column
            // 2 of the red square. Nothing must stay shut out from the earlier region.
            Canvas.SelectClipRgn(nullptr);
            Canvas.Brush.Color = clBlue;
            Canvas.FillRect({0, 0, 3, 30});
            Canvas.RestoreDC();
            Canvas.Brush.Color = clLime;
            // Lime covers the whole square again, but nothing outside it, if the restore brought
            // the region back. No red pixel is left after this step.
            Canvas.FillRect({0, 0, 30, 30});
            // The rectangle narrows the restored region to columns 2 to 4, so yellow replaces lime
            // there and columns 5 to 9 stay lime.
            Canvas.IntersectClipRect(0, 0, 5, 30);
            Canvas.Brush.Color = clYellow;
            Canvas.FillRect({0, 0, 30, 30});
        }
        const QString Wrong = Mismatches(Surface, [](int X, int Y) {
            const bool InRegion = 2 <= X && X < 10 && 2 <= Y && Y < 10;
            if (InRegion)
                return X < 5 ? qRgb(255, 255, 0) : qRgb(0, 255, 0);
            return X < 3 ? qRgb(0, 0, 255) : Paper;
        });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
    }

    void scanLinesHoldTheDocumentedBytes_data() {
        QTest::addColumn<TPixelFormat>("Format");
        QTest::addColumn<QImage::Format>("ImageFormat");
        QTest::addColumn<int>("BytesPerPixel");
        QTest::newRow("24-bit: blue, green, red") << pf24bit << QImage::Format_BGR888 << 3;
        QTest::newRow("32-bit: blue, green, red, X") << pf32bit << QImage::Format_RGB32 << 4;
    }
    // The colour is given as red 0x11, green 0x22, blue 0x33 and must lie in memory the other way
    // round, as 0x33, 0x22, 0x11. Code that walks the bytes of a row depends on this order.
    void scanLinesHoldTheDocumentedBytes() {
        QFETCH(TPixelFormat, Format);
        QFETCH(QImage::Format, ImageFormat);
        QFETCH(int, BytesPerPixel);
        TBitmap Bitmap;
        Bitmap.SetPixelFormat(Format);
        Bitmap.Canvas().Brush.Color = RGB(0x11, 0x22, 0x33);
        // The format and the brush are set first, because the size change creates the raster in
        // that format and fills it with that brush.
        Bitmap.SetSize(5, 3);
        Bitmap.Canvas().Brush.Color = RGB(0xA1, 0xB2, 0xC3);
        Bitmap.Canvas().FillRect({1, 2, 2, 3}); // one pixel of the bottom row
        QCOMPARE(Bitmap.PixelFormat(), Format);
        QCOMPARE(Bitmap.Handle().format(), ImageFormat);
        const std::uint8_t* Top = Bitmap.ScanLine(0);
        const std::uint8_t* Bottom = Bitmap.ScanLine(2);
        QCOMPARE(std::vector<int>(Top, Top + 3), (std::vector<int>{0x33, 0x22, 0x11}));
        QCOMPARE(std::vector<int>(Bottom, Bottom + 3), (std::vector<int>{0x33, 0x22, 0x11}));
        const std::uint8_t* Marked = Bottom + BytesPerPixel;
        QCOMPARE(std::vector<int>(Marked, Marked + 3), (std::vector<int>{0xC3, 0xB2, 0xA1}));
        // Rows follow one another downwards in a single buffer, so the step from row to row is
        // positive and constant. It may be wider than the pixels: five 24-bit pixels take 15
        // bytes, and QImage rounds its rows up to a multiple of 4. Code must step by this
        // distance, not by width times pixel size.
        const std::ptrdiff_t Stride = Bitmap.ScanLine(1) - Bitmap.ScanLine(0);
        QCOMPARE(Stride, static_cast<std::ptrdiff_t>(Bitmap.Handle().bytesPerLine()));
        QVERIFY(Stride >= 5 * BytesPerPixel);
        QCOMPARE(Bitmap.ScanLine(2) - Bitmap.ScanLine(0), 2 * Stride);
    }

    void fullFourthByteKeepsTheColourBytesAsStored_data() {
        QTest::addColumn<QImage::Format>("Format");
        QTest::addColumn<quint32>("Stored");
        QTest::addColumn<quint32>("Opaque");
        QTest::newRow("32-bit, X byte clear") << QImage::Format_RGB32 << 0x00A1B2C3u << 0xFFA1B2C3u;
        QTest::newRow("32-bit, X byte half") << QImage::Format_RGB32 << 0x80A1B2C3u << 0xFFA1B2C3u;
        QTest::newRow("32-bit, X byte full") << QImage::Format_RGB32 << 0xFFA1B2C3u << 0xFFA1B2C3u;
        QTest::newRow("with alpha, read as stored")
            << QImage::Format_ARGB32 << 0x10A1B2C3u << 0xFFA1B2C3u;
        // Read as stored: the colour bytes are not divided by their alpha.
        QTest::newRow("premultiplied, read as stored")
            << QImage::Format_ARGB32_Premultiplied << 0x10101010u << 0xFF101010u;
    }
    // The premultiplied row is the telling one: dividing 0x10 by an alpha of 0x10 would turn the
    // colour white, while reading it as stored keeps 0x101010 and changes just the top byte.
    void fullFourthByteKeepsTheColourBytesAsStored() {
        QFETCH(QImage::Format, Format);
        QFETCH(quint32, Stored);
        QFETCH(quint32, Opaque);
        // An odd width, so rows carry padding past their pixels.
        QImage Picture(3, 2, Format);
        // Whole 32-bit words are written straight into the rows, so the top byte holds precisely
        // the value named in the table.
        for (int Y = 0; Y < Picture.height(); ++Y)
            std::fill_n(reinterpret_cast<quint32*>(Picture.scanLine(Y)), Picture.width(), Stored);
        const QImage Full = WithFullFourthByte(Picture);
        QCOMPARE(Full.format(), QImage::Format_RGB32);
        QCOMPARE(Full.size(), Picture.size());
        for (int Y = 0; Y < Full.height(); ++Y) {
            const auto* Row = reinterpret_cast<const quint32*>(Full.constScanLine(Y));
            QCOMPARE(std::vector<quint32>(Row, Row + Full.width()),
                     std::vector<quint32>(3, Opaque));
        }
        // The picture itself is left as it was.
        QCOMPARE(reinterpret_cast<const quint32*>(Picture.constScanLine(1))[2], Stored);
    }
    // A raster without a fourth byte gets one, set to 0xFF, and a null picture stays null instead
    // of failing.
    void fullFourthByteWidensOtherRasters() {
        QImage Picture(2, 1, QImage::Format_BGR888);
        Picture.setPixel(0, 0, qRgb(0xA1, 0xB2, 0xC3));
        Picture.setPixel(1, 0, qRgb(0, 0, 0));
        const QImage Full = WithFullFourthByte(Picture);
        QCOMPARE(Full.format(), QImage::Format_RGB32);
        const auto* Row = reinterpret_cast<const quint32*>(Full.constScanLine(0));
        QCOMPARE(std::vector<quint32>(Row, Row + 2),
                 (std::vector<quint32>{0xFFA1B2C3u, 0xFF000000u}));
        QVERIFY(WithFullFourthByte(QImage()).isNull());
    }

    void newBitmapIsDeviceFormatInTheBrushColour() {
        TBitmap Bitmap;
        QVERIFY(Bitmap.Empty());
        QCOMPARE(Bitmap.PixelFormat(), pfDevice);
        Bitmap.SetSize(3, 2);
        QVERIFY(!Bitmap.Empty());
        QCOMPARE(Bitmap.Handle().format(), QImage::Format_RGB32);
        QVERIFY(Mismatches(Raster(Bitmap), [](int, int) { return Paper; }).isEmpty());

        // The brush is set while there is no raster yet, and its colour must still be the one the
        // raster starts with. One dimension alone is remembered but creates nothing; the raster
        // appears once both are above zero.
        TBitmap Coloured;
        Coloured.Canvas().Brush.Color = clTeal;
        Coloured.SetWidth(4);
        QVERIFY(Coloured.Empty());
        QCOMPARE(Coloured.Width(), 4);
        Coloured.SetHeight(2);
        QCOMPARE(Coloured.Handle().size(), QSize(4, 2));
        QVERIFY(Mismatches(Raster(Coloured), [](int, int) { return ToRgb(clTeal); }).isEmpty());
    }

    // Narrower but taller is the mixed case: 4 by 3 becomes 3 by 4, so one column is lost while a
    // new bottom row has to be filled.
    void resizingKeepsTheTopLeftAndFillsWithTheBrush_data() {
        QTest::addColumn<TPixelFormat>("Format");
        QTest::addColumn<QSize>("NewSize");
        const std::pair<const char*, TPixelFormat> Formats[] = {
            {"32-bit", pf32bit}, {"24-bit", pf24bit}, {"8-bit", pf8bit}};
        for (const auto& [Name, Format] : Formats) {
            QTest::addRow("%s, wider", Name) << Format << QSize(7, 3);
            QTest::addRow("%s, taller", Name) << Format << QSize(4, 5);
            QTest::addRow("%s, larger", Name) << Format << QSize(6, 6);
            QTest::addRow("%s, smaller", Name) << Format << QSize(2, 2);
            QTest::addRow("%s, narrower but taller", Name) << Format << QSize(3, 4);
        }
    }
    void resizingKeepsTheTopLeftAndFillsWithTheBrush() {
        QFETCH(TPixelFormat, Format);
        QFETCH(QSize, NewSize);
        const QImage Picture = Pattern(4, 3);
        // The picture goes in first and is then converted. Its 12 pixels need at most 12 colours,
        // so the 8-bit form can hold them exactly and still has room for the fill colour.
        TBitmap Bitmap;
        Bitmap.SetHandle(Picture);
        Bitmap.SetPixelFormat(Format);
        Bitmap.Canvas().Brush.Color = RGB(250, 1, 2);
        int Changes = 0;
        Bitmap.OnChange = [&](TObject*) { ++Changes; };
        Bitmap.SetSize(NewSize.width(), NewSize.height());
        // Width and height change in one step, so a handler sees one notice and no half-resized
        // state.
        QCOMPARE(Changes, 1);
        QCOMPARE(Bitmap.PixelFormat(), Format);
        QCOMPARE(QSize(Bitmap.Width(), Bitmap.Height()), NewSize);
        QCOMPARE(Bitmap.Handle().size(), NewSize);
        // The old pixels stay at the top left without scaling; the part beyond 4 columns or 3 rows
        // shows the brush.
        const QString Wrong = Mismatches(Raster(Bitmap), [&](int X, int Y) {
            return X < 4 && Y < 3 ? Picture.pixel(X, Y) : qRgb(250, 1, 2);
        });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
    }

    void zeroSizeEmptiesButKeepsTheFormat() {
        TBitmap Bitmap;
        Bitmap.SetPixelFormat(pf24bit);
        Bitmap.SetSize(4, 3);
        // Setting one dimension to 0 drops the pixels but keeps the other dimension and the pixel
        // format. Setting the width to 2 later is therefore enough to get a 2 by 3 raster in 24
        // bits.
        Bitmap.SetWidth(0);
        QVERIFY(Bitmap.Empty());
        QCOMPARE(Bitmap.Width(), 0);
        QCOMPARE(Bitmap.Height(), 3);
        QCOMPARE(Bitmap.PixelFormat(), pf24bit);
        Bitmap.Canvas().Brush.Color = clNavy;
        Bitmap.SetWidth(2);
        QCOMPARE(Bitmap.Handle().format(), QImage::Format_BGR888);
        QVERIFY(Mismatches(Raster(Bitmap), [](int, int) { return ToRgb(clNavy); }).isEmpty());
        // A negative width counts as 0.
        Bitmap.SetSize(-5, 2);
        QVERIFY(Bitmap.Empty());
        QCOMPARE(Bitmap.Width(), 0);
    }

    void pixelFormatChangesKeepEveryColour_data() {
        QTest::addColumn<QImage>("Picture");
        QTest::addColumn<TPixelFormat>("From");
        QTest::addColumn<TPixelFormat>("To");
        QTest::addColumn<QImage::Format>("ImageFormat");
        // Thirty pixels have at most thirty colours, so even the step through 8 bits can be free
        // of loss. One bit has room for two colours, hence the separate black and white board.
        const QImage Colours = Pattern(6, 5);
        QImage Checks(5, 4, QImage::Format_RGB32);
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 5; ++X)
                Checks.setPixel(X, Y, (X + Y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        QTest::newRow("32 to 24") << Colours << pf32bit << pf24bit << QImage::Format_BGR888;
        QTest::newRow("24 to 32") << Colours << pf24bit << pf32bit << QImage::Format_RGB32;
        QTest::newRow("32 to 8") << Colours << pf32bit << pf8bit << QImage::Format_Indexed8;
        QTest::newRow("8 to 24") << Colours << pf8bit << pf24bit << QImage::Format_BGR888;
        QTest::newRow("24 to device") << Colours << pf24bit << pfDevice << QImage::Format_RGB32;
        QTest::newRow("black and white to 1") << Checks << pf32bit << pf1bit << QImage::Format_Mono;
        QTest::newRow("1 to 24") << Checks << pf1bit << pf24bit << QImage::Format_BGR888;
    }
    void pixelFormatChangesKeepEveryColour() {
        QFETCH(QImage, Picture);
        QFETCH(TPixelFormat, From);
        QFETCH(TPixelFormat, To);
        QFETCH(QImage::Format, ImageFormat);
        TBitmap Bitmap;
        Bitmap.SetHandle(Picture);
        // The starting format is set before the handler is attached, so the count covers the
        // change under test alone.
        Bitmap.SetPixelFormat(From);
        int Changes = 0;
        Bitmap.OnChange = [&](TObject*) { ++Changes; };
        Bitmap.SetPixelFormat(To);
        QCOMPARE(Changes, 1);
        QCOMPARE(Bitmap.PixelFormat(), To);
        QCOMPARE(Bitmap.Handle().format(), ImageFormat);
        const QString Wrong =
            Mismatches(Raster(Bitmap), [&](int X, int Y) { return Picture.pixel(X, Y); });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
        // Asking for the format the bitmap already has is no change and raises no notice.
        Bitmap.SetPixelFormat(To);
        QCOMPARE(Changes, 1);
    }

    // QPainter does not paint on an indexed image, so the canvas has to get round that and still
    // leave the bitmap in its 8-bit format, with the fill colour exact and the other pixels as
    // they were.
    void drawingOnAnIndexedBitmapWorks() {
        TBitmap Bitmap;
        Bitmap.SetHandle(Pattern(6, 4));
        Bitmap.SetPixelFormat(pf8bit);
        Bitmap.Canvas().Brush.Color = clFuchsia;
        Bitmap.Canvas().FillRect({1, 1, 3, 2});
        QCOMPARE(Bitmap.PixelFormat(), pf8bit);
        const QImage Picture = Pattern(6, 4);
        const QString Wrong = Mismatches(Raster(Bitmap), [&](int X, int Y) {
            return Y == 1 && (X == 1 || X == 2) ? ToRgb(clFuchsia) : Picture.pixel(X, Y);
        });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
    }

    void transparentColour_data() {
        QTest::addColumn<TBitmapSetup>("Setup");
        QTest::addColumn<TColor>("Expected");
        const QImage Picture = Pattern(4, 3);
        // In a picture three rows high the bottom-left pixel is (0,2), which gives the key colour
        // when none was set.
        const TColor BottomLeft = ColorOf(Picture.pixel(0, 2));
        // Index 0 everywhere, yet the row using it expects white: for a monochrome bitmap the key
        // does not come from the corner pixel.
        QImage Black(4, 3, QImage::Format_Mono);
        Black.fill(0);
        QTest::newRow("colour set")
            << TBitmapSetup([](TBitmap& B) { B.SetTransparentColor(clRed); }) << (clRed | Flag);
        // A system colour is resolved before the mark is added, so the result is a real colour and
        // not the negative value that names a role.
        QTest::newRow("system colour resolved")
            << TBitmapSetup([](TBitmap& B) { B.SetTransparentColor(clBtnFace); })
            << (ColorToRGB(clBtnFace) | Flag);
        QTest::newRow("bottom-left pixel")
            << TBitmapSetup([=](TBitmap& B) { B.SetHandle(Picture); }) << (BottomLeft | Flag);
        QTest::newRow("bottom-left pixel of 24-bit") << TBitmapSetup([=](TBitmap& B) {
            B.SetHandle(Picture);
            B.SetPixelFormat(pf24bit);
        }) << (BottomLeft | Flag);
        QTest::newRow("set colour wins over the pixel") << TBitmapSetup([=](TBitmap& B) {
            B.SetHandle(Picture);
            B.SetTransparentColor(clLime);
        }) << (clLime | Flag);
        QTest::newRow("monochrome is white")
            << TBitmapSetup([=](TBitmap& B) { B.SetHandle(Black); }) << (clWhite | Flag);
        QTest::newRow("empty bitmap") << TBitmapSetup([](TBitmap&) {}) << (clWhite | Flag);
    }
    void transparentColour() {
        QFETCH(TBitmapSetup, Setup);
        QFETCH(TColor, Expected);
        TBitmap Bitmap;
        Setup(Bitmap);
        QCOMPARE(Bitmap.TransparentColor(), Expected);
    }

    void scanLineDetachesWithoutNotice() {
        // The three pictures share one pixel buffer, as QImage copies do until one is written to.
        // The write through ScanLine must therefore give the bitmap a buffer of its own first, or
        // it would show in Original as well.
        const QImage Original = Pattern(4, 3);
        QImage Shared = Original;
        TBitmap Bitmap;
        Bitmap.SetHandle(Shared);
        int Changes = 0;
        Bitmap.OnChange = [&](TObject*) { ++Changes; };
        // Byte 0 of a 32-bit row is the blue of its first pixel, the lowest byte of the QRgb
        // value. That is why the expected pixel is the old one with its low byte flipped.
        Bitmap.ScanLine(1)[0] ^= 0xFF;
        QCOMPARE(Shared, Original);
        QCOMPARE(Bitmap.Handle().pixel(0, 1), Original.pixel(0, 1) ^ 0xFF);
        QCOMPARE(Changes, 0);
        // Through a const reference the reading form of ScanLine is chosen; it points into the
        // very buffer that Handle() shows, so no copy is made.
        const TBitmap& Reader = Bitmap;
        QCOMPARE(Reader.ScanLine(2), Bitmap.Handle().constScanLine(2));
        // Rows run from 0 to the height less one. One past the end, a negative row and any row of
        // an empty bitmap raise an exception instead of giving a pointer.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, Bitmap.ScanLine(3));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, Reader.ScanLine(-1));
        TBitmap Empty;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, Empty.ScanLine(0));
    }

    // Pictures with blue first are taken as they are; those with red first are reordered to keep
    // the byte order ScanLine promises. An alpha channel survives, so a 32-bit bitmap may hold
    // either RGB32 or ARGB32.
    void setHandleTakesTheRaster_data() {
        QTest::addColumn<QImage>("Picture");
        QTest::addColumn<TPixelFormat>("Format");
        QTest::addColumn<QImage::Format>("ImageFormat");
        QTest::newRow("32-bit") << Pattern(5, 4) << pf32bit << QImage::Format_RGB32;
        QTest::newRow("32-bit with alpha kept")
            << Pattern(5, 4, QImage::Format_ARGB32) << pf32bit << QImage::Format_ARGB32;
        QTest::newRow("24-bit blue first")
            << Pattern(5, 4, QImage::Format_BGR888) << pf24bit << QImage::Format_BGR888;
        QTest::newRow("24-bit red first, reordered")
            << Pattern(5, 4, QImage::Format_RGB888) << pf24bit << QImage::Format_BGR888;
        QTest::newRow("32-bit red first, reordered")
            << Pattern(5, 4, QImage::Format_RGBA8888) << pf32bit << QImage::Format_ARGB32;
        QTest::newRow("8-bit indexed")
            << Pattern(5, 4, QImage::Format_Indexed8) << pf8bit << QImage::Format_Indexed8;
    }
    void setHandleTakesTheRaster() {
        QFETCH(QImage, Picture);
        QFETCH(TPixelFormat, Format);
        QFETCH(QImage::Format, ImageFormat);
        TBitmap Bitmap;
        int Changes = 0;
        Bitmap.OnChange = [&](TObject*) { ++Changes; };
        Bitmap.SetHandle(Picture);
        QCOMPARE(Changes, 1);
        QCOMPARE(Bitmap.PixelFormat(), Format);
        QCOMPARE(Bitmap.Handle().format(), ImageFormat);
        QCOMPARE(QSize(Bitmap.Width(), Bitmap.Height()), QSize(5, 4));
        const QString Wrong =
            Mismatches(Raster(Bitmap), [&](int X, int Y) { return Picture.pixel(X, Y); });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
        // A null picture empties the bitmap. This is a change too, so a second notice comes and
        // the width falls to 0.
        Bitmap.SetHandle(QImage());
        QCOMPARE(Changes, 2);
        QVERIFY(Bitmap.Empty());
        QCOMPARE(Bitmap.Width(), 0);
    }

    void assignAndCloneCopyIndependently() {
        TBitmap Source;
        Source.SetHandle(Pattern(4, 3));
        Source.SetTransparentColor(clLime);
        Source.SetTransparent(true);
        int SourceChanges = 0;
        Source.OnChange = [&](TObject*) { ++SourceChanges; };

        TBitmap Copy;
        // The target starts with another size, so the comparison below also shows that the old one
        // is replaced.
        Copy.SetSize(9, 9);
        int CopyChanges = 0;
        Copy.OnChange = [&](TObject*) { ++CopyChanges; };
        Copy.Assign(Source);
        // Raster, key colour and transparency arrive together in one notice. It goes to the
        // target's own handler, which the assignment leaves in place.
        QCOMPARE(CopyChanges, 1);
        QVERIFY(Copy.Transparent());
        QCOMPARE(Copy.TransparentColor(), clLime | Flag);
        QCOMPARE(Raster(Copy), Raster(Source));

        // Clone hands back a pointer to a more general type, so the cast finds out whether the
        // copy is still a bitmap. The handler is not cloned; otherwise a change of the clone would
        // reach the listener of the source.
        const auto Clone = Source.Clone();
        auto* ClonedBitmap = dynamic_cast<TBitmap*>(Clone.get());
        QVERIFY(ClonedBitmap);
        QVERIFY(!ClonedBitmap->OnChange);
        QVERIFY(ClonedBitmap->Transparent());
        QCOMPARE(ClonedBitmap->TransparentColor(), clLime | Flag);

        // Painting the source after the copies were made must not show in them, even if they
        // shared its pixels until then.
        const QImage Before = Raster(Source);
        Source.Canvas().Brush.Color = clBlack;
        Source.Canvas().FillRect({0, 0, 4, 3});
        QCOMPARE(Raster(Copy), Before);
        QCOMPARE(Raster(*ClonedBitmap), Before);
        QCOMPARE(CopyChanges, 1);
        // The one notice comes from the fill. Being assigned from, being cloned and a new brush
        // colour raise none on the source.
        QCOMPARE(SourceChanges, 1);
    }

    void transparentDrawingLeavesOutTheKey() {
        const QRgb Key = ToRgb(clFuchsia);
        QImage Picture = Pattern(5, 4);
        for (const QPoint At : {QPoint(0, 0), QPoint(2, 1), QPoint(4, 3)})
            Picture.setPixel(At, Key);
        TBitmap Bitmap;
        Bitmap.SetHandle(Picture);
        Bitmap.SetTransparentColor(clFuchsia);
        Bitmap.SetTransparent(true);
        // A ground colour put under the bitmap; a pixel left out shows up as this green.
        const QRgb Table = qRgb(0, 128, 0);
        auto Render = [&] {
            QImage Out(5, 4, QImage::Format_RGB32);
            Out.fill(Table);
            QPainter Painter(&Out);
            Bitmap.Draw(Painter, Out.rect());
            return Out;
        };
        // Works out the wanted picture from Now, the pixels the bitmap should hold, and the key as
        // the bitmap reports it, less its mark. Picture must therefore be changed along with the
        // bitmap before each call.
        auto Expect = [&](const QImage& Now) {
            const TColor KeyNow = Bitmap.TransparentColor() & 0xFFFFFF;
            return Mismatches(Render(), [&](int X, int Y) {
                return ColorOf(Now.pixel(X, Y)) == KeyNow ? Table : Now.pixel(X, Y);
            });
        };
        QString Wrong = Expect(Picture);
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));

        // The masked copy follows writes through ScanLine, which raise no notice.
        std::uint8_t* Row = Bitmap.ScanLine(1) + 1 * 4;
        // Row points at pixel (1,1), one pixel of 4 bytes into its row. Full blue, no green and
        // full red make fuchsia, the key, so this pixel must now be left out.
        Row[0] = 0xFF; // blue
        Row[1] = 0x00; // green
        Row[2] = 0xFF; // red
        Picture.setPixel(1, 1, Key);
        Wrong = Expect(Picture);
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));

        // The same check for a change made through the canvas, which turns pixel (3,0) into the
        // key colour.
        Bitmap.Canvas().Brush.Color = clFuchsia;
        Bitmap.Canvas().FillRect({3, 0, 4, 1});
        Picture.setPixel(3, 0, Key);
        Wrong = Expect(Picture);
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));

        // With a new key the fuchsia pixels must be drawn again and those of the new colour left
        // out, so a mask made for the old key may not be used any longer.
        Bitmap.SetTransparentColor(ColorOf(Picture.pixel(1, 0)));
        Wrong = Expect(Picture);
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));

        // With transparency off the key colour is painted like any other, although it is still
        // set.
        Bitmap.SetTransparent(false);
        Wrong = Mismatches(Render(), [&](int X, int Y) { return Picture.pixel(X, Y); });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
    }

    // The scaled rows use whole factors, where each source pixel becomes a block of equal size.
    // The last row reaches over the surface: of a 6 by 5 picture at (8,9), 4 columns and 3 rows
    // fall on the 12 by 12 bitmap.
    void stretchDrawCopiesByNearestNeighbour_data() {
        QTest::addColumn<QImage>("Picture");
        QTest::addColumn<QRect>("Target");
        QTest::addColumn<bool>("AtNaturalSize");
        QTest::newRow("one to one") << Pattern(6, 5) << QRect(2, 3, 6, 5) << false;
        QTest::newRow("one to one, 24-bit")
            << Pattern(6, 5, QImage::Format_BGR888) << QRect(1, 1, 6, 5) << false;
        QTest::newRow("natural size draw") << Pattern(6, 5) << QRect(3, 2, 6, 5) << true;
        QTest::newRow("doubled") << Pattern(4, 3) << QRect(1, 2, 8, 6) << false;
        QTest::newRow("tripled across, doubled down")
            << Pattern(3, 4) << QRect(0, 0, 9, 8) << false;
        QTest::newRow("clipped by the edge") << Pattern(6, 5) << QRect(8, 9, 6, 5) << false;
    }
    void stretchDrawCopiesByNearestNeighbour() {
        QFETCH(QImage, Picture);
        QFETCH(QRect, Target);
        QFETCH(bool, AtNaturalSize);
        TBitmap Source;
        Source.SetHandle(Picture);
        TBitmap Surface;
        // The teal ground shows whether anything was painted outside the target.
        Surface.Canvas().Brush.Color = clTeal;
        Surface.SetSize(12, 12);
        if (AtNaturalSize)
            Surface.Canvas().Draw(Target.x(), Target.y(), Source);
        else
            Surface.Canvas().StretchDraw(FromQRect(Target), Source);
        const QString Wrong = Mismatches(Raster(Surface), [&](int X, int Y) {
            if (!Target.contains(X, Y))
                return ToRgb(clTeal);
            // Maps a surface pixel back to its source with whole-number division. In the doubled
            // row, x = 6 gives (6 - 1) * 4 / 8 = 2 and y = 5 gives (5 - 2) * 3 / 6 = 1. Smoothed
            // scaling would blend neighbours and fail.
            return Picture.pixel((X - Target.x()) * Picture.width() / Target.width(),
                                 (Y - Target.y()) * Picture.height() / Target.height());
        });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
    }

    // An empty bitmap has no raster to paint on. Drawing calls must pass without an error and
    // without a notice, even when the bitmap is stretched onto itself, and drawing it elsewhere
    // must leave the target untouched.
    void emptyBitmapIsHarmless() {
        TBitmap Bitmap;
        int Changes = 0;
        Bitmap.OnChange = [&](TObject*) { ++Changes; };
        TCanvas& Canvas = Bitmap.Canvas();
        Canvas.FillRect({0, 0, 5, 5});
        Canvas.Rectangle(0, 0, 5, 5);
        Canvas.LineTo(4, 4);
        Canvas.StretchDraw({0, 0, 4, 4}, Bitmap);
        QCOMPARE(Changes, 0);
        QImage Out(3, 3, QImage::Format_RGB32);
        Out.fill(Paper);
        QPainter Painter(&Out);
        Bitmap.SetTransparent(true);
        Bitmap.Draw(Painter, Out.rect());
        // Painting is ended before the pixels of Out are read.
        Painter.end();
        QVERIFY(Mismatches(Out, [](int, int) { return Paper; }).isEmpty());
    }
};

} // namespace

namespace VclTest {

// The test class is hidden in this source file, so this function is how a shared test program runs
// it. The result is that of qExec: 0 when every test passed, another value otherwise.
int RunBitmapTests(int argc, char** argv) {
    BitmapTest Test;
    return QTest::qExec(&Test, argc, argv);
}

} // namespace VclTest

#include "BitmapTest.moc"
