// SPDX-License-Identifier: MIT
// The image adapter of the card table's control: its bitmaps through the renderer.
#include "rotimg/TurnedBitmap.h"

#include <cstdint>
#include <optional>

#include "rotimg/RotImg.h"
#include "rotimg/TurnedMemory.h"

namespace RotImg {
namespace {

// A colour as a pixel in memory: blue, green, red, X bytes.
std::uint32_t BackgroundPixel(Vcl::TColor Color) {
    const auto Value = static_cast<std::uint32_t>(Vcl::ColorToRGB(Color));
    const std::uint32_t Red = Value & 0xFF;
    const std::uint32_t Green = (Value >> 8) & 0xFF;
    const std::uint32_t Blue = (Value >> 16) & 0xFF;
    const std::uint32_t X = (Value >> 24) & 0xFF;
    return Blue | Green << 8 | Red << 16 | X << 24;
}

QImage FreshRaster(const TRasterSize& Size) {
    return LineAlignedRaster(Size);
}

} // namespace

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

std::unique_ptr<Vcl::TBitmap> RotateBitmap(const Vcl::TBitmap& Bitmap, Vcl::TColor BkColor,
                                           long double Angle) {
    return TurnedBitmap(Bitmap, BkColor, Angle, FreshRaster);
}

} // namespace RotImg
