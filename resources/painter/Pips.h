// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>

namespace DeckPainter {

enum class Suit { Spades, Hearts, Clubs, Diamonds };

// A pip Width x Height pixels centred on Centre. The pip is made left-right symmetric pixel for
// pixel, so an odd Width gives a pip with a middle column.
void DrawPip(QImage& Target, Suit Which, QPoint Centre, int Width, int Height, QRgb Colour);

// The small hand-set pip under the corner index, 9 pixels wide, Top its first row.
void DrawCornerPip(QImage& Target, Suit Which, int CentreX, int Top, QRgb Colour);

// The hand-set corner index ("A", "10", "J", "Q", "K"), 13 rows tall, centred on CentreX.
void DrawCornerIndex(QImage& Target, const char* Index, int CentreX, int Top, QRgb Colour);

} // namespace DeckPainter
