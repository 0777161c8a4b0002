// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace DeckPainter {

// A queen of diamonds in a plainer style, opaque, in seven colours: white, black, red, yellow,
// two greys and a touch of magenta. A Scale above 1 draws it on a finer grid, held to the colour
// key of the 1x picture as the cards are.
QImage DrawTemplate(int Scale = 1);

// The help glyph: a closed book with a question mark, opaque, in eight colours; at a Scale above
// 1 its pixel art is scaled up in the same colours. The colour key never reads the button, so
// nothing holds the finer glyph to the places of the 1x colours.
QImage DrawHelpGlyph(int Scale = 1);

} // namespace DeckPainter
