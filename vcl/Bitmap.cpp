// SPDX-License-Identifier: MIT
#include "vcl/Bitmap.h"

#include <QPainter>

#include <algorithm>
#include <stdexcept>

#include "vcl/DevicePainting.h"

namespace Vcl {

namespace {

// pfDevice and pf32bit both leave the switch for RGB32, so changing a bitmap from one to the other
// relabels it without changing what its RGB32 raster holds.
QImage::Format ImageFormat(TPixelFormat Format) {
    switch (Format) {
    case pf1bit:
        return QImage::Format_Mono;
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf24bit:
        return QImage::Format_BGR888;
    case pfDevice:
    case pf32bit:
        break;
    }
    return QImage::Format_RGB32;
}

// Goes by depth alone: ARGB32 rasters, premultiplied or not, read back as pf32bit like RGB32, and
// pfDevice is never the answer.
TPixelFormat PixelFormatOf(const QImage& Image) {
    switch (Image.depth()) {
    case 1:
        return pf1bit;
    case 8:
        return pf8bit;
    case 24:
        return pf24bit;
    default:
        return pf32bit;
    }
}

// Rasters whose memory layout is what ScanLine promises are kept as they are; the others are
// converted to the nearest layout that is.
QImage WithKnownLayout(QImage Raster) {
    // A null raster has Format_Invalid and passes through, so SetHandle can be used to empty a
    // bitmap.
    switch (Raster.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return Raster;
    default:
        break;
    }
    // Another one-bit raster holds its pixels in the opposite bit order, which a reader of
    // ScanLine would see as mirrored groups of eight.
    if (Raster.depth() == 1)
        return Raster.convertToFormat(QImage::Format_Mono, ExactConversion);
    if (Raster.depth() == 24)
        return Raster.convertToFormat(QImage::Format_BGR888);
    // Whatever remains is widened to 32 bits, even an eight-bit greyscale raster, which therefore
    // ends up as pf32bit and not pf8bit.
    return Raster.convertToFormat(Raster.hasAlphaChannel() ? QImage::Format_ARGB32
                                                           : QImage::Format_RGB32);
}

// Filled at 32 bits first because a new one-bit or indexed raster has no colour table entry for
// Color yet; the conversion builds the table from the pixels it finds.
QImage FilledImage(int Width, int Height, TPixelFormat Format, const QColor& Color) {
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Color);
    return Image.convertToFormat(ImageFormat(Format), ExactConversion);
}

// The alternate-fill polygon region sampled at whole points, row by row: on row y an edge

} // namespace

void TGraphic::SetTransparent(bool Value) {
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    Changed();
}

void TGraphic::Changed() {
    if (OnChange)
        OnChange(this);
}

// The canvas holds the address of FImage and a callback on this object, so each bitmap needs a
// canvas of its own and must stay where it was built.
TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>(&FImage, [this] { Changed(); })) {}

// The raster is shared until one of the two bitmaps writes to it. OnChange and the drawing caches
// are not taken over: the copy starts with no listener and builds its caches when first drawn.
TBitmap::TBitmap(const TBitmap& Source)
    : TGraphic(), FImage(Source.FImage), FWidth(Source.FWidth), FHeight(Source.FHeight),
      FPixelFormat(Source.FPixelFormat), FHasTransparentColor(Source.FHasTransparentColor),
      FTransparentColor(Source.FTransparentColor),
      FCanvas(std::make_unique<TCanvas>(&FImage, [this] { Changed(); })) {
    FTransparent = Source.FTransparent;
    FCanvas->Brush = Source.FCanvas->Brush;
    FCanvas->Pen = Source.FCanvas->Pen;
}

TBitmap::~TBitmap() = default;

bool TBitmap::Empty() const {
    return FImage.isNull();
}

int TBitmap::Width() const {
    return FWidth;
}

int TBitmap::Height() const {
    return FHeight;
}

void TBitmap::SetWidth(int Value) {
    SetSize(Value, FHeight);
}

void TBitmap::SetHeight(int Value) {
    SetSize(FWidth, Value);
}

