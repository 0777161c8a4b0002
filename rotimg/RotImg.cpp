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

// Rasters whose pixels are the four bytes blue, green, red, X in memory, read as stored: a
// premultiplied one too, whose fourth byte is only the picture's X byte here.
bool HoldsBlueGreenRedX(QImage::Format Format) {
    return Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32 ||
           Format == QImage::Format_ARGB32_Premultiplied;
}

// A paint surface holds its device pixel ratio in steps of 1/65536, so a ratio such as 1.1 comes
// back from it a few millionths short.
bool AtTheSameDensity(qreal Surface, qreal Picture) {
    return std::abs(Surface - Picture) <= 2.0 / 65536;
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
std::unique_ptr<Vcl::TBitmap>
TurnedBitmap(const Vcl::TBitmap& Bitmap, Vcl::TColor BkColor, long double Angle,
             const std::function<QImage(const TRasterSize&)>& RasterFor) {
    auto Result = std::make_unique<Vcl::TBitmap>();
    const std::uint32_t Background = BackgroundPixel(BkColor);
    // 32-bit pictures are read where they lie; others are widened once, losing no colour.
    QImage Converted;
    const QImage* Source = &Bitmap.Handle();
    if (!HoldsBlueGreenRedX(Source->format()) && !Source->isNull()) {
        Converted = Source->convertToFormat(QImage::Format_RGB32);
        if (Converted.isNull()) {
            return nullptr; // no memory for the widened picture
        }
        Source = &Converted;
    }
    const int W = Source->width();
    const int H = Source->height();
    const TRasterSize Size = RotatedSize(W, H, Angle);
    if (Size.Width <= 0 || Size.Height <= 0 || Source->isNull()) {
        return Result;
    }
    QImage Turned = RasterFor(Size);
    if (Turned.isNull()) {
        return nullptr; // no memory for the raster: nothing written
    }
    // QImage rows run top-down; the renderer counts rows from the bottom.
    const TConstRasterView Picture{
        reinterpret_cast<const std::uint32_t*>(Source->constScanLine(H - 1)),
        -static_cast<std::ptrdiff_t>(Source->bytesPerLine() / 4), W, H};
    // The turn of a picture drawn for a denser screen is shown on that screen too.
    Turned.setDevicePixelRatio(Source->devicePixelRatio());
    const TRasterView Out{reinterpret_cast<std::uint32_t*>(Turned.scanLine(Size.Height - 1)),
                          -static_cast<std::ptrdiff_t>(Turned.bytesPerLine() / 4), Size.Width,
                          Size.Height};
    if (RotatePixels(Picture, Angle, Background, Out)) {
        Result->SetHandle(std::move(Turned));
    }
    return Result;
}

QImage FreshRaster(const TRasterSize& Size) {
    return LineAlignedRaster(Size);
}

// The raster a turn of the control is rendered into. The memory under the bitmap it shows is
// turned into again when the turn fits in it and no one else holds an image over it (a copy
// of the turned bitmap, a pixmap made from it, an older turned bitmap kept by someone): so a
// large card pays for mapping its pages on its first turn only. Otherwise fresh memory, which
// Memory then names. Memory holds nothing itself: the images over it do, and the last one to
// go frees it.
QImage TurnedRaster(const TRasterSize& Size, const QImage& Shown, std::weak_ptr<QImage>& Memory) {
    std::shared_ptr<QImage> Block = Memory.lock();
    // Held here and by the shown image alone, and that image shared with no one.
    const bool OnlyShown = Block != nullptr && !Shown.isNull() &&
                           Shown.constBits() == Block->constBits() && Shown.isDetached() &&
                           Block.use_count() == 2;
    // The memory starts on a cache line and every pitch is whole lines: a turn of another width
    // into it keeps its rows on the lines too.
    const qsizetype BytesPerLine = LineAlignedBytesPerLine(Size.Width);
    if (!OnlyShown || BytesPerLine * Size.Height > Block->sizeInBytes()) {
        QImage Fresh = FreshRaster(Size);
        if (Fresh.isNull()) {
            return {};
        }
        Block = std::make_shared<QImage>(std::move(Fresh));
        Memory = Block;
    }
    auto* Holder = new std::shared_ptr<QImage>(Block);
    QImage Over(
        Block->bits(), Size.Width, Size.Height, BytesPerLine, QImage::Format_RGB32,
        [](void* Held) { delete static_cast<std::shared_ptr<QImage>*>(Held); }, Holder);
    if (Over.isNull()) {
        delete Holder; // an image that was not made never lets go of what it would hold
    }
    return Over;
}

constexpr std::size_t CacheLine = 64;

void FreeLineAligned(void* Memory) {
    ::operator delete (Memory, std::align_val_t{CacheLine});
}

} // namespace

qsizetype LineAlignedBytesPerLine(int Width) {
    const auto Line = static_cast<qsizetype>(CacheLine);
    return (qsizetype{std::max(Width, 0)} * 4 + Line - 1) / Line * Line;
}

QImage LineAlignedRaster(const TRasterSize& Size) {
    if (Size.Width <= 0 || Size.Height <= 0) {
        return {};
    }
    qsizetype Bytes = 0;
    if (__builtin_mul_overflow(LineAlignedBytesPerLine(Size.Width), qsizetype{Size.Height},
                               &Bytes)) {
        return {};
    }
    // Refused memory answers null here, as a QImage's own allocation does.
    void* Memory =
        ::operator new (static_cast<std::size_t>(Bytes), std::align_val_t{CacheLine}, std::nothrow);
    if (Memory == nullptr) {
        return {};
    }
    QImage Raster(static_cast<uchar*>(Memory), Size.Width, Size.Height,
                  LineAlignedBytesPerLine(Size.Width), QImage::Format_RGB32, FreeLineAligned,
                  Memory);
    if (Raster.isNull()) {
        FreeLineAligned(Memory); // an image that was not made never frees what it was given
    }
    return Raster;
}

