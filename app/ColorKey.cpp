// SPDX-License-Identifier: MIT
#include "app/ColorKey.h"

namespace ColorKey {
namespace {

// Pixel (x, y) of a 24-bit bitmap through its row addresses: row 0 and the distance to row 1,
// which is negative for rows stored bottom-up.
struct TPixelRows {
    std::uint8_t* Row0;
    std::ptrdiff_t Stride;
    std::uint8_t* At(int x, int y) const { return Row0 + y * Stride + 3 * x; }
};

TPixelRows RowsOf24Bit(Vcl::TBitmap& Bitmap) {
    Bitmap.SetPixelFormat(Vcl::pf24bit);
    // A bitmap without a pixel (no columns or no rows) has no rows to address.
    if (Bitmap.Width() < 1 || Bitmap.Height() < 1) {
        return {nullptr, 0};
    }
    std::uint8_t* Row0 = Bitmap.ScanLine(0);
    const std::ptrdiff_t Stride = Bitmap.Height() > 1 ? Bitmap.ScanLine(1) - Row0 : 0;
    return {Row0, Stride};
}

} // namespace

std::array<std::uint8_t, 3> SplitColor(Vcl::TColor Color) {
    return {Vcl::GetBValue(Color), Vcl::GetGValue(Color), Vcl::GetRValue(Color)};
}

bool SameRGB(Vcl::TColor A, Vcl::TColor B) {
    return ((A ^ B) & 0xFFFFFF) == 0;
}

void ReplaceColorInFrame(Vcl::TBitmap& Bitmap, Vcl::TColor FromColour, Vcl::TColor ToColour,
                         bool Inside, const Vcl::TRect& Frame) {
    const TPixelRows Rows = RowsOf24Bit(Bitmap);
    const auto From = SplitColor(FromColour);
    const auto To = SplitColor(ToColour);
    for (int y = 0; y < Bitmap.Height(); ++y) {
        for (int x = 0; x < Bitmap.Width(); ++x) {
            if (Frame.Contains(x, y) != Inside) {
                continue;
            }
            std::uint8_t* Pixel = Rows.At(x, y);
            if (Pixel[0] == From[0] && Pixel[1] == From[1] && Pixel[2] == From[2]) {
                Pixel[0] = To[0];
                Pixel[1] = To[1];
                Pixel[2] = To[2];
            }
        }
    }
}

void EncodeCardIndex(Vcl::TBitmap& Bitmap, std::uint8_t Index) {
    const TPixelRows Rows = RowsOf24Bit(Bitmap);
    const std::uint8_t Light = static_cast<std::uint8_t>(255 - Index);
    for (int y = 0; y < Bitmap.Height(); ++y) {
        for (int x = 0; x < Bitmap.Width(); ++x) {
            std::uint8_t* Pixel = Rows.At(x, y);
            std::uint8_t& B = Pixel[0];
            std::uint8_t& G = Pixel[1];
            std::uint8_t& R = Pixel[2];
            if (R == 0 && G == 128 && B == 128) {
                continue; // the table itself
            }
            // The comparisons differ on purpose: 203 is strict for white but not for red,
            // 128 inclusive for yellow's red but strict for its green.
            if (R > 203 && G > 203 && B > 203) {
                R = G = B = Light;
            } else if (R < 64 && G < 64 && B < 64) {
                R = G = B = Index;
            } else if (R >= 203 && G < 64 && B < 64) {
                R = Light;
                G = B = 0;
            } else if (R >= 128 && G > 128 && B < 64) {
                R = G = Light;
                B = 0;
            } else if (R < 128 && G < 128 && B > 128) {
                R = G = 0;
                B = Light;
            }
        }
    }
}

int DecodeCardIndex(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
    if (R > 203 && G > 203 && B > 203)
        return 255 - R;
    if (R > 203 && G == 0 && B == 0)
        return 255 - R;
    if (R > 203 && G > 203 && B == 0)
        return 255 - R;
    if (R < 64 && G < 64 && B < 64)
        return R;
    if (R == 0 && G == 0 && B > 128)
        return 255 - B;
    return -1;
}

} // namespace ColorKey
