// SPDX-License-Identifier: MIT
#include "rotimg/TurnedOutline.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "rastercore/RotatePixels.h"
#include "vcl/Regions.h"

namespace RotImg {

int DiagonalSize(int W, int H) {
    const std::int64_t Squares =
        static_cast<std::int64_t>(W) * W + static_cast<std::int64_t>(H) * H;
    return static_cast<int>(std::rint(std::sqrt(static_cast<long double>(Squares))));
}

QRegion TurnedOutline(int W, int H, long double Angle, int RW, int RH) {
    TPoint Corners[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    RotatePoints(Corners, 3, Angle, W, H, RW, RH);
    QPolygon Outline;
    for (const TPoint& Corner : Corners) {
        Outline << QPoint(Corner.X, Corner.Y);
    }
    return Vcl::PolygonRegion(Outline, Qt::OddEvenFill) & QRect(0, 0, RW, RH);
}

QImage OutlinedImage(const QImage& Turned, const QRegion& Shown) {
    // Full alpha for a raster of X bytes: drawn over what lies beneath, the colour lands
    // unchanged.
    const QRgb Opaque = Turned.format() == QImage::Format_ARGB32_Premultiplied ? 0U : 0xFF000000U;
    QImage Outlined(Turned.size(), QImage::Format_ARGB32_Premultiplied);
    if (Outlined.isNull()) {
        return {};
    }
    // Written in one pass, row by row: clear up to each span of the outline, the span's
    // pixels, clear after the last. The region's rectangles come in bands of equal rows,
    // sorted left to right within a band.
    const std::uint8_t* SourceBits = Turned.constBits();
    std::uint8_t* OutlinedBits = Outlined.bits();
    const qsizetype SourceStride = Turned.bytesPerLine();
    const qsizetype OutlinedStride = Outlined.bytesPerLine();
    const int Width = Outlined.width();
    const auto ClearRows = [&](int From, int To) {
        for (int Y = From; Y < To; ++Y) {
            std::fill_n(reinterpret_cast<QRgb*>(OutlinedBits + Y * OutlinedStride), Width, 0U);
        }
    };
    const QRegion Inside = Shown & Outlined.rect();
    int NextRow = 0;
    for (auto Band = Inside.begin(); Band != Inside.end();) {
        auto BandEnd = Band;
        while (BandEnd != Inside.end() && BandEnd->top() == Band->top()) {
            ++BandEnd;
        }
        ClearRows(NextRow, Band->top());
        for (int Y = Band->top(); Y <= Band->bottom(); ++Y) {
            const auto* From = reinterpret_cast<const QRgb*>(SourceBits + Y * SourceStride);
            auto* To = reinterpret_cast<QRgb*>(OutlinedBits + Y * OutlinedStride);
            int Column = 0;
            for (auto Span = Band; Span != BandEnd; ++Span) {
                std::fill(To + Column, To + Span->left(), 0U);
                std::transform(From + Span->left(), From + Span->right() + 1, To + Span->left(),
                               [Opaque](QRgb Pixel) { return Pixel | Opaque; });
                Column = Span->right() + 1;
            }
            std::fill(To + Column, To + Width, 0U);
        }
        NextRow = Band->bottom() + 1;
        Band = BandEnd;
    }
    ClearRows(NextRow, Outlined.height());
    return Outlined;
}

} // namespace RotImg
