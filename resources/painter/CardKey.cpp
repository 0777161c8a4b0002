// SPDX-License-Identifier: MIT
#include "CardKey.h"

#include <limits>

namespace DeckPainter {

// Sorts colours into those that carry the card for the colour key and those that do not, and makes
// a finer drawing give the same answers as the 1x one. DrawInTheKeyOf1x draws at the wanted scale
// and, above 1, draws again at 1x as the reference. KeepTheKeyOf then compares the two pixel by
// pixel and rewrites those that disagree. Draw must therefore yield the same picture at both
// scales, its size growing by exactly Scale.
bool CarriesTheCard(QRgb Colour) {
    const int R = qRed(Colour);
    const int G = qGreen(Colour);
    const int B = qBlue(Colour);
    // The bounds differ on purpose, as in the key: 203 is strict for white but not for red, 128
    // inclusive for yellow's red but strict for its green. The table's teal fails every test.
    const bool White = R > 203 && G > 203 && B > 203;
    const bool Black = R < 64 && G < 64 && B < 64;
    const bool Red = R >= 203 && G < 64 && B < 64;
    const bool Yellow = R >= 128 && G > 128 && B < 64;
    const bool Blue = R < 128 && G < 128 && B > 128;
    return White || Black || Red || Yellow || Blue;
}

void KeepTheKeyOf(QImage& Fine, const QImage& Coarse) {
    // The widths alone give the scale, which is used for rows too, so Fine must be the same whole
    // multiple of Coarse in both directions.
    const int Scale = Fine.width() / Coarse.width();
    // The search reads this untouched copy, so a corrected pixel never becomes the source for a
    // later one.
    const QImage Drawn = Fine.copy();
    const auto WantedAt = [&](int X, int Y) {
        return CarriesTheCard(Coarse.pixel(X / Scale, Y / Scale));
    };
    for (int Y = 0; Y < Fine.height(); ++Y) {
        for (int X = 0; X < Fine.width(); ++X) {
            const bool Wanted = WantedAt(X, Y);
            if (CarriesTheCard(Drawn.pixel(X, Y)) == Wanted) {
                continue;
            }
            // Coarse's own colour is the fallback and agrees by definition, since Wanted was read
            // from that very pixel.
            QRgb Chosen = Coarse.pixel(X / Scale, Y / Scale);
            int Nearest = std::numeric_limits<int>::max();
            for (int DY = -Scale; DY <= Scale; ++DY) {
                for (int DX = -Scale; DX <= Scale; ++DX) {
                    const int NX = X + DX;
                    const int NY = Y + DY;
                    const int Distance = DX * DX + DY * DY;
                    // An equal distance is passed over, so of several nearest pixels the first in
                    // row order wins and the result is repeatable.
                    if (Distance >= Nearest || !Drawn.rect().contains(NX, NY) ||
                        CarriesTheCard(Drawn.pixel(NX, NY)) != Wanted ||
                        WantedAt(NX, NY) != Wanted) {
                        continue;
                    }
                    Nearest = Distance;
                    Chosen = Drawn.pixel(NX, NY);
                }
            }
            Fine.setPixel(X, Y, Chosen);
        }
    }
}

QImage DrawInTheKeyOf1x(const std::function<QImage(int Scale)>& Draw, int Scale) {
    QImage Picture = Draw(Scale);
    if (Scale > 1) {
        KeepTheKeyOf(Picture, Draw(1));
    }
    return Picture;
}

} // namespace DeckPainter
