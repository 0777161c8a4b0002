// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "vcl/Types.h"

namespace VclTest {

// The suites of the test program; main runs them in turn.
int RunTypesTests(int argc, char** argv);
int RunClassicColourTests(int argc, char** argv);
int RunBitmapTests(int argc, char** argv);
int RunPictureTests(int argc, char** argv);
int RunControlTests(int argc, char** argv);

// A raster where neighbouring pixels differ in every direction, so a shift by one pixel, a
// flip or a blend shows.
inline QImage Pattern(int Width, int Height, QImage::Format Format = QImage::Format_RGB32) {
    QImage Image(Width, Height, QImage::Format_RGB32);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Image.setPixel(X, Y,
                           qRgb((X * 29 + 7) % 240, (Y * 37 + 11) % 240, (X * 5 + Y * 3) % 240));
    return Image.convertToFormat(Format);
}

inline QString Hex(QRgb Pixel) {
    return QStringLiteral("#%1").arg(Pixel & RGB_MASK, 6, 16, QLatin1Char('0'));
}

// Empty when every pixel of Image has the colour Expected gives for it; otherwise names the
// first pixel that does not, and how many differ.
inline QString Mismatches(const QImage& Image, const std::function<QRgb(int X, int Y)>& Expected) {
    QString First;
    int Count = 0;
    for (int Y = 0; Y < Image.height(); ++Y) {
        for (int X = 0; X < Image.width(); ++X) {
            const QRgb Want = Expected(X, Y) & RGB_MASK;
            const QRgb Got = Image.pixel(X, Y) & RGB_MASK;
            if (Want == Got)
                continue;
            if (Count++ == 0)
                First = QStringLiteral("(%1,%2) is %3, expected %4")
                            .arg(X)
                            .arg(Y)
                            .arg(Hex(Got), Hex(Want));
        }
    }
    return Count == 0 ? QString()
                      : QStringLiteral("%1 pixels differ, first %2").arg(Count).arg(First);
}

inline QRgb ToRgb(Vcl::TColor Color) {
    const Vcl::TColor Resolved = Vcl::ColorToRGB(Color);
    return qRgb(Vcl::GetRValue(Resolved), Vcl::GetGValue(Resolved), Vcl::GetBValue(Resolved));
}

} // namespace VclTest
