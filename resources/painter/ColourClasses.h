// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRgb>

#include <functional>

namespace DeckPainter {

// The classes the table's colour key sorts a pixel into, tested in this order: it recolours the
// white, black, red, yellow and blue ones with the card's index and leaves the rest alone.
enum class ColourClass { Teal, White, Black, Red, Yellow, Blue, Other };

ColourClass ClassOf(QRgb Colour);

// Holds the finer drawing Fine of a picture to the colour classes of the same picture at 1x,
// Coarse: where Fine puts a pixel into another class than Coarse has at its place, the pixel takes
// the colour of the nearest pixel of Fine that has the right class and lies where Coarse has that
// class too, or Coarse's own colour when none lies within one picture pixel.
void KeepColourClasses(QImage& Fine, const QImage& Coarse);

// Draw's picture at Scale, held to the colour classes of Draw's picture at 1x; at 1x just that.
QImage DrawInColourClassesOf1x(const std::function<QImage(int Scale)>& Draw, int Scale);

} // namespace DeckPainter
