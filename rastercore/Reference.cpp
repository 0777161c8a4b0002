// SPDX-License-Identifier: MIT
// The turn pixel by pixel as the rule reads: the yardstick of the fast paths.
#include "rastercore/Kernels.h"

namespace RotImg {

using Internal::CheckTurn;
using Internal::TTurnCheck;

bool RotatePixelsReference(TConstRasterView Picture, long double Angle, std::uint32_t Background,
                           TRasterView Result) {
    const TTurnGeometry G = TurnGeometry(Picture.Width, Picture.Height, Angle);
    // Ready means the result is exactly NW by NH with both pointers set, which the loops rely on;
    // an empty result succeeds even with null pointers.
    switch (CheckTurn(G, Picture, Result)) {
    case TTurnCheck::Refused:
        return false;
    case TTurnCheck::NothingToDraw:
        return true;
    case TTurnCheck::Ready:
        break;
    }
    for (int r = 0; r < G.NH; ++r) {
        std::uint32_t* Out = Result.Bottom + r * Result.Stride;
        for (int c = 0; c < G.NW; ++c) {
            // For an even NW of 4 at angle 0, hx is 1 and cx is 2, so x = c - 2 and u = c: an
            // exact copy.
            const std::int32_t x = c - (G.NW - 1 - G.hx);
            const std::int32_t y = r - (G.NH - 1 - G.hy);
            // The shift rounds down, so -1 gives -1; division would give 0 and widen the centre
            // pixel.
            const std::int32_t u = ((x * G.C - y * G.S) >> 16) + G.cx;
            const std::int32_t v = ((x * G.S + y * G.C) >> 16) + G.cy;
            Out[c] = 0 <= u && u < G.W && 0 <= v && v < G.H ? Picture.Bottom[v * Picture.Stride + u]
                                                            : Background;
        }
    }
    return true;
}

} // namespace RotImg
