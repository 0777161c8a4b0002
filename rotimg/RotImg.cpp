// SPDX-License-Identifier: MIT
#include "rotimg/RotImg.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>

#include "rastercore/RotatePixels.h"
#include "rotimg/RotImgAccessible.h"
#include "rotimg/TurnedImage.h"

namespace RotImg {
namespace {

// The flag bit a bitmap adds to the transparent colour it reports.
constexpr Vcl::TColor TransparentColorFlag = 0x02000000;

// A colour as a pixel in memory: blue, green, red, X bytes.
std::uint32_t BackgroundPixel(Vcl::TColor Color) {
    const auto Value = static_cast<std::uint32_t>(Vcl::ColorToRGB(Color));
    const std::uint32_t Red = Value & 0xFF;
    const std::uint32_t Green = (Value >> 8) & 0xFF;
    const std::uint32_t Blue = (Value >> 16) & 0xFF;
    const std::uint32_t X = (Value >> 24) & 0xFF;
    return Blue | Green << 8 | Red << 16 | X << 24;
}

// A bitmap drawn for a denser screen carries its device pixels per unit; anything else is at 1.
qreal DevicePixelRatioOf(const Vcl::TBitmap& Source) {
    return std::max<qreal>(Source.Handle().devicePixelRatio(), 1);
}

bool DrawsItselfTransparently(const Vcl::TGraphic* Graphic) {
    return dynamic_cast<const Vcl::TMetafile*>(Graphic) != nullptr ||
           dynamic_cast<const Vcl::TIcon*>(Graphic) != nullptr;
}

// Clears the re-entrancy flag however the picture change ends.
class TUpdatingGuard {
public:
    explicit TUpdatingGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TUpdatingGuard() { FFlag = false; }
    TUpdatingGuard(const TUpdatingGuard&) = delete;
    TUpdatingGuard& operator=(const TUpdatingGuard&) = delete;

private:
    bool& FFlag;
};

// Restores the canvas's clip state however drawing ends.
class TSavedClip {
public:
    explicit TSavedClip(Vcl::TCanvas& Canvas) : FCanvas(Canvas) { FCanvas.SaveDC(); }
    ~TSavedClip() { FCanvas.RestoreDC(); }
    TSavedClip(const TSavedClip&) = delete;
    TSavedClip& operator=(const TSavedClip&) = delete;

private:
    Vcl::TCanvas& FCanvas;
};

// The turn of RotateBitmap, rendered into the raster that RasterFor hands out for the turned
// size (null when it has no memory for one).
std::unique_ptr<Vcl::TBitmap> TurnedBitmap(const Vcl::TBitmap& Bitmap, Vcl::TColor BkColor,
                                           long double Angle, const TRasterFor& RasterFor) {
    // 32-bit pictures are read where they lie; others are widened once, losing no colour.
    const QImage Picture = FourBytesAPixel(Bitmap.Handle());
    if (Picture.isNull() && !Bitmap.Handle().isNull()) {
        return nullptr; // no memory for the widened picture
    }
    const std::optional<QImage> Turned =
        TurnPixels(Picture, Angle, BackgroundPixel(BkColor), RasterFor);
    if (!Turned) {
        return nullptr; // no memory for the raster: nothing written
    }
    auto Result = std::make_unique<Vcl::TBitmap>();
    if (!Turned->isNull()) {
        Result->SetHandle(*Turned);
    }
    return Result;
}

QImage FreshRaster(const TRasterSize& Size) {
    return LineAlignedRaster(Size);
}

} // namespace

std::unique_ptr<Vcl::TBitmap> RotateBitmap(const Vcl::TBitmap& Bitmap, Vcl::TColor BkColor,
                                           long double Angle) {
    return TurnedBitmap(Bitmap, BkColor, Angle, FreshRaster);
}

TRotateImage::TRotateImage(QWidget* AOwner) : Vcl::TGraphicControl(AOwner) {
    InstallAccessibleFactory();
    FPicture = std::make_unique<Vcl::TPicture>();
    FPicture->OnChange = [this](Vcl::TObject* Sender) { PictureChanged(Sender); };
    FRotated = std::make_unique<Vcl::TBitmap>();
    FUniqueSize = true;
    SetHeight(105);
    SetWidth(105);
}

TRotateImage::~TRotateImage() {
    // The members go in reverse order, the picture last; it must not call back into a
    // half-destroyed control.
    FPicture->OnChange = nullptr;
}

void TRotateImage::Loaded() {
    Vcl::TGraphicControl::Loaded();
    PictureChanged(this);
}

void TRotateImage::Resize() {
    FCacheFlags = 0;
    Vcl::TGraphicControl::Resize();
}

void TRotateImage::PictureChanged(Vcl::TObject*) {
    if (ComponentStateHas(Vcl::csLoading) || FUpdating) {
        return;
    }
    {
        TUpdatingGuard Updating(FUpdating);
        Vcl::TGraphic* Graphic = FPicture->Graphic();
        if (Graphic != nullptr) {
            if (!DrawsItselfTransparently(Graphic)) {
                Graphic->SetTransparent(FTransparent); // its change notice returns at once
            }
        }
        PrepareSource();
        FDiagonal = Graphic != nullptr ? DiagonalSize(FUnits.width(), FUnits.height()) : 0;
        if (!UpdateRotatedBitmap()) {
            // The turned bitmap it had shows another picture: with no memory to turn the new
            // one, the card shows none until its next change.
            FRotated->SetWidth(0);
            FRotated->SetHeight(0);
            FOutlined.reset();
            FDeviceOutline.reset();
        }
        FCacheFlags = 0;
        if (AutoSize() && FDiagonal != 0) {
            if (FUniqueSize) {
                SetBounds(Left(), Top(), FDiagonal, FDiagonal);
            } else {
                SetBounds(Left(), Top(), TurnedSize().width(), TurnedSize().height());
            }
        }
    }
    Invalidate();
    DoRotation();
}

void TRotateImage::PrepareSource() {
    Vcl::TGraphic* Graphic = FPicture->Graphic();
    Vcl::TBitmap* NewSource = nullptr;
    std::unique_ptr<Vcl::TBitmap> NewOwned;
    if (Graphic != nullptr && !Graphic->Empty()) {
        if (auto* Bitmap = dynamic_cast<Vcl::TBitmap*>(Graphic)) {
            NewSource = Bitmap; // used as it is, without a copy
        } else {
            NewOwned = std::make_unique<Vcl::TBitmap>();
            Vcl::TCanvas& Canvas = NewOwned->Canvas();
            Canvas.Brush.Color = Color();
            NewOwned->SetWidth(Graphic->Width());
            NewOwned->SetHeight(Graphic->Height());
            NewOwned->SetPixelFormat(Vcl::pf32bit);
            Canvas.Draw(0, 0, *Graphic);
            NewOwned->SetTransparentColor(Canvas.Brush.Color);
            NewOwned->SetTransparent(Graphic->Transparent());
            NewSource = NewOwned.get();
        }
    }
    FOwnedSource = std::move(NewOwned);
    FSource = NewSource;
    // Every figure of the control is in units of a screen of ratio 1: a picture drawn for a
    // denser one counts its pixels over the ratio, to the nearest unit.
    FRatio = FSource != nullptr ? DevicePixelRatioOf(*FSource) : 1;
    if (FSource == nullptr) {
        FUnits = {Graphic != nullptr ? Graphic->Width() : 0,
                  Graphic != nullptr ? Graphic->Height() : 0};
    } else if (FRatio == 1) {
        FUnits = {FSource->Width(), FSource->Height()};
    } else {
        FUnits = {static_cast<int>(std::lround(FSource->Width() / FRatio)),
                  static_cast<int>(std::lround(FSource->Height() / FRatio))};
    }
}

QSize TRotateImage::TurnedSize() const {
    if (FRatio == 1 || FRotated->Empty()) {
        return {FRotated->Width(), FRotated->Height()};
    }
    const TRasterSize Turned = RotatedSize(FUnits.width(), FUnits.height(), FAngle);
    return {Turned.Width, Turned.Height};
}

bool TRotateImage::UpdateRotatedBitmap() {
    if (FSource == nullptr) {
        FRotated->SetWidth(0);
        FRotated->SetHeight(0);
        return true;
    }
    const Vcl::TColor Background = FSource->TransparentColor() & ~TransparentColorFlag;
    std::unique_ptr<Vcl::TBitmap> Turned =
        TurnedBitmap(*FSource, Background, FAngle, [this](const TRasterSize& Size) {
            return TurnedRaster(Size, QImage::Format_RGB32, FRotated->Handle(), FTurnedMemory);
        });
    if (Turned == nullptr) {
        return false;
    }
    Turned->SetTransparentColor(Background);
    Turned->SetTransparent(FSource->Transparent());
    FRotated = std::move(Turned);
    FOutlined.reset();
    FDeviceOutline.reset();
    return true;
}

void TRotateImage::SetAngle(long double Value) {
    // NaN compares unordered and counts as no change; an infinite angle has no turn at all
    // and is refused the same way, so the control keeps showing its picture.
    if (Value == FAngle || !std::isfinite(Value)) {
        return;
    }
    const long double Shown = FAngle;
    FAngle = Value;
    if (FPicture->Graphic() == nullptr || ComponentStateHas(Vcl::csLoading)) {
        return;
    }
    // Only the old and the new turned picture need painting again: a drag turns a card on
    // every move, and the rest of its square shows what lies beneath. Their bounding box is
    // cheaper to repaint than the two outlines themselves, whose regions are a rectangle a row.
    const QRect Before = RepaintedBox();
    if (!UpdateRotatedBitmap()) {
        // No memory for the new turn: the card keeps the picture it shows, at the angle it
        // shows it, still found by its colours, and the next change of angle tries again.
        FAngle = Shown;
        return;
    }
    FCacheFlags = 0;
    if (AutoSize() && !FUniqueSize) {
        AdjustSize();
    }
    update(Before | RepaintedBox());
    DoRotation();
}

void TRotateImage::SetCenter(bool Value) {
    if (Value == FCenter) {
        return;
    }
    FCenter = Value;
    FCacheFlags = 0;
    Invalidate();
}

void TRotateImage::SetStretch(bool Value) {
    if (Value == FStretch) {
        return;
    }
    FStretch = Value;
    FCacheFlags = 0;
    Invalidate();
}

void TRotateImage::SetProportional(bool Value) {
    if (Value == FProportional) {
        return;
    }
    FProportional = Value;
    FCacheFlags = 0;
    Invalidate();
}

void TRotateImage::SetUniqueSize(bool Value) {
    if (Value == FUniqueSize) {
        return;
    }
    FUniqueSize = Value;
    FCacheFlags = 0;
    if (AutoSize()) {
        AdjustSize();
    }
    Invalidate();
}

void TRotateImage::SetTransparent(bool Value) {
    if (Value == FTransparent) {
        return;
    }
    FTransparent = Value;
    if (Vcl::TGraphic* Graphic = FPicture->Graphic()) {
        // Rebuilds everything through the picture's change notice when the flag changes.
        Graphic->SetTransparent(DrawsItselfTransparently(Graphic) ? true : Value);
        if (FSource != nullptr) {
            FSource->SetTransparent(Graphic->Transparent());
        }
        FRotated->SetTransparent(Graphic->Transparent());
    }
    Invalidate();
}

void TRotateImage::SetPicture(const Vcl::TPicture* Value) {
    FPicture->Assign(Value);
}

QPixmap TRotateImage::PicturePixmap() const {
    if (auto* Bitmap = dynamic_cast<const Vcl::TBitmap*>(FPicture->Graphic())) {
        return QPixmap::fromImage(Bitmap->Handle());
    }
    return {};
}

void TRotateImage::SetPicturePixmap(const QPixmap& Value) {
    if (Value.isNull()) {
        FPicture->SetGraphic(nullptr);
        return;
    }
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Value.toImage().convertToFormat(QImage::Format_RGB32));
    FPicture->SetGraphic(&Bitmap);
}

