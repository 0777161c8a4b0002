// SPDX-License-Identifier: MIT
#include "Butterfly.h"

#include "Drawing.h"

#include <QColor>
#include <QPen>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <utility>

namespace DeckPainter {

namespace {

// The sixteen-colour palette the icon keeps to; teal is left out because it is the table's own
// colour.
namespace IconInk {
// Draws a butterfly icon, either as an image of a chosen size or as SVG text, from one set of
// shapes on a 32-pixel grid. Only the right wings are stored; the image mirrors its painted
// pixels, while the SVG mirrors coordinates. Both put a grey, shifted copy of the wings at the
// back, then the wings, then the body and antennae. A change to the shape tables reaches both
// forms, but the painting order is written out in each.
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb Navy = qRgb(0, 0, 128);
constexpr QRgb Blue = qRgb(0, 0, 255);
constexpr QRgb Aqua = qRgb(0, 255, 255);
constexpr QRgb Grey = qRgb(128, 128, 128);
constexpr QRgb White = qRgb(255, 255, 255);
} // namespace IconInk

constexpr int Grid = 32;
// Counted in grid units, so DrawIcon scales it while the SVG uses it as it is.
constexpr int ShadowOffset = 2;

// The right wings in the 32-pixel grid; the left ones are their mirror image.
QPolygon UpperWing() {
    return Polygon({{16, 14}, {20, 6}, {26, 2}, {30, 3}, {31, 8}, {28, 13}, {22, 16}, {16, 17}});
}

QPolygon LowerWing() {
    return Polygon({{16, 17}, {23, 17}, {27, 21}, {26, 26}, {22, 28}, {18, 24}, {16, 20}});
}

using Line = std::pair<QPoint, QPoint>;
// Like the wings, the veins are stored for the right side alone. The antennae are stored for both
// sides and must be kept symmetric by hand: columns 15 and 12 pair with 31 - 15 = 16 and 31 - 12 =
// 19.
constexpr std::array Veins = {Line{{17, 15}, {27, 5}}, Line{{17, 18}, {24, 24}}};
constexpr std::array Antennae = {Line{{15, 9}, {12, 4}}, Line{{16, 9}, {19, 4}}};

struct Spot {
    QPoint Place;
    QRgb Colour;
};
constexpr std::array Spots = {Spot{{25, 8}, IconInk::Aqua}, Spot{{26, 9}, IconInk::Aqua},
                              Spot{{22, 22}, IconInk::White}};

// Columns 15 and 16 lie on either side of the mirror axis, so the body covers the seam where the
// two halves meet.
constexpr QRect Body(15, 9, 2, 16);

// Outlines and lines run through the middles of the grid's pixels: pixel for pixel at 32, half
// a grid step in when the picture is scaled and smoothed. Below the grid a line keeps one whole
// pixel, or it would come out as a faint blend.
struct Pens {
    // Both values are in grid units, since the painter is already scaled when they are used.
    qreal Half;
    qreal Width;

    void Outline(QPainter& Painter, const QPolygon& Polygon, QRgb Fill, QRgb Edge) const {
        Painter.setPen(QPen(QColor(Edge), Width));
        Painter.setBrush(QColor(Fill));
        Painter.drawPolygon(Polygon);
    }

