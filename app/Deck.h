// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>

#include "vcl/StdCtrls.h"

// The built-in deck: ace of spades, ten of hearts, jack of clubs, queen and king of hearts.
namespace Deck {

inline constexpr int CardWidth = 139;
inline constexpr int CardHeight = 213;

std::unique_ptr<Vcl::TImageList> Load();

// Card Index's name as a French player says it ("As de pique"); empty for no card of the deck.
QString CardName(int Index);

} // namespace Deck
