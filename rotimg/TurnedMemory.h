// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <memory>

#include "rastercore/RotatePixels.h"

// The memory turned bitmaps are rendered into: rows on cache lines, and one block turned into
// again and again while only the bitmap shown holds it.
namespace RotImg {

// The bytes from one row of a turned bitmap to the next: its pixels rounded up to whole 64-byte
// cache lines, so that with its first row on a line every row starts on one.
qsizetype LineAlignedBytesPerLine(int Width);

// A 32-bit raster of Size in Format (RGB32, ARGB32 or ARGB32_Premultiplied) whose every row
// starts on a 64-byte cache line, as the turned bitmaps are made: the quarter turn writes its
// result's rows a line at a time, and rows off the lines cost it nearly half its speed. A null
// image when the memory for it cannot be had.
QImage LineAlignedRaster(const TRasterSize& Size, QImage::Format Format = QImage::Format_RGB32);

// The raster a turn is rendered into when Shown is the turned bitmap on show. The memory under
// Shown is turned into again when the turn fits in it and no one else holds an image over it (a
// copy of the turned bitmap, a pixmap made from it, an older turned bitmap kept by someone): so
// a large picture pays for mapping its pages on its first turn only. Otherwise fresh memory,
// which Memory then names. Memory holds nothing itself: the images over it do, and the last one
// to go frees it. A null image when there is no memory for a fresh raster.
QImage TurnedRaster(const TRasterSize& Size, QImage::Format Format, const QImage& Shown,
                    std::weak_ptr<QImage>& Memory);

} // namespace RotImg
