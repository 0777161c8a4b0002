// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRegion>

// Where a turned picture lies in its turned bitmap, and how it is shown there.
namespace RotImg {

// The D x D square that holds a W x H picture at every angle: its diagonal, rounded half to
// even.
int DiagonalSize(int W, int H);

// The outline of a W x H picture turned by Angle into an RW x RH turned bitmap, in that bitmap's
// own pixels: the picture's corners turned, filled by the even-odd rule, within the bitmap.
QRegion TurnedOutline(int W, int H, long double Angle, int RW, int RH);

// Turned's pixels inside Shown (in its own pixels) and clear around them, premultiplied, so
// that one plain draw shows the turned picture and leaves what lies beneath around it, with no
// clip region to walk. An RGB32 raster's pixels come out opaque, their fourth byte whatever it
// held; a premultiplied raster's keep their alpha, to be drawn source-over. Null when there is
// no memory for it.
QImage OutlinedImage(const QImage& Turned, const QRegion& Shown);

} // namespace RotImg