void TRotateImage::DoRotation() {
    if (OnRotation) {
        OnRotation(this);
    }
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
        FDeviceOutline = TurnedOutline(W, H, FAngle, FRotated->Width(), FRotated->Height());
    }
    return *FDeviceOutline;
}

const Vcl::TIcon* TRotateImage::OutlinedBitmap(const QRegion& Shown) {
    if (FOutlined != nullptr && FOutlinedRegion == Shown) {
        return FOutlined.get(); // a slide of the card moves its outline, not its pixels
    }
    // The renderer's own raster: 32-bit, its X bytes whatever the picture had, shown opaque.
    QImage Outlined = OutlinedImage(FRotated->Handle(), Shown);
    if (Outlined.isNull()) {
        return nullptr; // no memory for it: the card is painted through its outline instead
    }
    FOutlined = std::make_unique<Vcl::TIcon>(std::move(Outlined));
    FOutlinedRegion = Shown;
    return FOutlined.get();
}

void TRotateImage::Paint() {
    Vcl::TCanvas& Canvas = this->Canvas();
    const Vcl::TRect R = FRotated->Empty() ? Vcl::TRect{} : GetDrawRect();
    const bool AtTheScreensDensity = FRatio > 1 && !FRotated->Empty() && !FRotated->Transparent() &&
                                     R.Width() == TurnedSize().width() &&
                                     R.Height() == TurnedSize().height() &&
                                     qFuzzyCompare(Canvas.DeviceScale(), FRatio);
    // On a screen of the picture's own density, every pixel of the turned bitmap on one pixel
    // of the screen, inside the outline traced at that density.
    const Vcl::TIcon* Dense = AtTheScreensDensity ? OutlinedBitmap(DeviceOutline()) : nullptr;
    if (Dense != nullptr) {
        // A picture whose size at the screen's density falls between whole pixels shows within
        // the pixels its rectangle covers, never over what lies beside it.
        Canvas.DrawDevicePixels(Canvas.DevicePixel(R.Left, R.Top), Dense->Image(),
                                Canvas.DevicePixelsInside(R));
    } else if (!FRotated->Empty()) {
        const bool AtItsOwnSize =
            R.Width() == FRotated->Width() && R.Height() == FRotated->Height();
        const Vcl::TIcon* Outlined =
            !FRotated->Transparent() && AtItsOwnSize
                ? OutlinedBitmap(PaintedRegion().translated(-R.Left, -R.Top))
                : nullptr;
        if (FRotated->Transparent()) {
            Canvas.StretchDraw(R, *FRotated);
        } else if (Outlined != nullptr) {
            Canvas.Draw(R.Left, R.Top, *Outlined);
        } else {
            TSavedClip Saved(Canvas);
            Canvas.SelectClipRgn(GetClipRegion());
            Canvas.IntersectClipRect(0, 0, Width(), Height());
            Canvas.StretchDraw(R, *FRotated);
        }
    }
    if (ComponentStateHas(Vcl::csDesigning)) {
        Canvas.Pen.Style = Vcl::psDash;
        Canvas.Brush.Style = Vcl::bsClear;
        Canvas.Rectangle(0, 0, Width(), Height());
    }
}

} // namespace RotImg
