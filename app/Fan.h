// SPDX-License-Identifier: MIT
#pragma once

// Where the fan lays each card: about a centre a quarter of the way across the window and a
// little above the middle of the table, each card further round and less inclined.
namespace Fan {

struct TCentre {
    int cx;
    int cy;
    int r; // radius of the circle the cards' squares are placed from
    friend bool operator==(const TCentre&, const TCentre&) = default;
};

struct TPlace {
    long double Angle; // the card's inclination, degrees
    int Left;          // the card square's top-left corner
    int Top;
};

// Width and Height are the window's outer size; the table lies between the top bar and the
// status bar.
TCentre Centre(int Width, int Height, int StatusBarHeight, int TopBarHeight);

// Card Index of Count, for a square of the deck's size.
TPlace Place(const TCentre& Centre, int Index, int Count);

} // namespace Fan
