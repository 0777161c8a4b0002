// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>

#include "rastercore/RotatePixels.h"

// The renderer core seen from the toolkit's images: a picture's rows read where they lie, the
// turn written straight into the raster that will be shown.
namespace RotImg {

// Whether the core reads Format's pixels as they are stored: four bytes blue, green, red and a
// fourth one that travels with them, a premultiplied alpha included.
bool HoldsBlueGreenRedX(QImage::Format Format);

// Picture in a form the core reads: a raster of four bytes a pixel as it is, any other widened
// without losing a colour, to ARGB32 when it has alpha and to RGB32 when not. Null when there is
// no memory for the widened copy.
QImage FourBytesAPixel(const QImage& Picture);

// Hands out the raster a turn of the given size is written into; null when it has no memory.
using TRasterFor = std::function<QImage(const TRasterSize&)>;

// Picture, of four bytes a pixel, turned by Angle degrees into the raster RasterFor hands out,
// with Background wherever the turned picture does not reach, and the picture's device pixel
// ratio. A null image when there is nothing to turn (an empty picture, a non-finite angle, a
// turned side beyond the renderer's reach); no value when the memory for the raster cannot be
// had, and then nothing is written.
std::optional<QImage> TurnPixels(const QImage& Picture, long double Angle, std::uint32_t Background,
                                 const TRasterFor& RasterFor);

} // namespace RotImg
