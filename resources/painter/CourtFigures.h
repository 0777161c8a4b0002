// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace DeckPainter {

// The upper half of each court figure, drawn on a card-sized layer. The caller keeps only what
// lies above the divide of the frame and turns it to make the lower half.
void DrawJackOfClubs(QImage& Layer);
void DrawQueenOfHearts(QImage& Layer);
void DrawKingOfHearts(QImage& Layer);

} // namespace DeckPainter
