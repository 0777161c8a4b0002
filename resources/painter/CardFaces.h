// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

#include <array>

namespace DeckPainter {

inline constexpr int CardWidth = 139;
inline constexpr int CardHeight = 213;

enum class Rank { Ace, Ten, Jack, Queen, King };

struct CardDesign {
    QString FileName;
    Rank Value;
    // The queen and king are laid on the table through a mask of all their pure white, so the
    // face shows the table through; the other cards mask only the corners outside the outline.
    bool MasksAllWhite;
};

// The five cards of the table, in the order the table deals them.
const std::array<CardDesign, 5>& Cards();

// The finished card: 8-bit ARGB whose alpha is a one-bit mask, masked pixels white. At a Scale
// above 1 the card is drawn again on a grid Scale times finer, its pixels carrying the card
// exactly where those of the card at 1x do, so the colour key finds it on the same places.
QImage DrawCard(const CardDesign& Design, int Scale = 1);

} // namespace DeckPainter
