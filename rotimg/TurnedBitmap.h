// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "rotimg/TurnedImage.h"
#include "vcl/Bitmap.h"

namespace RotImg {

// The turn of RotateBitmap, rendered into the raster that RasterFor hands out for the turned
// size; nullptr when there is no memory for it or for the picture widened.
std::unique_ptr<Vcl::TBitmap> TurnedBitmap(const Vcl::TBitmap& Bitmap, Vcl::TColor BkColor,
                                           long double Angle, const TRasterFor& RasterFor);

} // namespace RotImg