    void Stroke(QPainter& Painter, QPoint From, QPoint To, QRgb Ink) const {
        Painter.setPen(QPen(QColor(Ink), Width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        Painter.drawLine(From, To);
    }
};

void PaintRightWings(QPainter& Painter, const Pens& With) {
    using namespace IconInk;
    Painter.save();
    Painter.translate(With.Half, With.Half);
    With.Outline(Painter, UpperWing(), Blue, Navy);
    With.Outline(Painter, LowerWing(), Blue, Navy);
    for (const auto& [From, To] : Veins) {
        With.Stroke(Painter, From, To, Navy);
    }
    // The half-step shift is for lines. Spots name whole grid cells, so they are painted after it
    // has been undone.
    Painter.restore();
    for (const Spot& Each : Spots) {
        Dot(Painter, Each.Place.x(), Each.Place.y(), Each.Colour);
    }
}

QString SvgPoint(QPoint Point, bool Mirrored) {
    // The half moves the point to the middle of its pixel before mirroring: 16 becomes 16.5 and
    // mirrors to 15.5, the middle of column 15.
    const qreal X = Point.x() + 0.5;
    return QStringLiteral("%1,%2").arg(Mirrored ? Grid - X : X).arg(Point.y() + 0.5);
}

QString SvgColour(QRgb Colour) {
    return QColor(Colour).name();
}

// One side's wings; Ink, when given, paints them all in one colour, as their shadow.
QString SvgWings(bool Mirrored, const QRgb* Ink) {
    using namespace IconInk;
    QString Text;
    // A null Ink leaves each shape its own colour.
    const auto Colour = [Ink](QRgb Own) { return SvgColour(Ink ? *Ink : Own); };
    for (const QPolygon& Wing : {UpperWing(), LowerWing()}) {
        QString Points;
        for (const QPoint& Corner : Wing) {
            Points += SvgPoint(Corner, Mirrored) + QLatin1Char(' ');
        }
        Text += QStringLiteral("  <polygon points=\"%1\" fill=\"%2\" stroke=\"%3\"/>\n")
                    .arg(Points.trimmed(), Colour(Blue), Colour(Navy));
    }
    for (const auto& [From, To] : Veins) {
        Text += QStringLiteral("  <polyline points=\"%1 %2\" fill=\"none\" stroke=\"%3\"/>\n")
                    .arg(SvgPoint(From, Mirrored), SvgPoint(To, Mirrored), Colour(Navy));
    }
    for (const Spot& Each : Spots) {
        // A rectangle is placed by its left edge, so the mirror image of column 25 is 32 - 1 - 25
        // = 6; using Grid - X here would be one column off.
        const int X = Mirrored ? Grid - 1 - Each.Place.x() : Each.Place.x();
        Text += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"1\" height=\"1\" fill=\"%3\"/>\n")
                    .arg(X)
                    .arg(Each.Place.y())
                    .arg(Colour(Each.Colour));
    }
    return Text;
}

} // namespace

QImage DrawIcon(int Size) {
    using namespace IconInk;
    // Smooth edges only where there are pixels to spare; smaller icons keep whole-pixel lines.
    const bool Smooth = Size > Grid;
    const qreal Scale = qreal(Size) / Grid;
    // At size 16 the scale is 0.5 and the width 1 / 0.5 = 2 grid units, which is one pixel on
    // screen. At 64 the width stays 1 unit, or two pixels.
    const Pens With{Smooth ? 0.5 : 0.0, std::max(1.0, 1.0 / Scale)};
    QImage Layer = NewLayer(Size, Size);
    {
        QPainter Painter(&Layer);
        QImage Wings = NewLayer(Size, Size);
        {
            QPainter WingPainter(&Wings);
            WingPainter.setRenderHint(QPainter::Antialiasing, Smooth);
            WingPainter.scale(Scale, Scale);
            PaintRightWings(WingPainter, With);
            // The mirrored copy is already in image pixels, so the scale must be dropped or it
            // would be applied twice.
            WingPainter.resetTransform();
            // mirrored returns a new image, so the painter does not read from the surface it is
            // writing to. The copy is transparent where the right wings lie and leaves them as
            // they are.
            WingPainter.drawImage(0, 0, Wings.mirrored(true, false));
        }
        // The copy supplies a layer of the same size and format; fill detaches it, so Wings keeps
        // its pixels.
        QImage Shadow = Wings;
        Shadow.fill(Qt::transparent);
        {
            QPainter ShadowPainter(&Shadow);
            // Rounded to whole pixels so that the shadow keeps the shape of the wings: 2 at size
            // 32, 3 at 48, 1 at 16.
            const int Offset = qRound(ShadowOffset * Scale);
            ShadowPainter.drawImage(Offset, Offset, Wings);
            // SourceIn paints the grey only as strongly as the layer is already covered, so the
            // wings turn grey, smooth edges stay smooth and the empty parts stay empty.
            ShadowPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ShadowPainter.fillRect(Shadow.rect(), QColor(Grey));
        }
        Painter.drawImage(0, 0, Shadow);
        Painter.drawImage(0, 0, Wings);
        Painter.setRenderHint(QPainter::Antialiasing, Smooth);
        Painter.scale(Scale, Scale);
        // The body fills whole grid cells, so it has to come before the half-step shift that the
        // antennae need.
        Painter.fillRect(Body, QColor(Black));
        Painter.translate(With.Half, With.Half);
        for (const auto& [From, To] : Antennae) {
            With.Stroke(Painter, From, To, Black);
        }
    }
    // Format_ARGB32 is not premultiplied, so a fully transparent pixel can still hold a colour.
    // The loop makes those pixels transparent white, which is what a reader that ignores alpha
    // will see.
    QImage Icon = Layer.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Icon.height(); ++Y) {
        for (int X = 0; X < Icon.width(); ++X) {
            if (qAlpha(Icon.pixel(X, Y)) == 0) {
                Icon.setPixel(X, Y, qRgba(255, 255, 255, 0));
            }
        }
    }
    return Icon;
}

QByteArray DrawIconSvg() {
    using namespace IconInk;
    // The 32s in this header repeat Grid and have to change with it. Stroke width and line cap are
    // set once here and inherited by the shapes below.
    QString Text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
                       "viewBox=\"0 0 32 32\" stroke-width=\"1\" stroke-linecap=\"square\">\n");
    const QRgb ShadowInk = Grey;
    // One arg call fills both %1 marks, so the shift is the same across and down.
    Text += QStringLiteral(" <g transform=\"translate(%1 %1)\">\n").arg(ShadowOffset);
    // Later SVG elements cover earlier ones, so both shadows are written before either coloured
    // wing.
    Text += SvgWings(false, &ShadowInk) + SvgWings(true, &ShadowInk);
    Text += QStringLiteral(" </g>\n");
    Text += SvgWings(false, nullptr) + SvgWings(true, nullptr);
    Text += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                .arg(Body.x())
                .arg(Body.y())
                .arg(Body.width())
                .arg(Body.height())
                .arg(SvgColour(Black));
    for (const auto& [From, To] : Antennae) {
        Text += QStringLiteral("  <polyline points=\"%1 %2\" fill=\"none\" stroke=\"%3\"/>\n")
                    .arg(SvgPoint(From, false), SvgPoint(To, false), SvgColour(Black));
    }
    Text += QStringLiteral("</svg>\n");
    return Text.toUtf8();
}

} // namespace DeckPainter
