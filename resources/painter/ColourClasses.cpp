// SPDX-License-Identifier: MIT
#include "ColourClasses.h"

#include <limits>

namespace DeckPainter {

// Sorts colours into the key's classes and makes a finer drawing fall into the same classes as the
// 1x one, place by place. DrawInColourClassesOf1x supplies both drawings, the second only above
// 1x, and KeepColourClasses corrects the finer one in place. The first matching test decides a
// pixel's class; teal is one exact colour, while the others cover ranges. Both drawings must show
// the same picture, with Fine a whole multiple of Coarse in width and height.
ColourClass ClassOf(QRgb Colour) {
    const int R = qRed(Colour);
    const int G = qGreen(Colour);
    const int B = qBlue(Colour);
    // The bounds differ on purpose, as in the key: 203 is strict for white but not for red, 128
    // inclusive for yellow's red but strict for its green.
    if (R == 0 && G == 128 && B == 128) {
        return ColourClass::Teal;
    }
    if (R > 203 && G > 203 && B > 203) {
        return ColourClass::White;
    }
    if (R < 64 && G < 64 && B < 64) {
        return ColourClass::Black;
    }
    if (R >= 203 && G < 64 && B < 64) {
        return ColourClass::Red;
    }
    if (R >= 128 && G > 128 && B < 64) {
        return ColourClass::Yellow;
    }
    if (R < 128 && G < 128 && B > 128) {
        return ColourClass::Blue;
    }
    return ColourClass::Other;
}

void KeepColourClasses(QImage& Fine, const QImage& Coarse) {
    const int Scale = Fine.width() / Coarse.width();
    // Candidates come from the drawing as it was before any correction, so replaced colours do not
    // spread from pixel to pixel.
    const QImage Drawn = Fine.copy();
    const auto CoarseClass = [&](int X, int Y) {
        return ClassOf(Coarse.pixel(X / Scale, Y / Scale));
    };
    for (int Y = 0; Y < Fine.height(); ++Y) {
        for (int X = 0; X < Fine.width(); ++X) {
            // The class itself must match: a red pixel where Coarse is black is replaced, although
            // the key recolours both.
            const ColourClass Wanted = CoarseClass(X, Y);
            if (ClassOf(Drawn.pixel(X, Y)) == Wanted) {
                continue;
            }
            QRgb Chosen = Coarse.pixel(X / Scale, Y / Scale);
            int Nearest = std::numeric_limits<int>::max();
            for (int DY = -Scale; DY <= Scale; ++DY) {
                for (int DX = -Scale; DX <= Scale; ++DX) {
                    const int NX = X + DX;
                    const int NY = Y + DY;
                    const int Distance = DX * DX + DY * DY;
                    // At Scale 2 the search covers 5 by 5 pixels, where a straight neighbour at
                    // squared distance 1 beats a diagonal one at 2. The bounds test comes before
                    // the pixel is read, since the square reaches over the edges.
                    if (Distance >= Nearest || !Drawn.rect().contains(NX, NY) ||
                        ClassOf(Drawn.pixel(NX, NY)) != Wanted || CoarseClass(NX, NY) != Wanted) {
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

QImage DrawInColourClassesOf1x(const std::function<QImage(int Scale)>& Draw, int Scale) {
    QImage Picture = Draw(Scale);
    if (Scale > 1) {
        KeepColourClasses(Picture, Draw(1));
    }
    return Picture;
}

} // namespace DeckPainter
