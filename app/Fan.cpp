// SPDX-License-Identifier: MIT
#include "app/Fan.h"

#include <cmath>
#include <numbers>

namespace Fan {
namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr long double Across = 150; // offset across the direction, pixels

int Round(long double Value) {
    return static_cast<int>(std::rint(Value));
}

} // namespace

TCentre Centre(int Width, int Height, int StatusBarHeight, int TopBarHeight) {
    const int cx = Round(Width * 0.25L);
    const int cy = Round((Height - StatusBarHeight - TopBarHeight) * 0.45L);
    // The radius comes from the rounded cx: a width of 973 gives cx 243 and r 61.
    return {cx, cy, Round(cx * 0.25L)};
}

TPlace Place(const TCentre& Centre, int Index, int Count) {
    const long double n = Count;
    // Dividing by the floating n keeps fractions of a degree. Five cards lean 48, 36, 24, 12 and 0
    // degrees.
    const long double Angle = 48 - 60 * Index / n;
    const long double d = (34 + 100 * Index / n) * Pi / 180;
    const long double Normal = d - Pi / 2;
    // With cx 243 and r 61, card 0 has d at 34 degrees and gets Left 243 + 33 = 276 and Top cy -
    // 158.
    return {Angle, Centre.cx - Round(Centre.r * std::cos(d) - Across * std::cos(Normal)),
            Centre.cy - Round(Centre.r * std::sin(d) - Across * std::sin(Normal))};
}

} // namespace Fan
