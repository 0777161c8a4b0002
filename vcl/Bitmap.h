// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

#include "vcl/Canvas.h"
#include "vcl/Types.h"

class QPainter;

namespace Vcl {

class TGraphic : public TObject {
public:
    TNotifyEvent OnChange;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value); // a change raises OnChange
    virtual std::unique_ptr<TGraphic> Clone() const = 0;
    // Draws the whole graphic scaled into Rect of a painter, nearest neighbour.
    virtual void Draw(QPainter& Painter, const QRect& Rect) const = 0;

protected:
    void Changed();
    bool FTransparent = false;
};

// A copy of Raster in Format_RGB32 whose fourth byte is full in every pixel, as a surface
// with alpha must be handed a picture to show each colour unblended. A raster of blue, green,
// red, X bytes keeps its three bytes as stored, whatever its format says the fourth one is:
// the toolkit's own conversion from those bytes read as ARGB32 fills it. Another raster is
// widened to 32 bits. Null when there is no memory for the copy.
QImage WithFullFourthByte(const QImage& Raster);

enum class TPixelFormat { pfDevice, pf1bit, pf8bit, pf24bit, pf32bit };
using enum TPixelFormat;

// A bitmap over QImage. pf24bit rows hold blue, green, red bytes; pf32bit rows hold blue,
// green, red, X. Rows are stored top-down; ScanLine gives each row's address.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(const TBitmap& Source);
    TBitmap& operator=(const TBitmap&) = delete;
    ~TBitmap() override;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    // A new size keeps the content in its top-left part and fills the rest with the brush.
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetSize(int NewWidth, int NewHeight);
    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat Value); // keeps every colour
    std::uint8_t* ScanLine(int Row);
    const std::uint8_t* ScanLine(int Row) const;

    // The transparent colour with the flag bit 0x02000000: the colour set, or white for a
    // monochrome bitmap, or the bottom-left pixel's colour.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value);

    TCanvas& Canvas();
    // The raster itself. Setting it hands the bitmap ownership of a new raster.
    const QImage& Handle() const { return FImage; }
    void SetHandle(QImage Raster);
    void Assign(const TBitmap& Source);

    std::unique_ptr<TGraphic> Clone() const override;
    void Draw(QPainter& Painter, const QRect& Rect) const override;

private:
    const QImage& Masked() const;
    const QImage& Opaque() const;

    QImage FImage;
    // The size and format asked for, kept while the bitmap is empty (a zero width or height).
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    bool FHasTransparentColor = false;
    TColor FTransparentColor = clNone;
    std::unique_ptr<TCanvas> FCanvas;
    // The raster with its transparent colour cleared, for as long as raster and colour last.
    mutable QImage FMasked;
    mutable qint64 FMaskedKey = 0;
    mutable QRgb FMaskedColor = 0;
    // The raster with its X bytes full, while the raster lasts; null when they already are.
    mutable QImage FOpaque;
    mutable qint64 FOpaqueKey = 0;
};

} // namespace Vcl
