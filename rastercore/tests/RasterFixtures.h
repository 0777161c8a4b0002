// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "rastercore/RotatePixels.h"

namespace RotImgTest {

// A raster kept top-down, as people read pictures; the renderer's rasters count rows from the
// bottom, so conversions happen only at the edges of a test.
struct TopDownRaster {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels; // row 0 is the top row

    std::uint32_t At(int Column, int RowFromTop) const {
        return Pixels[static_cast<std::size_t>(RowFromTop) * Width + Column];
    }
    friend bool operator==(const TopDownRaster&, const TopDownRaster&) = default;
};

inline std::vector<std::uint32_t> BottomUp(const TopDownRaster& Raster) {
    std::vector<std::uint32_t> Rows;
    Rows.reserve(Raster.Pixels.size());
    for (int Row = Raster.Height - 1; Row >= 0; --Row) {
        for (int Column = 0; Column < Raster.Width; ++Column) {
            Rows.push_back(Raster.At(Column, Row));
        }
    }
    return Rows;
}

inline TopDownRaster FromBottomUp(const std::vector<std::uint32_t>& Rows, int Width, int Height) {
    TopDownRaster Raster{Width, Height, {}};
    for (int Row = Height - 1; Row >= 0; --Row) {
        for (int Column = 0; Column < Width; ++Column) {
            Raster.Pixels.push_back(Rows[static_cast<std::size_t>(Row) * Width + Column]);
        }
    }
    return Raster;
}

inline TopDownRaster RandomRaster(int Width, int Height, std::mt19937& Random) {
    TopDownRaster Raster{Width, Height, {}};
    Raster.Pixels.resize(static_cast<std::size_t>(Width) * Height);
    for (auto& Pixel : Raster.Pixels) {
        Pixel = static_cast<std::uint32_t>(Random()); // the X byte random too
    }
    return Raster;
}

// The flat-buffer form, with a result buffer of exactly the turned size, so that a write past
// its end trips the address sanitizer.
inline TopDownRaster Turn(const TopDownRaster& Picture, long double Angle,
                          std::uint32_t Background) {
    const RotImg::TRasterSize Size = RotImg::RotatedSize(Picture.Width, Picture.Height, Angle);
    std::vector<std::uint32_t> Result(static_cast<std::size_t>(Size.Width) * Size.Height);
    const std::vector<std::uint32_t> Source = BottomUp(Picture);
    RotImg::RotatePixels(Source.data(), Picture.Width, Picture.Height, Angle, Background,
                         Result.data());
    return FromBottomUp(Result, Size.Width, Size.Height);
}

// The turn written out pixel by pixel straight from its definition, sharing no code with the
// renderer: the yardstick every faster path is held to.
inline TopDownRaster ReferenceTurn(const TopDownRaster& Picture, long double Angle,
                                   std::uint32_t Background) {
    const long double Turns = Angle / 360.0L;
    const long double A = (Turns - std::trunc(Turns)) * 360.0L;
    const long double Theta = -A * std::numbers::pi_v<long double> / 180.0L;
    const std::int64_t C = static_cast<std::int64_t>(std::cos(Theta) * 65536.0L);
    const std::int64_t S = static_cast<std::int64_t>(std::sin(Theta) * 65536.0L);
    const std::int64_t W = Picture.Width;
    const std::int64_t H = Picture.Height;
    const std::int64_t NW = (std::abs(C) * W + std::abs(S) * H) / 65536;
    const std::int64_t NH = (std::abs(S) * W + std::abs(C) * H) / 65536;
    const std::int64_t hx = NW / 2 - ((NW % 2 == 0 && (A == 0 || A == -90)) ? 1 : 0);
    const std::int64_t hy = NH / 2 - ((NH % 2 == 0 && (A == 0 || A == 90)) ? 1 : 0);
    const auto FloorDiv = [](std::int64_t t) {
        return static_cast<std::int64_t>(std::floor(static_cast<long double>(t) / 65536.0L));
    };
    TopDownRaster Result{static_cast<int>(NW), static_cast<int>(NH), {}};
    for (std::int64_t RowFromTop = 0; RowFromTop < NH; ++RowFromTop) {
        const std::int64_t r = NH - 1 - RowFromTop;
        for (std::int64_t c = 0; c < NW; ++c) {
            const std::int64_t x = c - (NW - 1 - hx);
            const std::int64_t y = r - (NH - 1 - hy);
            const std::int64_t u = FloorDiv(x * C - y * S) + W / 2;
            const std::int64_t v = FloorDiv(x * S + y * C) + H / 2;
            const bool Inside = 0 <= u && u < W && 0 <= v && v < H;
            Result.Pixels.push_back(
                Inside ? Picture.At(static_cast<int>(u), static_cast<int>(H - 1 - v)) : Background);
        }
    }
    return Result;
}

} // namespace RotImgTest
