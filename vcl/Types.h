// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

class QColor;
class QRect;

// The small component layer the card table and its rotating image control are written
// against, standing on Qt. Only what the program uses is here.
namespace Vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A failure that escapes an event handler goes to the application's error box, and the
// program goes on. Under a plain QApplication, which has no such box, it is told with qWarning
// and the event it broke off ends there. The failure must not unwind through the toolkit's own
// frames, which are not built to be unwound, so every call of a handler from the toolkit runs
// through here.
void ReportFailure(const std::exception& Failure);

// Whether an event is still handed to its next handler after one failed: under the application
// object, whose box has shown the failure, it is; under a plain QApplication it ends.
bool EventGoesOnAfterFailure();

template <typename Handler> bool RunHandler(Handler&& Call) {
    try {
        Call();
        return true;
    } catch (const std::exception& Failure) {
        ReportFailure(Failure);
        return false;
    }
}

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom edges lie outside the rectangle.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int X, int Y) const { return Left <= X && X < Right && Top <= Y && Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

void OffsetRect(TRect& Rect, int DX, int DY);

// Red in bits 0-7, green in 8-15, blue in 16-23; negative values are system colours.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;

// System colours: the high bit set, the low byte names the role.
inline constexpr TColor SystemColor(int Role) {
    return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(Role));
}
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clInfoBk = SystemColor(24);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clGrayText = SystemColor(17);

// A system colour resolved from the application palette (standard desktop colours when no
// application exists yet); any other value with its top byte kept.
TColor ColorToRGB(TColor Color);

inline constexpr std::uint8_t GetRValue(TColor Color) {
    return Color & 0xFF;
}
inline constexpr std::uint8_t GetGValue(TColor Color) {
    return (Color >> 8) & 0xFF;
}
inline constexpr std::uint8_t GetBValue(TColor Color) {
    return (Color >> 16) & 0xFF;
}
inline constexpr TColor RGB(int R, int G, int B) {
    return (R & 0xFF) | (G & 0xFF) << 8 | (B & 0xFF) << 16;
}

QColor ToQColor(TColor Color); // resolves system colours, opaque
TColor FromQColor(const QColor& Color);
QRect ToQRect(const TRect& Rect);
TRect FromQRect(const QRect& Rect);

// A * B / C with a 64-bit product, rounded half away from zero; -1 when C is 0 or the
// result does not fit in 32 bits.
int MulDiv(int A, int B, int C);

} // namespace Vcl
