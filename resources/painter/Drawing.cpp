// SPDX-License-Identifier: MIT
#include "Drawing.h"

#include <QPen>

#include <cstring>

namespace DeckPainter {

QImage NewLayer(int Width, int Height) {
    QImage Layer(Width, Height, QImage::Format_ARGB32_Premultiplied);
    Layer.fill(Qt::transparent);
    return Layer;
}

void LayTwice(QImage& Target, const QImage& Layer) {
    QPainter Painter(&Target);
    Painter.drawImage(0, 0, Layer);
    Painter.drawImage(0, 0, Layer.mirrored(true, true));
}

void Shape(QPainter& Painter, const QPainterPath& Path, QRgb Fill, QRgb Line) {
    Painter.setPen(QPen(QColor(Line), 1));
    Painter.setBrush(QColor(Fill));
    Painter.drawPath(Path);
}

void Shape(QPainter& Painter, const QPolygon& Polygon, QRgb Fill, QRgb Line) {
    Painter.setPen(QPen(QColor(Line), 1));
    Painter.setBrush(QColor(Fill));
    Painter.drawPolygon(Polygon);
}

void Stroke(QPainter& Painter, std::initializer_list<QPoint> Points, QRgb Line, int Width) {
    Painter.setPen(QPen(QColor(Line), Width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawPolyline(Points.begin(), static_cast<int>(Points.size()));
}

void Dot(QPainter& Painter, int X, int Y, QRgb Colour) {
    Painter.fillRect(X, Y, 1, 1, QColor(Colour));
}

void DrawPixelArt(QImage& Target, QPoint TopLeft, std::span<const char* const> Rows,
                  std::initializer_list<KeyEntry> Key) {
    int Y = TopLeft.y();
    for (const char* Row : Rows) {
        const int Length = static_cast<int>(std::strlen(Row));
        for (int Column = 0; Column < Length; ++Column) {
            const int X = TopLeft.x() + Column;
            if (!Target.rect().contains(X, Y)) {
                continue;
            }
            for (const KeyEntry& Entry : Key) {
                if (Entry.Symbol == Row[Column]) {
                    Target.setPixel(X, Y, Entry.Colour | 0xff000000u);
                }
            }
        }
        ++Y;
    }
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