// The size is remembered even when no raster can exist. On a new bitmap SetWidth(100) gives 100 x
// 0 and no raster; SetHeight(50) then finds the width still there and makes a filled 100 x 50 one.
void TBitmap::SetSize(int NewWidth, int NewHeight) {
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == FWidth && NewHeight == FHeight)
        return;
    FWidth = NewWidth;
    FHeight = NewHeight;
    const QColor Fill = ToQColor(FCanvas->Brush.Color);
    if (NewWidth == 0 || NewHeight == 0) {
        FImage = QImage();
    } else if (FImage.isNull()) {
        FImage = FilledImage(NewWidth, NewHeight, FPixelFormat, Fill);
    } else {
        const QRegion Kept(FImage.rect());
        QImage Resized = FImage.copy(0, 0, NewWidth, NewHeight);
        // Growing 10 x 10 to 15 x 12 leaves a strip 5 wide at the right and one 2 high at the
        // bottom to fill. Shrinking leaves nothing, and the painter is not opened.
        const QRegion Fresh = QRegion(Resized.rect()) - Kept;
        if (!Fresh.isEmpty()) {
            PaintOnImage(Resized, [&](QPainter& Painter) {
                Painter.setCompositionMode(QPainter::CompositionMode_Source);
                for (const QRect& Part : Fresh)
                    Painter.fillRect(Part, Fill);
            });
        }
        FImage = std::move(Resized);
    }
    Changed();
}

TPixelFormat TBitmap::PixelFormat() const {
    return FPixelFormat;
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == FPixelFormat)
        return;
    FPixelFormat = Value;
    const QImage::Format Target = ImageFormat(Value);
    if (!FImage.isNull() && FImage.format() != Target)
        FImage = FImage.convertToFormat(Target, ExactConversion);
    Changed();
}

// Asking for a writable row detaches a shared raster, so copies of this bitmap keep their pixels.
// Writing through the pointer raises no OnChange. The check uses the raster's height, not FHeight,
// so every row of an empty bitmap throws.
std::uint8_t* TBitmap::ScanLine(int Row) {
    if (Row < 0 || Row >= FImage.height())
        throw std::out_of_range("TBitmap::ScanLine: row outside the bitmap");
    return FImage.scanLine(Row);
}

const std::uint8_t* TBitmap::ScanLine(int Row) const {
    if (Row < 0 || Row >= FImage.height())
        throw std::out_of_range("TBitmap::ScanLine: row outside the bitmap");
    return FImage.constScanLine(Row);
}

TColor TBitmap::TransparentColor() const {
    constexpr TColor Flag = 0x02000000;
    if (FHasTransparentColor)
        return ColorToRGB(FTransparentColor) | Flag;
    if (FImage.isNull() || FImage.depth() == 1)
        return clWhite | Flag;
    // A 32-bit pixel's colour is its three bytes as stored, whatever its fourth byte says.
    const QRgb BottomLeft =
        FImage.depth() == 32
            ? reinterpret_cast<const QRgb*>(FImage.constScanLine(FImage.height() - 1))[0]
            : FImage.pixel(0, FImage.height() - 1);
    // QRgb keeps red in its high colour byte and TColor in its low one, hence the rebuild: a
    // bottom-left pixel of 0xFFFF0000 gives 0x020000FF.
    return RGB(qRed(BottomLeft), qGreen(BottomLeft), qBlue(BottomLeft)) | Flag;
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (FHasTransparentColor && FTransparentColor == Value)
        return;
    FHasTransparentColor = true;
    FTransparentColor = Value;
    Changed();
}

TCanvas& TBitmap::Canvas() {
    return *FCanvas;
}

// A null raster sets the size to zero but leaves the pixel format, which the next SetSize uses for
// the raster it creates.
void TBitmap::SetHandle(QImage Raster) {
    FImage = WithKnownLayout(std::move(Raster));
    FWidth = FImage.width();
    FHeight = FImage.height();
    if (!FImage.isNull())
        FPixelFormat = PixelFormatOf(FImage);
    Changed();
}