std::unique_ptr<Vcl::TBitmap> RotateBitmap(const Vcl::TBitmap& Bitmap, Vcl::TColor BkColor,
                                           long double Angle) {
    return TurnedBitmap(Bitmap, BkColor, Angle, FreshRaster);
}

int DiagonalSize(int W, int H) {
    // Squared in 64 bits: a side beyond 46340 would overflow a 32-bit square.
    const std::int64_t Squares =
        static_cast<std::int64_t>(W) * W + static_cast<std::int64_t>(H) * H;
    return static_cast<int>(std::rint(std::sqrt(static_cast<long double>(Squares))));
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
            return TurnedRaster(Size, FRotated->Handle(), FTurnedMemory);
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
        const int RW = FRotated->Width();
        const int RH = FRotated->Height();
        if (FAngle == 0) {
            // At rest the turned bitmap is the picture itself, all of it shown, outline
            // included: corners traced about a middle that falls between two pixels would
            // leave out the last row or column of a side of an even number of pixels.
            FDeviceOutline = QRegion(0, 0, RW, RH);
            return *FDeviceOutline;
        }
        TPoint Corners[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
        RotatePoints(Corners, 3, FAngle, W, H, RW, RH);
        Vcl::TPoint Outline[4];
        for (int Index = 0; Index < 4; ++Index) {
            Outline[Index] = {Corners[Index].X, Corners[Index].Y};
        }
        FDeviceOutline =
            Vcl::CreatePolygonRgn(Outline, 4, Vcl::ALTERNATE)->Region() & QRect(0, 0, RW, RH);
    }
    return *FDeviceOutline;
}

const Vcl::TIcon* TRotateImage::OutlinedBitmap(const QRegion& Shown) {
    if (FOutlined != nullptr && FOutlinedRegion == Shown) {
        return FOutlined.get(); // a slide of the card moves its outline, not its pixels
    }
    // The renderer's own raster: 32-bit, its X bytes whatever the picture had.
    const QImage& Source = FRotated->Handle();
    // Written in one pass, row by row: clear up to each span of the outline, the span's
    // pixels, clear after the last. The region's rectangles come in bands of equal rows,
    // sorted left to right within a band.
    QImage Outlined(Source.size(), QImage::Format_ARGB32_Premultiplied);
    if (Outlined.isNull()) {
        return nullptr; // no memory for it: the card is painted through its outline instead
    }
    const std::uint8_t* SourceBits = Source.constBits();
    std::uint8_t* OutlinedBits = Outlined.bits();
    const qsizetype SourceStride = Source.bytesPerLine();
    const qsizetype OutlinedStride = Outlined.bytesPerLine();
    const int Width = Outlined.width();
    const auto ClearRows = [&](int From, int To) {
        for (int Y = From; Y < To; ++Y) {
            std::fill_n(reinterpret_cast<QRgb*>(OutlinedBits + Y * OutlinedStride), Width, 0U);
        }
    };
    const QRegion Inside = Shown & Outlined.rect();
    int NextRow = 0;
    for (auto Band = Inside.begin(); Band != Inside.end();) {
        auto BandEnd = Band;
        while (BandEnd != Inside.end() && BandEnd->top() == Band->top()) {
            ++BandEnd;
        }
        ClearRows(NextRow, Band->top());
        for (int Y = Band->top(); Y <= Band->bottom(); ++Y) {
            const auto* From = reinterpret_cast<const QRgb*>(SourceBits + Y * SourceStride);
            auto* To = reinterpret_cast<QRgb*>(OutlinedBits + Y * OutlinedStride);
            int Column = 0;
            for (auto Span = Band; Span != BandEnd; ++Span) {
                std::fill(To + Column, To + Span->left(), 0U);
                // Full alpha: drawn over the table, the colour lands unchanged.
                std::transform(From + Span->left(), From + Span->right() + 1, To + Span->left(),
                               [](QRgb Pixel) { return Pixel | 0xFF000000U; });
                Column = Span->right() + 1;
            }
            std::fill(To + Column, To + Width, 0U);
        }
        NextRow = Band->bottom() + 1;
        Band = BandEnd;
    }
    ClearRows(NextRow, Outlined.height());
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
                                     AtTheSameDensity(Canvas.DeviceScale(), FRatio);
    // On a screen of the picture's own density, every pixel of the turned bitmap on one pixel
    // of the screen, inside the outline traced at that density.
    const Vcl::TIcon* Dense = AtTheScreensDensity ? OutlinedBitmap(DeviceOutline()) : nullptr;
    if (Dense != nullptr) {
        // A picture whose size at the screen's density falls between whole pixels shows within
        // the pixels its rectangle covers, never over what lies beside it; at rest it shows
        // whole, its outermost rows and columns too, where its rectangle covers one pixel less
        // than it has, still within the control.
        const QPoint At = Canvas.DevicePixel(R.Left, R.Top);
        QRect Within = Canvas.DevicePixelsInside(R);
        if (FAngle == 0) {
            Within = (Within | QRect(At, Dense->Image().size())) &
                     Canvas.DevicePixelsInside(Vcl::TRect{0, 0, Width(), Height()});
        }
        Canvas.DrawDevicePixels(At, Dense->Image(), Within);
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
