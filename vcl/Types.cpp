// SPDX-License-Identifier: MIT
#include "vcl/Types.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QRect>

#include <limits>
#include <optional>

namespace Vcl {

namespace {

// The colours of a plain desktop, for system colours asked before any application exists.
TColor ClassicSystemColor(TColor Color) {
    switch (Color) {
    case clWindow:
    case clHighlightText:
        return clWhite;
    case clBtnFace:
        return RGB(240, 240, 240);
    case clHighlight:
        return RGB(0, 120, 215);
    case clInfoBk:
        return RGB(255, 255, 225);
    case clGrayText:
        return RGB(109, 109, 109);
    // Black also serves the text roles, such as clBtnText and clWindowText, and roles without a
    // constant.
    default:
        return clBlack;
    }
}

std::optional<QColor> PaletteColor(const QPalette& Palette, TColor Color) {
    // The Active group is read, so the colours do not change when a window loses the focus; grey
    // text is the exception, taken from the Disabled group.
    switch (Color) {
    case clWindow:
        return Palette.color(QPalette::Active, QPalette::Base);
    case clWindowText:
        return Palette.color(QPalette::Active, QPalette::Text);
    case clBtnFace:
        return Palette.color(QPalette::Active, QPalette::Button);
    case clBtnText:
        return Palette.color(QPalette::Active, QPalette::ButtonText);
    case clHighlight:
        return Palette.color(QPalette::Active, QPalette::Highlight);
    case clHighlightText:
        return Palette.color(QPalette::Active, QPalette::HighlightedText);
    case clInfoBk:
        return Palette.color(QPalette::Active, QPalette::ToolTipBase);
    case clInfoText:
        return Palette.color(QPalette::Active, QPalette::ToolTipText);
    case clGrayText:
        return Palette.color(QPalette::Disabled, QPalette::Text);
    default:
        // No palette role fits; ColorToRGB then falls back on the classic colours.
        return std::nullopt;
    }
}

} // namespace

void OffsetRect(TRect& Rect, int DX, int DY) {
    Rect.Left += DX;
    Rect.Right += DX;
    Rect.Top += DY;
    Rect.Bottom += DY;
}

TColor ColorToRGB(TColor Color) {
    if (Color >= 0)
        return Color;
    // The low byte names the role.
    const TColor System = SystemColor(Color & 0xFF);
    // The palette belongs to a GUI application, so a plain QCoreApplication gets the classic
    // colours, as does no application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const auto Resolved = PaletteColor(QGuiApplication::palette(), System))
            return FromQColor(*Resolved);
    }
    return ClassicSystemColor(System);
}

QColor ToQColor(TColor Color) {
    const TColor Resolved = ColorToRGB(Color);
    // The top byte is dropped here, so clNone (0x1FFFFFFF) comes out white.
    return QColor(GetRValue(Resolved), GetGValue(Resolved), GetBValue(Resolved));
}

TColor FromQColor(const QColor& Color) {
    return RGB(Color.red(), Color.green(), Color.blue());
}

QRect ToQRect(const TRect& Rect) {
    return QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

TRect FromQRect(const QRect& Rect) {
    // Computed from the size, because QRect::right() and bottom() name the last pixel inside:
    // QRect(2, 3, 4, 5) becomes {2, 3, 6, 8}.
    return {Rect.x(), Rect.y(), Rect.x() + Rect.width(), Rect.y() + Rect.height()};
}

int MulDiv(int A, int B, int C) {
    if (C == 0)
        return -1;
    const std::int64_t Product = static_cast<std::int64_t>(A) * B;
    const std::int64_t Divisor = C;
    // Magnitudes stay below 2^63 even for the most negative operands.
    const std::int64_t N = Product < 0 ? -Product : Product;
    const std::int64_t D = Divisor < 0 ? -Divisor : Divisor;
    std::int64_t Quotient = N / D;
    // Rounds on magnitudes, the sign being put back afterwards: 7 * 1 / 2 is 3 with remainder 1,
    // and 2 >= 2 lifts it to 4; -7 * 1 / 2 gives -4.
    if (2 * (N % D) >= D)
        ++Quotient;
    if ((Product < 0) != (Divisor < 0))
        Quotient = -Quotient;
    // A caller can't tell this -1 from a true quotient of -1, such as 2 * -3 / 6.
    if (Quotient < std::numeric_limits<int>::min() || Quotient > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(Quotient);
}

} // namespace Vcl
