// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <functional>
#include <vector>

#include "vcl/Regions.h"
#include "vcl/Types.h"

class QPainter;
class QPaintDevice;

namespace Vcl {

class TGraphic;

enum class TBrushStyle { bsSolid, bsClear };
enum class TPenStyle { psSolid, psDash, psDot, psClear };
using enum TBrushStyle;
using enum TPenStyle;

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
    int Width = 1;
};

// Drawing on a bitmap or, during painting, on a control. Coordinates are the canvas's own;
// DeviceOrigin is where the canvas's (0, 0) lies in the device coordinates of the surface
// (for a control: its Left, Top in the parent), which is what clip regions are given in.
// Every drawing call on a bitmap's canvas raises the bitmap's change notification.
class TCanvas {
public:
    TBrush Brush;
    TPen Pen;

    // Draws on Device, a painter opened and closed for each call.
    explicit TCanvas(QPaintDevice* Device, std::function<void()> Changed = {});
    // Draws with a painter that is already active (a control's paint event).
    TCanvas(QPainter* Active, QPoint DeviceOrigin);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPoint DeviceOrigin() const { return FDeviceOrigin; }

    void FillRect(const TRect& Rect);               // with the brush, no outline
    void Rectangle(int X1, int Y1, int X2, int Y2); // pen outline, brush inside
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y); // leaves out the end point, then moves there
    void Draw(int X, int Y, const TGraphic& Graphic);
    // Copies the graphic into Rect, scaling by nearest neighbour when the sizes differ, so no
    // colour is blended. A transparent bitmap leaves out the pixels of its transparent colour.
    void StretchDraw(const TRect& Rect, const TGraphic& Graphic);

    // How many pixels of the surface one unit of the canvas spans, the same both ways; 0 when
    // the canvas is turned, sheared or scaled unevenly there, or is not painting.
    qreal DeviceScale() const;
    // The pixel of the surface where canvas point (X, Y) lies: the first whose middle is at or
    // past it, as the toolkit fills shapes.
    QPoint DevicePixel(int X, int Y) const;
    // The pixels of the surface whose middles lie inside Rect of the canvas.
    QRect DevicePixelsInside(const TRect& Rect) const;
    // Copies Image one of its pixels to one pixel of the surface, its top-left at surface pixel
    // At, whatever the surface's density: a picture drawn for a denser screen shows every pixel
    // it has. Only the surface pixels in Within are drawn; the image's alpha blends as a
    // drawing does.
    void DrawDevicePixels(QPoint At, const QImage& Image, const QRect& Within);

    // The device context's clip state: saved and restored as a stack.
    void SaveDC();
    void RestoreDC();
    // Replaces the clipping with Region (device coordinates); nullptr removes the clipping.
    void SelectClipRgn(const TRegion* Region);
    void IntersectClipRect(int X1, int Y1, int X2, int Y2); // canvas coordinates

private:
    template <typename Operation> void WithPainter(Operation&& Do);

    QPaintDevice* FDevice = nullptr;
    QPainter* FActive = nullptr;
    QPoint FDeviceOrigin;
    QPoint FPenPosition;
    std::function<void()> FChanged;
    struct TClipState {
        bool Enabled;
        QRegion Region;
    };
    std::vector<TClipState> FSavedClips;
    TClipState FClip{false, {}};
};

} // namespace Vcl
