// SPDX-License-Identifier: MIT
// Where the card table's control draws its turned bitmap: its automatic size, its drawing
// rectangle and the turned picture's outline.
#include "rotimg/RotImg.h"

#include "rastercore/RotatePixels.h"

namespace RotImg {

QSize TRotateImage::TurnedSize() const {
    if (FRatio == 1 || FRotated->Empty()) {
        return {FRotated->Width(), FRotated->Height()};
    }
    const TRasterSize Turned = RotatedSize(FUnits.width(), FUnits.height(), FAngle);
    return {Turned.Width, Turned.Height};
}

bool TRotateImage::CanAutoSize(int& NewWidth, int& NewHeight) {
    if (ComponentStateHas(Vcl::csDesigning) && FDiagonal == 0) {
        return true;
    }
    const Vcl::TAlign Alignment = Align();
    if (Alignment == Vcl::alNone || Alignment == Vcl::alLeft || Alignment == Vcl::alRight) {
        NewWidth = FUniqueSize ? FDiagonal : TurnedSize().width();
    }
    if (Alignment == Vcl::alNone || Alignment == Vcl::alTop || Alignment == Vcl::alBottom) {
        NewHeight = FUniqueSize ? FDiagonal : TurnedSize().height();
    }
    return true;
}

Vcl::TRect TRotateImage::GetDrawRect() {
    if ((FCacheFlags & DrawRectValid) == 0) {
        CalcDrawRect();
        FCacheFlags |= DrawRectValid;
    }
    return FDrawRect;
}

void TRotateImage::CalcDrawRect() {
    const int D = FDiagonal;
    const int RW = TurnedSize().width();
    const int RH = TurnedSize().height();
    const int CW = Width();
    const int CH = Height();
    int w = FUniqueSize ? D : RW;
    int h = FUniqueSize ? D : RH;
    if (FStretch || (FProportional && (CW < w || CH < h))) {
        if (!FProportional || w <= 0 || h <= 0) {
            w = CW;
            h = CH;
        } else if (static_cast<double>(CH) / h > static_cast<double>(CW) / w) {
            h = Vcl::MulDiv(h, CW, w);
            w = CW;
        } else {
            w = Vcl::MulDiv(w, CH, h);
            h = CH;
        }
    }
    // The turned bitmap's share of the square box, at the box's scale.
    int c = 0;
    int d = 0;
    if (FUniqueSize && D != 0) {
        c = Vcl::MulDiv(D - RW, w, D);
        d = Vcl::MulDiv(D - RH, h, D);
        w -= c;
        h -= d;
    }
    FDrawRect = {0, 0, w, h};
    if (FCenter) {
        Vcl::OffsetRect(FDrawRect, (CW - w) / 2, (CH - h) / 2);
    } else if (FUniqueSize && D > 0) {
        Vcl::OffsetRect(FDrawRect, c / 2, d / 2);
    }
}

const Vcl::TRegion* TRotateImage::GetClipRegion() {
    if ((FCacheFlags & ClipRgnValid) == 0) {
        BuildClipRegion();
        FCacheFlags |= ClipRgnValid;
    }
    return FClipRgn.get();
}

void TRotateImage::BuildClipRegion() {
    FClipRgn.reset();
    const int RW = TurnedSize().width();
    const int RH = TurnedSize().height();
    if (FSource == nullptr || RW <= 0 || RH <= 0) {
        return;
    }
    const int W = FUnits.width();
    const int H = FUnits.height();
    TPoint Corners[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    const Vcl::TRect R = GetDrawRect();
    const float sx = static_cast<float>(static_cast<long double>(R.Width()) / RW);
    const float sy = static_cast<float>(static_cast<long double>(R.Height()) / RH);
    const float dx = static_cast<float>(
        static_cast<long double>(Left() + R.Left) -
        (static_cast<long double>(R.Width()) - static_cast<long double>(RW) * sx) / 2);
    const float dy = static_cast<float>(
        static_cast<long double>(Top() + R.Top) -
        (static_cast<long double>(R.Height()) - static_cast<long double>(RH) * sy) / 2);
    RotatePoints(Corners, 3, FAngle, W, H, RW, RH);
    TransformPoints(Corners, 3, sx, sy, dx, dy);
    Vcl::TPoint Outline[4];
    for (int Index = 0; Index < 4; ++Index) {
        Outline[Index] = {Corners[Index].X, Corners[Index].Y};
    }
    FClipRgn = Vcl::CreatePolygonRgn(Outline, 4, Vcl::ALTERNATE);
}

QRegion TRotateImage::PaintedRegion() {
    if ((FCacheFlags & PaintedRgnValid) == 0) {
        FPaintedRgn = BuildPaintedRegion();
        FCacheFlags |= PaintedRgnValid;
    }
    return FPaintedRgn;
}

QRegion TRotateImage::BuildPaintedRegion() {
    if (FRotated->Empty()) {
        return {};
    }
    const QRect Drawn = Vcl::ToQRect(GetDrawRect()) & rect();
    if (FRotated->Transparent()) {
        return Drawn;
    }
    const Vcl::TRegion* Outline = GetClipRegion();
    if (Outline == nullptr) {
        return Drawn;
    }
    return Outline->Region().translated(-Left(), -Top()) & Drawn;
}

QRect TRotateImage::RepaintedBox() {
    const QRect Box = PaintedRegion().boundingRect();
    // The outline traced at the screen's density strays up to a unit past the one traced in
    // units.
    return FRatio == 1 || Box.isEmpty() ? Box : Box.adjusted(-1, -1, 1, 1) & rect();
}

const QRegion& TRotateImage::DeviceOutline() {
    if (!FDeviceOutline) {
        const int W = FSource != nullptr ? FSource->Width() : 0;
        const int H = FSource != nullptr ? FSource->Height() : 0;
        // At rest the turned bitmap is the picture itself, all of it shown, outline included:
        // corners traced about a middle that falls between two pixels would leave out the last
        // row or column of a side of an even number of pixels.
        FDeviceOutline = FAngle == 0
                             ? QRegion(0, 0, FRotated->Width(), FRotated->Height())
                             : TurnedOutline(W, H, FAngle, FRotated->Width(), FRotated->Height());
    }
    return *FDeviceOutline;
}
} // namespace RotImg
