// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

// The built-in deck: ace of spades, ten of hearts, jack of clubs, queen and king of hearts.
namespace Deck {

inline constexpr int CardWidth = 139;
inline constexpr int CardHeight = 213;

std::unique_ptr<Vcl::TImageList> Load();

// Card Index's name as a French player says it ("As de pique"); empty for no card of the deck.
QString CardName(int Index);

// The deck drawn finer for denser screens, each picture Scale times as many pixels each way.
struct TFinerDeck {
    int Scale;
    std::unique_ptr<Vcl::TImageList> Pictures;
};
// Every finer drawing the program carries, coarsest first; none when the deck is drawn at 1 only.
std::vector<TFinerDeck> LoadFiner();

// The program's icon at every size it is drawn at, each shown crisp where that size is asked
// for: in a title bar, a task bar, a dock, at any screen density.
QIcon ProgramIcon();

// The help glyph drawn finer for denser screens, coarsest first.
std::vector<QPixmap> FinerHelpGlyphs();

// The help glyph for a screen of device pixel ratio Ratio between the scales it is drawn at,
// made as a card's picture is (GetBitmap), with Ratio as its device pixel ratio; none where the
// glyph is drawn for that ratio or the ratio is 1 or less.
QPixmap HelpGlyphAt(qreal Ratio);

// Drawing brought to Grid by nearest-neighbour copying that keeps its outermost rows and
// columns: the first and the last pixel each way are the drawing's first and last, the rest
// evenly between. Every pixel is one of the drawing's. 32-bit.
QImage CopiedToGrid(const QImage& Drawing, QSize Grid);

// Picture Index as a card is built from it on a screen of device pixel ratio Ratio. Up to 1 it
// is the plain deck's picture as the image list gives it. Above, it is the drawing of the
// smallest scale that reaches Ratio (the finest drawing when none does), brought to the screen's
// grid of Ratio times the card's size, to the nearest pixel, by CopiedToGrid: every pixel is one
// the deck drew, so the colour key reads it as it reads the plain picture. The bitmap's device
// pixel ratio is then Ratio.
void GetBitmap(const Vcl::TImageList& Plain, const std::vector<TFinerDeck>& Finer, int Index,
               qreal Ratio, Vcl::TBitmap& Bitmap);

} // namespace Deck
