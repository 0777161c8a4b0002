// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRgb>

#include <functional>

namespace DeckPainter {

// Whether the table's colour key bakes the card's index into this colour: the white, black, red,
// yellow and blue the key knows. Everything else, the card's grey outline and the green among
// them, the key leaves as it is, and it reads as no card.
bool CarriesTheCard(QRgb Colour);

// Holds the finer drawing Fine of a picture to the colour key of the same picture at 1x, Coarse:
// a pixel of Fine carries the card exactly where the pixel of Coarse at its place does. Where the
// finer drawing disagrees, the pixel takes the colour of the nearest pixel of Fine that agrees
// and lies where Coarse is of the same kind too, or Coarse's own colour when none lies within one
// picture pixel. So the key finds the card on the very same places at both scales.
void KeepTheKeyOf(QImage& Fine, const QImage& Coarse);

// Draw's picture at Scale, held to the colour key of Draw's picture at 1x; at 1x just that.
QImage DrawInTheKeyOf1x(const std::function<QImage(int Scale)>& Draw, int Scale);

} // namespace DeckPainter
