// SPDX-License-Identifier: MIT
#include "Drawing.h"

#include "PixelScaler.h"

#include <QPen>

#include <algorithm>
#include <cstring>

namespace DeckPainter {

// Width * Scale by Height * Scale device pixels are allocated, so a 71 by 96 sheet at Scale 2
// holds 142 by 192. Painters obey the ratio set here, but width(), height() and setPixel() still
// count device pixels. The fill is needed because a new QImage starts with undefined contents.
QImage NewLayer(int Width, int Height, int Scale) {
    QImage Layer(Width * Scale, Height * Scale, QImage::Format_ARGB32_Premultiplied);
    Layer.setDevicePixelRatio(Scale);
    Layer.fill(Qt::transparent);
    return Layer;
}

int ScaleOf(const QImage& Sheet) {
    return qRound(Sheet.devicePixelRatio());
}

// Flipping both axes is the half turn, taken about Layer's own centre, so Layer has to match
// Target in size for the halves to line up. The turned copy goes on second and covers the upright
// one wherever both have paint.
void LayTwice(QImage& Target, const QImage& Layer) {
    QPainter Painter(&Target);
    Painter.drawImage(0, 0, Layer);
    Painter.drawImage(0, 0, Layer.mirrored(true, true));
}

// A pen of even width straddles its line evenly and needs no shift. The painter's state is saved
// only when it is moved, which the destructor relies on.
PenOnPicturePixels::PenOnPicturePixels(QPainter& Painter_, int PenWidth)
    : Painter(Painter_), Moved(Painter_.device()->devicePixelRatio() > 1 && PenWidth % 2 == 1) {
    if (Moved) {
        Painter.save();
        Painter.translate(0.5, 0.5);
    }
}

// On a finer sheet this also brings back the pen and brush from before the guard, so set those
// first, as Shape and Stroke do.
PenOnPicturePixels::~PenOnPicturePixels() {
    if (Moved) {
        Painter.restore();
    }
}

// The fill and its outline are laid one after the other, as a painter does for a shape with both,
// so that only the outline moves on a finer sheet.
void Shape(QPainter& Painter, const QPainterPath& Path, QRgb Fill, QRgb Line) {
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(QColor(Fill));
    Painter.drawPath(Path);
    Painter.setPen(QPen(QColor(Line), 1));
    Painter.setBrush(Qt::NoBrush);
    const PenOnPicturePixels OnPixels(Painter);
    Painter.drawPath(Path);
}

void Shape(QPainter& Painter, const QPolygon& Polygon, QRgb Fill, QRgb Line) {
    QPainterPath Path;
    Path.addPolygon(Polygon);
    Path.closeSubpath();
    Shape(Painter, Path, Fill, Line);
}

void Stroke(QPainter& Painter, std::initializer_list<QPoint> Points, QRgb Line, int Width) {
    // Square caps carry the line half a pen width past both end points, so the end pixels are
    // covered too.
    Painter.setPen(QPen(QColor(Line), Width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    Painter.setBrush(Qt::NoBrush);
    const PenOnPicturePixels OnPixels(Painter, Width);
    Painter.drawPolyline(Points.begin(), static_cast<int>(Points.size()));
}

void Dot(QPainter& Painter, int X, int Y, QRgb Colour) {
    Painter.fillRect(X, Y, 1, 1, QColor(Colour));
}

void DrawPixelArt(QImage& Target, QPoint TopLeft, std::span<const char* const> Rows,
                  std::initializer_list<KeyEntry> Key) {
    int Width = 0;
    for (const char* Row : Rows) {
        // The longest row sets the width; shorter rows leave their right end transparent.
        Width = std::max(Width, static_cast<int>(std::strlen(Row)));
    }
    QImage Sprite(Width, static_cast<int>(Rows.size()), QImage::Format_ARGB32);
    Sprite.fill(Qt::transparent);
    int Y = 0;
    for (const char* Row : Rows) {
        const int Length = static_cast<int>(std::strlen(Row));
        for (int Column = 0; Column < Length; ++Column) {
            // The search runs on after a match, so if a symbol is listed twice the last entry
            // wins.
            for (const KeyEntry& Entry : Key) {
                if (Entry.Symbol == Row[Column]) {
                    Sprite.setPixel(Column, Y, Entry.Colour | 0xff000000u);
                }
            }
        }
        ++Y;
    }
    QPainter Painter(&Target);
    Painter.drawImage(TopLeft, ScalePixelArt(Sprite, ScaleOf(Target)));
}

void DrawPixelArt(QImage& Target, QPoint TopLeft, std::initializer_list<const char*> Rows,
                  std::initializer_list<KeyEntry> Key) {
    DrawPixelArt(Target, TopLeft, std::span<const char* const>(Rows.begin(), Rows.size()), Key);
}

QPolygon Polygon(std::initializer_list<QPoint> Points) {
    QPolygon Result;
    for (const QPoint& Point : Points) {
        Result << Point;
    }
    return Result;
}

} // namespace DeckPainter
