// SPDX-License-Identifier: MIT
#include "PixelScaler.h"

#include <algorithm>

namespace DeckPainter {

namespace {

// A pixel and its eight neighbours, the picture's own edge pixels standing in beyond its rim.
struct Neighbourhood {
    QRgb A, B, C, D, E, F, G, H, I; // row by row: A B C over D E F over G H I

    Neighbourhood(const QImage& Picture, int X, int Y) {
        const auto At = [&](int DX, int DY) {
            // Clamping makes a neighbour beyond the rim equal to the nearest edge pixel: at X = 0,
            // D reads the same pixel as E.
            return Picture.pixel(std::clamp(X + DX, 0, Picture.width() - 1),
                                 std::clamp(Y + DY, 0, Picture.height() - 1));
        };
        A = At(-1, -1), B = At(0, -1), C = At(1, -1);
        D = At(-1, 0), E = At(0, 0), F = At(1, 0);
        G = At(-1, 1), H = At(0, 1), I = At(1, 1);
    }
};

void Scale2x(const Neighbourhood& N, QRgb (&Out)[2][2]) {
    // If two opposite neighbours match, the pixel lies in a flat area or on a straight edge, and
    // the whole block keeps its colour.
    const bool Edge = N.B != N.H && N.D != N.F;
    // With D and B red and E, F and H white, just this corner turns red, which cuts the step of
    // the diagonal.
    Out[0][0] = Edge && N.D == N.B ? N.D : N.E;
    Out[0][1] = Edge && N.B == N.F ? N.F : N.E;
    Out[1][0] = Edge && N.D == N.H ? N.D : N.E;
    Out[1][1] = Edge && N.H == N.F ? N.F : N.E;
}

void Scale3x(const Neighbourhood& N, QRgb (&Out)[3][3]) {
    const bool Edge = N.B != N.H && N.D != N.F;
    const bool UpLeft = Edge && N.D == N.B;
    const bool UpRight = Edge && N.B == N.F;
    const bool DownLeft = Edge && N.D == N.H;
    const bool DownRight = Edge && N.H == N.F;
    Out[0][0] = UpLeft ? N.D : N.E;
    // A middle cell follows a cut corner beside it only if E differs from the corner at the far
    // end of that side. If E equals C, its colour runs on that way and the cell keeps it.
    Out[0][1] = (UpLeft && N.E != N.C) || (UpRight && N.E != N.A) ? N.B : N.E;
    Out[0][2] = UpRight ? N.F : N.E;
    Out[1][0] = (UpLeft && N.E != N.G) || (DownLeft && N.E != N.A) ? N.D : N.E;
    Out[1][1] = N.E;
    Out[1][2] = (UpRight && N.E != N.I) || (DownRight && N.E != N.C) ? N.F : N.E;
    Out[2][0] = DownLeft ? N.D : N.E;
    Out[2][1] = (DownLeft && N.E != N.I) || (DownRight && N.E != N.G) ? N.H : N.E;
    Out[2][2] = DownRight ? N.F : N.E;
}

template <int Scale>
void Blow(const QImage& Picture, QImage& Result,
          void (*Rule)(const Neighbourhood&, QRgb (&)[Scale][Scale])) {
    // The block is reused from pixel to pixel, so a rule has to set each cell. At Scale 3 source
    // pixel (2, 1) fills columns 6 to 8 and rows 3 to 5.
    QRgb Block[Scale][Scale];
    for (int Y = 0; Y < Picture.height(); ++Y) {
        for (int X = 0; X < Picture.width(); ++X) {
            Rule(Neighbourhood(Picture, X, Y), Block);
            for (int Row = 0; Row < Scale; ++Row) {
                for (int Column = 0; Column < Scale; ++Column) {
                    Result.setPixel(Scale * X + Column, Scale * Y + Row, Block[Row][Column]);
                }
            }
        }
    }
}

} // namespace

QImage ScalePixelArt(const QImage& Picture, int Scale) {
    if (Scale <= 1) {
        return Picture;
    }
    QImage Result(Picture.size() * Scale, Picture.format());
    if (Scale == 2) {
        Blow<2>(Picture, Result, Scale2x);
    } else if (Scale == 3) {
        Blow<3>(Picture, Result, Scale3x);
    } else {
        Result =
            Picture.scaled(Picture.size() * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // Set last, because the plain scaling above replaces Result together with its ratio.
    Result.setDevicePixelRatio(Scale);
    return Result;
}

} // namespace DeckPainter
