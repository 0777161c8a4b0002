// SPDX-License-Identifier: MIT
#include "SmallPictures.h"

#include "CardKey.h"
#include "Drawing.h"

#include <algorithm>

namespace DeckPainter {

namespace {

namespace TemplateInk {
constexpr QRgb White = qRgb(255, 255, 255);
// Full-strength colours, apart from the softer Ink set: black is (0, 0, 0) here, while Ink::Black
// is (25, 23, 28). Shape and Stroke fall back to Ink::Black when no line colour is given, so the
// template passes its own each time.
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Yellow = qRgb(255, 255, 0);
constexpr QRgb LightGrey = qRgb(166, 166, 166);
constexpr QRgb DarkGrey = qRgb(121, 121, 121);
constexpr QRgb Magenta = qRgb(255, 0, 255);
} // namespace TemplateInk

namespace HelpInk {
constexpr QRgb Background = qRgb(213, 204, 187);
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb Purple = qRgb(128, 0, 128);
constexpr QRgb Grey = qRgb(128, 128, 128);
constexpr QRgb Silver = qRgb(192, 192, 192);
constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb Yellow = qRgb(255, 255, 0);
constexpr QRgb Olive = qRgb(128, 128, 0);
} // namespace HelpInk

constexpr int TemplateWidth = 71;
constexpr int TemplateHeight = 96;
// The frame is inset equally on opposite sides, so its other edges are column 71 - 1 - 12 = 58 and
// row 96 - 1 - 10 = 85.
constexpr int TemplateFrameLeft = 12;
constexpr int TemplateFrameTop = 10;

// The corner index and its pip go straight onto Layer, outside the frame. The figure is built on a
// sheet of its own, trimmed to the inside of the frame and then laid on Layer; trimming Layer
// itself would wipe out the corner.
void DrawTemplateUpperHalf(QImage& Layer) {
    using namespace TemplateInk;
    DrawPixelArt(Layer, {3, 3},
                 {
                     ".###.",
                     "#...#",
                     "#...#",
                     "#...#",
                     "#.#.#",
                     "#..#.",
                     ".##.#",
                 },
                 {{'#', Red}});
    DrawPixelArt(Layer, {3, 12},
                 {
                     "..#..",
                     ".###.",
                     "#####",
                     ".###.",
                     "..#..",
                 },
                 {{'#', Red}});

    const int Scale = ScaleOf(Layer);
    QImage Figure = NewLayer(TemplateWidth, TemplateHeight, Scale);
    {
        QPainter Painter(&Figure);
        // The parts are painted from back to front, each covering what lies behind it. Robe and
        // sleeves run down to row 52, past the divide at 48, so that their lower outlines are
        // trimmed away and the two halves of the card join without a line.
        Shape(Painter,
              Polygon(
                  {{10, 52}, {10, 40}, {20, 35}, {30, 33}, {40, 33}, {50, 35}, {60, 40}, {60, 52}}),
              Red, Black);
        // Grey sleeves banded in the darker grey.
        Shape(Painter, Polygon({{10, 42}, {19, 37}, {24, 40}, {24, 52}, {10, 52}}), LightGrey,
              Black);
        Shape(Painter, Polygon({{60, 42}, {51, 37}, {46, 40}, {46, 52}, {60, 52}}), LightGrey,
              Black);
        // The bands on the right are those on the left mirrored about column 35: 14 becomes 56 and
        // 23 becomes 47.
        for (const int Y : {43, 47}) {
            Stroke(Painter, {{14, Y}, {23, Y - 2}}, DarkGrey);
            Stroke(Painter, {{47, Y - 2}, {56, Y}}, DarkGrey);
        }
        Shape(Painter, Polygon({{31, 38}, {39, 38}, {38, 52}, {32, 52}}), Yellow, Black);
        // Each pass sets four dots around (35, Y + 1). The last dot of the second pass falls on
        // row 48 and is trimmed off with the rest below the divide.
        for (const int Y : {42, 46}) {
            Dot(Painter, 35, Y, Red);
            Dot(Painter, 34, Y + 1, Red);
            Dot(Painter, 36, Y + 1, Red);
            Dot(Painter, 35, Y + 2, Red);
        }
        QPainterPath Hair;
        Hair.moveTo(29, 18);
        Hair.cubicTo(25, 20, 25, 26, 26, 30);
        Hair.lineTo(24, 38);
        Hair.lineTo(30, 38);
        Hair.lineTo(31, 30);
        Hair.lineTo(39, 30);
        Hair.lineTo(40, 38);
        Hair.lineTo(46, 38);
        Hair.lineTo(44, 30);
        Hair.cubicTo(45, 26, 45, 20, 41, 18);
        Hair.closeSubpath();
        Shape(Painter, Hair, Yellow, Black);
        Shape(Painter, Polygon({{33, 29}, {37, 29}, {37, 34}, {33, 34}}), White, Black);
        Shape(Painter, Polygon({{28, 33}, {42, 33}, {39, 38}, {31, 38}}), White, Black);
        // Drawn after the hair and the neck, so that it covers the top of the neck and the inner
        // edge of the hair.
        QPainterPath Face;
        Face.addEllipse(30, 17, 10, 13);
        Shape(Painter, Face, White, Black);
        Dot(Painter, 33, 22, Black);
        Dot(Painter, 37, 22, Black);
        Stroke(Painter, {{35, 22}, {35, 25}, {36, 25}}, Black);
        Stroke(Painter, {{34, 27}, {36, 27}}, Red);
        // The crown's base reaches row 18, one row below the top of the face, so it has to come
        // after the face to sit on it.
        Shape(Painter,
              Polygon({{30, 18}, {30, 13}, {32, 15}, {35, 11}, {38, 15}, {40, 13}, {40, 18}}),
              Yellow, Black);
        Dot(Painter, 32, 16, Magenta);
        Dot(Painter, 35, 15, Magenta);
        Dot(Painter, 38, 16, Magenta);
        // A tulip held in the left hand.
        Stroke(Painter, {{21, 27}, {22, 42}}, DarkGrey);
        Shape(Painter,
              Polygon(
                  {{18, 22}, {20, 24}, {21, 21}, {22, 24}, {24, 22}, {24, 26}, {21, 28}, {18, 26}}),
              Red, Black);
        // The hand comes last so that it lies over the lower end of the stem and seems to grip it.
        QPainterPath Hand;
        Hand.addEllipse(19, 40, 5, 4);
        Shape(Painter, Hand, White, Black);
    }
    // The loop runs over device pixels and divides back to picture pixels, so a trimmed edge falls
    // in the same place at any Scale. Columns 13 to 57 and rows 11 to 47 remain; at Scale 2,
    // device column 25 still belongs to picture column 12 and is cleared.
    for (int Y = 0; Y < Figure.height(); ++Y) {
        for (int X = 0; X < Figure.width(); ++X) {
            const int PictureX = X / Scale;
            const int PictureY = Y / Scale;
            if (PictureX <= TemplateFrameLeft ||
                PictureX >= TemplateWidth - 1 - TemplateFrameLeft || PictureY <= TemplateFrameTop ||
                PictureY >= TemplateHeight / 2) {
                Figure.setPixel(X, Y, 0);
            }
        }
    }
    // Added after the trimming, so nothing cuts this pip: it has to fit inside the frame by
    // itself, and does with columns 15 to 19 and rows 13 to 17.
    DrawPixelArt(Figure, {15, 13},
                 {
                     "..#..",
                     ".###.",
                     "#####",
                     ".###.",
                     "..#..",
                 },
                 {{'#', Red}});
    QPainter Painter(&Layer);
    Painter.drawImage(0, 0, Figure);
}

QImage DrawTemplateAt(int Scale) {
    using namespace TemplateInk;
    QImage Card(TemplateWidth * Scale, TemplateHeight * Scale, QImage::Format_ARGB32_Premultiplied);
    Card.setDevicePixelRatio(Scale);
    // The opaque base must come first. It shows wherever the layers are transparent, and it lets
    // the alpha channel be dropped at the end without loss.
    Card.fill(White);
    QImage Upper = NewLayer(TemplateWidth, TemplateHeight, Scale);
    DrawTemplateUpperHalf(Upper);
    // The half turn sends row y to 95 - y, so the figure's last row, 47, lands on 48 and the
    // halves meet without gap or overlap.
    LayTwice(Card, Upper);
    {
        QPainter Painter(&Card);
        Painter.setPen(QColor(Black));
        Painter.setBrush(Qt::NoBrush);
        // Declared after Painter and therefore destroyed before it, while the painter can still be
        // restored.
        const PenOnPicturePixels OnPixels(Painter);
        // A one-pixel pen covers one pixel more than the size given: width 46 from column 12 ends
        // on column 58, and height 75 from row 10 ends on row 85.
        Painter.drawRect(TemplateFrameLeft, TemplateFrameTop,
                         TemplateWidth - 1 - 2 * TemplateFrameLeft,
                         TemplateHeight - 1 - 2 * TemplateFrameTop);
        // The edge lines stop two pixels short of the corners, and the single points drawn below
        // link them diagonally. Around the top left corner (0, 0), (1, 0) and (0, 1) stay white,
        // which rounds the card.
        Painter.drawLine(0, 2, 0, TemplateHeight - 3);
        Painter.drawLine(TemplateWidth - 1, 2, TemplateWidth - 1, TemplateHeight - 3);
        Painter.drawLine(2, 0, TemplateWidth - 3, 0);
        Painter.drawLine(2, TemplateHeight - 1, TemplateWidth - 3, TemplateHeight - 1);
        for (const QPoint Corner :
             {QPoint(1, 1), QPoint(TemplateWidth - 2, 1), QPoint(1, TemplateHeight - 2),
              QPoint(TemplateWidth - 2, TemplateHeight - 2)}) {
            Painter.drawPoint(Corner);
        }
    }
    return Card.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage DrawTemplate(int Scale) {
    return DrawInTheKeyOf1x(DrawTemplateAt, Scale);
}

QImage DrawHelpGlyph(int Scale) {
    QImage Glyph(18 * Scale, 18 * Scale, QImage::Format_RGB32);
    Glyph.setDevicePixelRatio(Scale);
    // The dots in the picture have no key entry and stay transparent, so this fill shows through
    // around the book.
    Glyph.fill(HelpInk::Background);
    // A closed book leaning to the right, its pages showing as white, silver and grey stripes
    // down the lower left and the back cover closing them off in black.
    DrawPixelArt(Glyph, {0, 0},
                 {
                     "..................",
                     "........KKKKKKKKK.",
                     "......KWKPPPPPPPK.",
                     ".....KSWKPYYYPPPK.",
                     "...KGSWKPYPPYOPK..",
                     "...KGSWKPPPYOPPK..",
                     "...KGSWKPPYOPPPK..",
                     "..KGSWKPPPYOPPK...",
                     "..KGSWKPPPPPPPK...",
                     "..KGSWKPPPYOPPK...",
                     ".KGSWKPPPPPPPK....",
                     ".KGSWKKKKKKKKK....",
                     ".KGSWWWWWWWWWK....",
                     ".KGSSSSSSSSSK.....",
                     ".KGGGGGGGGGK......",
                     ".KKKKKKKKKK.......",
                     "..................",
                     "..................",
                 },
                 {{'K', HelpInk::Black},
                  {'P', HelpInk::Purple},
                  {'G', HelpInk::Grey},
                  {'S', HelpInk::Silver},
                  {'W', HelpInk::White},
                  {'Y', HelpInk::Yellow},
                  {'O', HelpInk::Olive}});
    return Glyph;
}

} // namespace DeckPainter