// Brush, pen and OnChange stay this bitmap's own, unlike in the copy constructor, which takes
// brush and pen. FTransparent is set directly so that listeners hear of one change, after all
// fields agree.
void TBitmap::Assign(const TBitmap& Source) {
    if (&Source == this)
        return;
    FImage = Source.FImage;
    FWidth = Source.FWidth;
    FHeight = Source.FHeight;
    FPixelFormat = Source.FPixelFormat;
    FTransparent = Source.FTransparent;
    FHasTransparentColor = Source.FHasTransparentColor;
    FTransparentColor = Source.FTransparentColor;
    Changed();
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
    return std::make_unique<TBitmap>(*this);
}

QImage WithFullFourthByte(const QImage& Raster) {
    const QImage::Format Format = Raster.format();
    if (Format != QImage::Format_RGB32 && Format != QImage::Format_ARGB32 &&
        Format != QImage::Format_ARGB32_Premultiplied)
        return Raster.convertToFormat(QImage::Format_RGB32);
    // Read as ARGB32 the fourth byte is alpha, and the conversion to RGB32 fills it,
    // leaving the three colour bytes as they are.
    const QImage AsStored(Raster.constBits(), Raster.width(), Raster.height(),
                          Raster.bytesPerLine(), QImage::Format_ARGB32);
    // AsStored only borrows Raster's bytes; the conversion allocates its own, so the result may
    // outlive Raster.
    return AsStored.convertToFormat(QImage::Format_RGB32);
}

const QImage& TBitmap::Masked() const {
    const TColor Key = TransparentColor();
    // The mask drops the alpha that qRgb adds, leaving three colour bytes to compare.
    const QRgb KeyRgb = qRgb(GetRValue(Key), GetGValue(Key), GetBValue(Key)) & RGB_MASK;
    // Any write to the raster, even through ScanLine, gives it a new cache key.
    if (!FMasked.isNull() && FMaskedKey == FImage.cacheKey() && FMaskedColor == KeyRgb)
        return FMasked;
    FMasked = WithFullFourthByte(FImage);
    FMasked.reinterpretAsFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < FMasked.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(FMasked.scanLine(Y));
        for (int X = 0; X < FMasked.width(); ++X) {
            // Every pixel is opaque before this loop, so a cleared one, 0, stays distinct from
            // black, 0xFF000000.
            if ((Line[X] & RGB_MASK) == KeyRgb)
                Line[X] = 0;
        }
    }
    FMaskedKey = FImage.cacheKey();
    FMaskedColor = KeyRgb;
    return FMasked;
}

const QImage& TBitmap::Opaque() const {
    // The toolkit copies a 32-bit raster's fourth byte onto a surface with alpha as its
    // transparency; here it is X, so a raster whose X bytes are not all full is drawn
    // through a copy in which they are. Any write to the raster gives it a new cache key.
    if (FImage.format() != QImage::Format_RGB32)
        return FImage;
    // The key is recorded even when no copy proves necessary, so an unchanged raster is scanned
    // once and not at every draw.
    if (FOpaqueKey != FImage.cacheKey()) {
        FOpaqueKey = FImage.cacheKey();
        FOpaque = QImage();
        for (int Y = 0; Y < FImage.height() && FOpaque.isNull(); ++Y) {
            const auto* Line = reinterpret_cast<const QRgb*>(FImage.constScanLine(Y));
            if (std::any_of(Line, Line + FImage.width(),
                            [](QRgb Pixel) { return qAlpha(Pixel) != 0xFF; }))
                FOpaque = WithFullFourthByte(FImage);
        }
    }
    return FOpaque.isNull() ? FImage : FOpaque;
}

// Const, yet it may refill the mutable caches, so one bitmap must not be drawn from two threads at
// once.
void TBitmap::Draw(QPainter& Painter, const QRect& Rect) const {
    if (Empty() || Rect.isEmpty())
        return;
    DrawImageCrisp(Painter, Rect, FTransparent ? Masked() : Opaque());
}

} // namespace Vcl
