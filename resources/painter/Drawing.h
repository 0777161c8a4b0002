// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRgb>

#include <initializer_list>
#include <span>

namespace DeckPainter {

// The ink of the deck. The table finds the card under the mouse by colour class, so every ink
// sits well inside one class: near-black ink is black-ish, the hearts red is red, the court
// yellow and blue are yellow and blue, skin and ermine stay white-ish. Only the card outline and
// a little foliage fall in the 'other' class.
namespace Ink {
inline constexpr QRgb White = qRgb(255, 255, 255);
inline constexpr QRgb Black = qRgb(25, 23, 28);
inline constexpr QRgb Red = qRgb(227, 0, 27);
inline constexpr QRgb Yellow = qRgb(252, 200, 0);
inline constexpr QRgb Blue = qRgb(24, 62, 170);
inline constexpr QRgb Skin = qRgb(255, 228, 210);
inline constexpr QRgb Ermine = qRgb(246, 246, 246);
inline constexpr QRgb Green = qRgb(0, 140, 70);
inline constexpr QRgb Outline = qRgb(150, 150, 150);
} // namespace Ink

// A transparent sheet to draw on; without antialiasing every pixel on it ends up either fully
// covered or untouched, which keeps the mask and the colour key crisp. Width and Height are in
// picture pixels; Scale device pixels make one, and a painter on the sheet draws in picture
// pixels on that finer grid.
QImage NewLayer(int Width, int Height, int Scale = 1);

// How many device pixels a picture pixel of this sheet spans each way.
int ScaleOf(const QImage& Sheet);

// Lays Layer and its half-turned copy onto Target: the lower half of a double-ended card is the
// upper half turned 180 degrees, pixel for pixel.
void LayTwice(QImage& Target, const QImage& Layer);

// At 1x a pen of odd width lays its line on the pixels to the right of and below the line's
// mathematical place. While the guard lives, a painter on a finer sheet is moved half a picture
// pixel right and down, so that the same line covers the same picture pixels there.
class PenOnPicturePixels {
public:
    explicit PenOnPicturePixels(QPainter& Painter, int PenWidth = 1);
    ~PenOnPicturePixels();
    PenOnPicturePixels(const PenOnPicturePixels&) = delete;
    PenOnPicturePixels& operator=(const PenOnPicturePixels&) = delete;

private:
    QPainter& Painter;
    bool Moved;
};

// Flat playing-card style: a filled shape with a one-pixel ink outline.
void Shape(QPainter& Painter, const QPainterPath& Path, QRgb Fill, QRgb Line = Ink::Black);
void Shape(QPainter& Painter, const QPolygon& Polygon, QRgb Fill, QRgb Line = Ink::Black);
void Stroke(QPainter& Painter, std::initializer_list<QPoint> Points, QRgb Line = Ink::Black,
            int Width = 1);
void Dot(QPainter& Painter, int X, int Y, QRgb Colour);

// A small picture spelt out row by row, one character a pixel; Key says which character is which
// colour, and characters not in Key are left untouched. On a finer sheet the picture is scaled up
// by a scaler that only repeats its own colours.
struct KeyEntry {
    char Symbol;
    QRgb Colour;
};
void DrawPixelArt(QImage& Target, QPoint TopLeft, std::span<const char* const> Rows,
                  std::initializer_list<KeyEntry> Key);
void DrawPixelArt(QImage& Target, QPoint TopLeft, std::initializer_list<const char*> Rows,
                  std::initializer_list<KeyEntry> Key);

QPolygon Polygon(std::initializer_list<QPoint> Points);

} // namespace DeckPainter
