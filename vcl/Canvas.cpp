// SPDX-License-Identifier: MIT
#include "vcl/Canvas.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

#include "vcl/Bitmap.h"
#include "vcl/DevicePainting.h"

namespace Vcl {

namespace {

// A Width of 0 or less becomes 1, because Qt takes 0 as a cosmetic pen whose thickness ignores the
// painter's scale.
QPen MakePen(const TPen& Pen) {
    QPen Result(ToQColor(Pen.Color));
    Result.setWidth(std::max(Pen.Width, 1));
    switch (Pen.Style) {
    case psSolid:
        Result.setStyle(Qt::SolidLine);
        break;
    case psDash:
        Result.setStyle(Qt::DashLine);
        break;
    case psDot:
        Result.setStyle(Qt::DotLine);
        break;
    case psClear:
        Result.setStyle(Qt::NoPen);
        break;
    }
    return Result;
}

} // namespace

// Device is kept as a bare pointer, so it must outlive the canvas. FActive stays null, which makes
// WithPainter open a painter for each call.
TCanvas::TCanvas(QPaintDevice* Device, std::function<void()> Changed)
    : FDevice(Device), FChanged(std::move(Changed)) {}

// The painter is borrowed and must stay active as long as the canvas is used. FChanged stays
// empty, so drawing here notifies nobody.
TCanvas::TCanvas(QPainter* Active, QPoint DeviceOrigin)
    : FActive(Active), FDeviceOrigin(DeviceOrigin) {}

template <typename Operation> void TCanvas::WithPainter(Operation&& Do) {
    if (FActive) {
        // The save and restore keep the pen, brush and clip that Do sets from leaking into the
        // next call. FClip is not applied on this route, since SelectClipRgn and IntersectClipRect
        // have already put it on the painter.
        FActive->save();
        PrepareCrisp(*FActive);
        Do(*FActive);
        FActive->restore();
        return;
    }
    // A device without pixels is left alone, and FChanged is not called for it.
    if (!FDevice || FDevice->width() <= 0 || FDevice->height() <= 0)
        return;
    // A painter of its own for each call: the clip state lives in the canvas between calls.
    auto Clipped = [&](QPainter& Painter) {
        // A new painter starts unclipped, so the canvas's clip has to be set again on each call.
        if (FClip.Enabled)
            Painter.setClipRegion(FClip.Region);
        Do(Painter);
    };
    if (FDevice->devType() == QInternal::Image) {
        PaintOnImage(*static_cast<QImage*>(FDevice), Clipped);
    } else {
        QPainter Painter(FDevice);
        PrepareCrisp(Painter);
        Clipped(Painter);
    }
    // This runs after the drawing, even when the clip hid every pixel of it.
    if (FChanged)
        FChanged();
}

void TCanvas::FillRect(const TRect& Rect) {
    if (Brush.Style == bsClear || Rect.Width() <= 0 || Rect.Height() <= 0)
        return;
    WithPainter([&](QPainter& Painter) { Painter.fillRect(ToQRect(Rect), ToQColor(Brush.Color)); });
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    // The corners may come in either order: (10, 8, 2, 3) gives left 2, top 3, width 8 and height
    // 5. Equal X or equal Y values give an empty area, and nothing is drawn.
    const QRect Area(QPoint(std::min(X1, X2), std::min(Y1, Y2)),
                     QSize(std::abs(X2 - X1), std::abs(Y2 - Y1)));
    if (Area.isEmpty())
        return;
    WithPainter([&](QPainter& Painter) {
        if (Brush.Style != bsClear)
            Painter.fillRect(Area, ToQColor(Brush.Color));
        // The outline comes after the filling, which would otherwise cover it.
        if (Pen.Style != psClear) {
            Painter.setPen(MakePen(Pen));
            Painter.setBrush(Qt::NoBrush);
            // A one-pixel outline of x..x+w covers w+1 pixels; the right and bottom edges are
            // the last pixels inside.
            Painter.drawRect(Area.adjusted(0, 0, -1, -1));
        }
    });
}

void TCanvas::MoveTo(int X, int Y) {
    FPenPosition = QPoint(X, Y);
}

void TCanvas::LineTo(int X, int Y) {
    const QPoint From = FPenPosition;
    const QPoint To(X, Y);
    // The position moves before the early return, so a clear pen still advances it for the next
    // LineTo.
    FPenPosition = To;
    if (From == To || Pen.Style == psClear)
        return;
    WithPainter([&](QPainter& Painter) {
        // The end pixel belongs to the next line of a polyline, so it is clipped away here.
        const QRegion Allowed = Painter.hasClipping() ? Painter.clipRegion()
                                                      : QRegion(0, 0, Painter.device()->width(),
                                                                Painter.device()->height());
        // A line from (0, 0) to (5, 0) with a one-pixel pen colours x 0 to 4. The clip is narrowed
        // for this line only: WithPainter restores an active painter and discards one of its own.
        Painter.setClipRegion(Allowed - QRegion(To.x(), To.y(), 1, 1));
        Painter.setPen(MakePen(Pen));
        Painter.drawLine(From, To);
    });
}

void TCanvas::Draw(int X, int Y, const TGraphic& Graphic) {
    if (Graphic.Empty())
        return;
    WithPainter([&](QPainter& Painter) {
        Graphic.Draw(Painter, QRect(X, Y, Graphic.Width(), Graphic.Height()));
    });
}

void TCanvas::StretchDraw(const TRect& Rect, const TGraphic& Graphic) {
    if (Graphic.Empty() || Rect.Width() <= 0 || Rect.Height() <= 0)
        return;
    WithPainter([&](QPainter& Painter) { Graphic.Draw(Painter, ToQRect(Rect)); });
}

qreal TCanvas::DeviceScale() const {
    // Only a painting canvas has a scale; one on a bitmap gives 0.
    return FActive ? Vcl::DeviceScale(*FActive) : 0;
}

QPoint TCanvas::DevicePixel(int X, int Y) const {
    // On a bitmap's canvas, units and pixels are the same, so the point comes back unchanged.
    return FActive ? Vcl::DevicePixel(*FActive, QPointF(X, Y)) : QPoint(X, Y);
}

QRect TCanvas::DevicePixelsInside(const TRect& Rect) const {
    if (!FActive)
        return ToQRect(Rect);
    return Vcl::DevicePixelsInside(*FActive, QRectF(ToQRect(Rect)));
}

void TCanvas::DrawDevicePixels(QPoint At, const QImage& Image, const QRect& Within) {
    if (Image.isNull())
        return;
    WithPainter([&](QPainter& Painter) { Vcl::DrawDevicePixels(Painter, At, Image, Within); });
}

void TCanvas::SaveDC() {
    // The clip is pushed here and on the active painter together, so both stacks keep the same
    // depth.
    FSavedClips.push_back(FClip);
    if (FActive)
        FActive->save();
}

void TCanvas::RestoreDC() {
    // A RestoreDC without its SaveDC does nothing, and so never pops a state that other code saved
    // on the painter.
    if (FSavedClips.empty())
        return;
    FClip = std::move(FSavedClips.back());
    FSavedClips.pop_back();
    if (FActive)
        FActive->restore();
}

void TCanvas::SelectClipRgn(const TRegion* Region) {
    // Device coordinates become canvas coordinates: for a control whose Left is 30, device x 50
    // becomes 20.
    if (Region)
        FClip = {true, Region->Region().translated(-FDeviceOrigin)};
    else
        FClip = {false, {}};
    if (!FActive)
        return;
    if (FClip.Enabled)
        FActive->setClipRegion(FClip.Region, Qt::ReplaceClip);
    else
        FActive->setClipping(false);
}

void TCanvas::IntersectClipRect(int X1, int Y1, int X2, int Y2) {
    // A rectangle without area gives an empty region with clipping still enabled, so nothing is
    // drawn afterwards; it does not lift the clipping.
    const QRegion Area = X2 > X1 && Y2 > Y1 ? QRegion(X1, Y1, X2 - X1, Y2 - Y1) : QRegion();
    FClip = {true, FClip.Enabled ? FClip.Region.intersected(Area) : Area};
    // The painter intersects with its own current clip, which may exist even while FClip is not
    // enabled.
    if (FActive)
        FActive->setClipRegion(Area, Qt::IntersectClip);
}

} // namespace Vcl
