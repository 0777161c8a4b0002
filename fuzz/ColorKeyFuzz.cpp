// SPDX-License-Identifier: MIT
// The colour key on any small bitmap: encoding recolours only the key classes and only into
// colours that decode to the card, encoding twice changes nothing, and a frame replacement
// rewrites exactly the pixels of the one colour on the chosen side of the frame.
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "FuzzInput.h"
#include "app/ColorKey.h"
#include "vcl/Graphics.h"

namespace {

using Fuzz::Require;

struct TRgb {
    std::uint8_t R, G, B;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

// A W x H bitmap in the chosen pixel format, its pixels from the bytes.
struct TCase {
    int Width = 0;
    int Height = 0;
    Vcl::TPixelFormat Format = Vcl::pf24bit;
    std::vector<TRgb> Pixels; // top-down, as the bitmap stores its rows
};

void Fill(Vcl::TBitmap& Bitmap, const TCase& Case) {
    Bitmap.SetPixelFormat(Case.Format);
    Bitmap.SetSize(Case.Width, Case.Height);
    if (Bitmap.Empty())
        return;
    const int Bytes = Case.Format == Vcl::pf24bit ? 3 : 4;
    for (int y = 0; y < Case.Height; ++y) {
        std::uint8_t* Row = Bitmap.ScanLine(y);
        for (int x = 0; x < Case.Width; ++x) {
            const TRgb& Pixel = Case.Pixels[static_cast<std::size_t>(y * Case.Width + x)];
            std::uint8_t* At = Row + Bytes * x;
            At[0] = Pixel.B;
            At[1] = Pixel.G;
            At[2] = Pixel.R;
            if (Bytes == 4)
                At[3] = Pixel.R ^ Pixel.B; // the unused byte may hold anything
        }
    }
}

std::vector<TRgb> PixelsOf(Vcl::TBitmap& Bitmap, const TCase& Case) {
    Require(Bitmap.PixelFormat() == Vcl::pf24bit, "the key leaves the bitmap in 32 bits");
    Require(Bitmap.Width() == Case.Width && Bitmap.Height() == Case.Height,
            "the key changes the bitmap's size");
    std::vector<TRgb> Pixels;
    if (Bitmap.Empty())
        return Pixels;
    for (int y = 0; y < Case.Height; ++y) {
        const std::uint8_t* Row = Bitmap.ScanLine(y);
        for (int x = 0; x < Case.Width; ++x)
            Pixels.push_back({Row[3 * x + 2], Row[3 * x + 1], Row[3 * x]});
    }
    return Pixels;
}

TRgb RgbOf(Vcl::TColor Colour) {
    return {Vcl::GetRValue(Colour), Vcl::GetGValue(Colour), Vcl::GetBValue(Colour)};
}

// Any failure escaping the key is a fault of its own: the fuzzer keeps the input.
template <typename Action> void Guarded(Action&& Do, const char* What) {
    try {
        Do();
    } catch (const std::exception& Failure) {
        std::fprintf(stderr, "%s raised: %s\n", What, Failure.what());
        std::abort();
    }
}

void CheckEncoding(const TCase& Case, std::uint8_t Index) {
    Vcl::TBitmap Bitmap;
    Fill(Bitmap, Case);
    Guarded([&] { ColorKey::EncodeCardIndex(Bitmap, Index); }, "EncodeCardIndex");
    const std::vector<TRgb> Encoded = PixelsOf(Bitmap, Case);
    if (Bitmap.Empty())
        return;
    const std::uint8_t Light = static_cast<std::uint8_t>(255 - Index);
    const std::array<TRgb, 5> Keys{TRgb{Light, Light, Light}, TRgb{Index, Index, Index},
                                   TRgb{Light, 0, 0}, TRgb{Light, Light, 0}, TRgb{0, 0, Light}};
    for (std::size_t At = 0; At < Encoded.size(); ++At) {
        const TRgb Before = Case.Pixels[At];
        const TRgb After = Encoded[At];
        if (After == Before)
            continue;
        Require(Before != TRgb{0, 128, 128}, "the table's colour was recoloured");
        Require(std::find(Keys.begin(), Keys.end(), After) != Keys.end(),
                "a pixel was recoloured into no key colour of the card");
        // Only the indexes whose light colours stay light are found back by colour.
        if (Index <= 51)
            Require(ColorKey::DecodeCardIndex(After.R, After.G, After.B) == Index,
                    "a recoloured pixel does not decode to its card");
    }
    if (Index <= 51) {
        Guarded([&] { ColorKey::EncodeCardIndex(Bitmap, Index); }, "EncodeCardIndex");
        Require(PixelsOf(Bitmap, Case) == Encoded, "encoding twice changes the picture");
    }
}

void CheckReplacement(const TCase& Case, Vcl::TColor From, Vcl::TColor To, bool Inside,
                      const Vcl::TRect& Frame) {
    Vcl::TBitmap Bitmap;
    Fill(Bitmap, Case);
    Guarded([&] { ColorKey::ReplaceColorInFrame(Bitmap, From, To, Inside, Frame); },
            "ReplaceColorInFrame");
    const std::vector<TRgb> Replaced = PixelsOf(Bitmap, Case);
    if (Bitmap.Empty())
        return;
    for (int y = 0; y < Case.Height; ++y) {
        for (int x = 0; x < Case.Width; ++x) {
            const std::size_t At = static_cast<std::size_t>(y * Case.Width + x);
            const TRgb Before = Case.Pixels[At];
            const bool Chosen = Before == RgbOf(From) && Frame.Contains(x, y) == Inside;
            Require(Replaced[At] == (Chosen ? RgbOf(To) : Before),
                    "a pixel other than the colour on the chosen side changed, or it did not");
        }
    }
}

int Coordinate(Fuzz::TInput& In, bool Small) {
    return Small ? static_cast<std::int8_t>(In.Byte()) / 4 : In.Bits<std::int32_t>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    Fuzz::TInput In(Data, Size);
    const std::uint8_t Flags = In.Byte();
    TCase Case;
    Case.Format = Flags & 1 ? Vcl::pf32bit : Vcl::pf24bit;
    Case.Width = In.Byte() % 33;
    Case.Height = In.Byte() % 33;
    const std::uint8_t Index = In.Byte();
    const bool Inside = Flags & 2;
    const bool SmallFrame = Flags & 4;
    Vcl::TRect Frame;
    Frame.Left = Coordinate(In, SmallFrame);
    Frame.Top = Coordinate(In, SmallFrame);
    Frame.Right = Coordinate(In, SmallFrame);
    Frame.Bottom = Coordinate(In, SmallFrame);
    Vcl::TColor From = In.Bits<Vcl::TColor>();
    const Vcl::TColor To = In.Bits<Vcl::TColor>();
    // The rest is pixels, three bytes each, repeated as far as the bitmap needs.
    const std::size_t Count = static_cast<std::size_t>(Case.Width) * Case.Height;
    for (std::size_t At = 0; At < Count; ++At) {
        TRgb Pixel{0, 0, 0};
        if (In.RestSize() > 0) {
            const std::size_t Start = (At * 3) % In.RestSize();
            Pixel = {In.Rest()[Start], In.Rest()[(Start + 1) % In.RestSize()],
                     In.Rest()[(Start + 2) % In.RestSize()]};
        }
        Case.Pixels.push_back(Pixel);
    }
    // Mostly the colour replaced is one the picture holds, with a top byte of any value.
    if ((Flags & 8) && Count > 0) {
        const TRgb Held =
            Case.Pixels[static_cast<std::size_t>(static_cast<std::uint32_t>(From)) % Count];
        From = Vcl::RGB(Held.R, Held.G, Held.B) | (From & static_cast<Vcl::TColor>(0xFF000000));
    }
    CheckEncoding(Case, Index);
    CheckReplacement(Case, From, To, Inside, Frame);
    return 0;
}
