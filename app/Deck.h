// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "vcl/StdCtrls.h"

// The built-in deck: ace of spades, ten of hearts, jack of clubs, queen and king of hearts.
namespace Deck {

inline constexpr int CardWidth = 139;
inline constexpr int CardHeight = 213;

std::unique_ptr<Vcl::TImageList> Load();

} // namespace Deck
