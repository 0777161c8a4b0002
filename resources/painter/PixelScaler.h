// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace DeckPainter {

// Pixel art blown up Scale times (2 or 3) by the Scale2x and Scale3x rules: each new pixel takes
// the colour of its source pixel or of one of that pixel's four neighbours, so a diagonal edge
// steps by the finer pixel and no colour is ever mixed. Any other Scale repeats every pixel.
// The result has Scale as its device pixel ratio.
QImage ScalePixelArt(const QImage& Picture, int Scale);

} // namespace DeckPainter
