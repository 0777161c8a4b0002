// SPDX-License-Identifier: MIT
#include "vcl/DevicePainting.h"

#include <QTransform>

#include <cmath>

namespace Vcl {

namespace {

// The first pixel whose middle lies at or past a coordinate of the surface: the rule by which
// the toolkit fills a shape at a fractional density, so that what is painted in whole pixels
// meets what the toolkit paints itself. A whisker of rounding in the mapping counts for
// nothing.
int FirstPixelFrom(qreal Coordinate) {
    constexpr qreal Whisker = 1e-6;
    return static_cast<int>(std::ceil(Coordinate - 0.5 - Whisker));
}

} // namespace

void PrepareCrisp(QPainter& Painter) {
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void DrawImageCrisp(QPainter& Painter, const QRect& Rect, const QImage& Image) {
    const bool Smooth = Painter.testRenderHint(QPainter::SmoothPixmapTransform);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Painter.drawImage(Rect, Image);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
}

void PaintOnImage(QImage& Image, const std::function<void(QPainter&)>& Do) {
    if (Image.format() == QImage::Format_Indexed8) {
        QImage Work = Image.convertToFormat(QImage::Format_RGB32);
        {
            QPainter Painter(&Work);
            PrepareCrisp(Painter);
            Do(Painter);
        }
        Image = Work.convertToFormat(QImage::Format_Indexed8, ExactConversion);
        return;
    }
    QPainter Painter(&Image);
    PrepareCrisp(Painter);
    Do(Painter);
}

qreal DeviceScale(const QPainter& Painter) {
    if (!Painter.isActive())
        return 0;
    const QTransform ToDevice = Painter.deviceTransform();
    if (ToDevice.type() > QTransform::TxScale || !qFuzzyCompare(ToDevice.m11(), ToDevice.m22()))
        return 0;
    return ToDevice.m11();
}

QPoint DevicePixel(const QPainter& Painter, QPointF Point) {
    const QPointF Exact = Painter.deviceTransform().map(Point);
    return QPoint(FirstPixelFrom(Exact.x()), FirstPixelFrom(Exact.y()));
}

QRect DevicePixelsInside(const QPainter& Painter, const QRectF& Rect) {
    const QRectF Exact = Painter.deviceTransform().mapRect(Rect);
    const QPoint TopLeft(FirstPixelFrom(Exact.left()), FirstPixelFrom(Exact.top()));
    const QPoint End(FirstPixelFrom(Exact.right()), FirstPixelFrom(Exact.bottom()));
    return QRect(TopLeft, End - QPoint(1, 1));
}

void DrawDevicePixels(QPainter& Painter, QPoint At, const QImage& Image, const QRect& Within) {
    if (Image.isNull())
        return;
    Painter.save();
    PrepareCrisp(Painter);
    // World coordinates become the surface's own pixels: the mapping to the surface undone,
    // what is left is at most a rounding error, and an image drawn at a whole pixel under a
    // mere translation is copied without resampling.
    Painter.setWorldTransform(Painter.deviceTransform().inverted() * Painter.worldTransform());
    Painter.setClipRect(Within, Qt::IntersectClip);
    if (Image.devicePixelRatio() == 1) {
        Painter.drawImage(At, Image);
    } else {
        // The same pixels seen at ratio 1, without a copy: the painter would scale by the ratio.
        const QImage Unscaled(Image.constBits(), Image.width(), Image.height(),
                              Image.bytesPerLine(), Image.format());
        Painter.drawImage(At, Unscaled);
    }
    Painter.restore();
}

} // namespace Vcl
