// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Screen {

// The least depth the card table can be drawn at. Below it the screen holds a palette, on
// which the toolkit's own painting fails (a focused line edit's cursor takes the program down).
constexpr int LeastDepth = 15;

// Why the card table cannot show on a screen of Depth bits a pixel, as the user is told it
// before the program ends; empty where it can.
QString UnusableReason(int Depth);

} // namespace Screen
