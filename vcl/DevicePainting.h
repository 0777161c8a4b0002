// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <functional>

// Painting that never blends a colour on its way to the surface: crisp painters, exact
// conversions, and pictures copied one of their pixels to one pixel of the surface at any
// density. The canvas and the rotating image both paint through these.
namespace Vcl {

// Dithering would invent colours; palettes are built exactly whenever the colours fit.
inline constexpr Qt::ImageConversionFlags ExactConversion = Qt::ThresholdDither | Qt::AvoidDither;

// No antialiasing and no smoothing of scaled pictures.
void PrepareCrisp(QPainter& Painter);

// Draws Image scaled into Rect by nearest neighbour, whatever the painter's hints.
void DrawImageCrisp(QPainter& Painter, const QRect& Rect, const QImage& Image);

// Paints on Image crisply. The raster engine cannot paint on 8-bit indexed images: those are
// painted through a 32-bit copy, and the palette is rebuilt exactly afterwards.
void PaintOnImage(QImage& Image, const std::function<void(QPainter&)>& Do);

// How many pixels of the surface one unit of the painter spans, the same both ways; 0 when the
// painter turns, shears or scales unevenly there, or is not active.
qreal DeviceScale(const QPainter& Painter);

// The pixel of the surface where the painter's point lies: the first whose middle is at or past
// it, as the toolkit fills shapes.
QPoint DevicePixel(const QPainter& Painter, QPointF Point);

// The pixels of the surface whose middles lie inside Rect of the painter.
QRect DevicePixelsInside(const QPainter& Painter, const QRectF& Rect);

// Copies Image one of its pixels to one pixel of the surface, its top-left at surface pixel
// At, whatever the surface's density. Only the surface pixels in Within are drawn; the image's
// alpha blends as a drawing does.
void DrawDevicePixels(QPainter& Painter, QPoint At, const QImage& Image, const QRect& Within);

} // namespace Vcl
