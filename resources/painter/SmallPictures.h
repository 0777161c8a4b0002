// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace DeckPainter {

// A queen of diamonds in a plainer style, opaque, in seven colours: white, black, red, yellow,
// two greys and a touch of magenta.
QImage DrawTemplate();

// The help glyph: a closed book with a question mark, opaque, in eight colours.
QImage DrawHelpGlyph();

} // namespace DeckPainter
