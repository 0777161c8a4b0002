// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "vcl/Graphics.h"
#include "vcl/Types.h"

// The colour key: every card picture is recoloured once so that its white, black, red,
// yellow and blue carry the card's index, and the pixel shown under the cursor is decoded
// back to a card. Turning and painting copy pixels exactly, so the key survives on screen.
namespace ColorKey {

// The three bytes of a colour in the order of a 24-bit pixel in memory: blue, green, red.
std::array<std::uint8_t, 3> SplitColor(Vcl::TColor Color);

// The low three bytes are equal; the top byte is ignored.
bool SameRGB(Vcl::TColor A, Vcl::TColor B);

// Rewrites every pixel equal to FromColour into ToColour, only inside Frame when Inside is
// true, only outside it when false (right and bottom edges lie outside). Leaves the bitmap in
// 24 bits per pixel.
void ReplaceColorInFrame(Vcl::TBitmap& Bitmap, Vcl::TColor FromColour, Vcl::TColor ToColour,
                         bool Inside, const Vcl::TRect& Frame);

// Bakes the card index into the picture's key colours, in place, in 24 bits per pixel.
void EncodeCardIndex(Vcl::TBitmap& Bitmap, std::uint8_t Index);

// The card index a shown pixel carries, before the range check; -1 for no card.
int DecodeCardIndex(std::uint8_t R, std::uint8_t G, std::uint8_t B);

} // namespace ColorKey
