// SPDX-License-Identifier: MIT
// The renderer core on any picture size, angle and pixels: it renders exactly what the
// per-pixel definition of the turn gives, or refuses the turn and writes nothing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "FuzzInput.h"
#include "rastercore/RotatePixels.h"

namespace {

using Fuzz::Require;

// Sides the core has to refuse or only just fits: none, negative, beyond a 16-bit turned side.
constexpr int EdgeSides[] = {0,     -1,    -2,    INT_MIN, INT_MAX, 32767, 32768,
                             32769, 46341, 65535, 65536,   1,       2,     3};

// Rasters of more pixels than this are not rendered, so that every run stays cheap: every side
// up to 39 fits, turned or not. Strips as long as a turned side can be took most of the fuzzing
// time and walk no branch the short ones miss; the core's own tests render them.
constexpr std::int64_t MostPixels = 1 << 12;

int Side(Fuzz::TInput& In) {
    const std::uint8_t Byte = In.Byte();
    if (Byte & 0x80)
        return EdgeSides[(Byte & 0x7F) % std::size(EdgeSides)];
    return Byte % 40;
}

long double Angle(Fuzz::TInput& In) {
    switch (In.Byte() % 4) {
    case 0:
        return In.Extended();
    case 1:
        return In.Bits<double>();
    case 2:
        return In.Bits<float>(); // the control's angle property
    default:
        return In.Bits<std::int16_t>(); // whole degrees reach the exact quarter turns
    }
}

// The turn from its definition, in 64 bits throughout: the result centre is one pixel lower on
// an even side only at exactly 0, -90 and 90 degrees, and result (c, r) samples the picture at
// the floor of the turned offset.
struct TExpected {
    bool Valid = false;
    std::int64_t C = 0, S = 0, NW = 0, NH = 0, hx = 0, hy = 0;
};

TExpected Expected(std::int64_t W, std::int64_t H, long double Angle) {
    const long double Turns = Angle / 360.0L;
    const long double A = (Turns - std::trunc(Turns)) * 360.0L;
    TExpected Turn;
    if (!std::isfinite(A) || W <= 0 || H <= 0)
        return Turn;
    const long double Theta = -A * std::numbers::pi_v<long double> / 180.0L;
    Turn.C = static_cast<std::int64_t>(std::cos(Theta) * 65536.0L);
    Turn.S = static_cast<std::int64_t>(std::sin(Theta) * 65536.0L);
    const std::int64_t WidthSum = std::abs(Turn.C) * W + std::abs(Turn.S) * H;
    const std::int64_t HeightSum = std::abs(Turn.S) * W + std::abs(Turn.C) * H;
    if (WidthSum > INT32_MAX || HeightSum > INT32_MAX)
        return Turn;
    Turn.Valid = true;
    Turn.NW = WidthSum / 65536;
    Turn.NH = HeightSum / 65536;
    Turn.hx = Turn.NW / 2 - ((Turn.NW % 2 == 0 && (A == 0 || A == -90)) ? 1 : 0);
    Turn.hy = Turn.NH / 2 - ((Turn.NH % 2 == 0 && (A == 0 || A == 90)) ? 1 : 0);
    return Turn;
}

std::int64_t FloorDiv65536(std::int64_t Value) {
    return Value >= 0 ? Value / 65536 : -((-Value + 65535) / 65536);
}

// Rows from the bottom, as the core counts them.
std::vector<std::uint32_t> ReferenceTurn(const std::vector<std::uint32_t>& Picture, std::int64_t W,
                                         std::int64_t H, const TExpected& Turn,
                                         std::uint32_t Background) {
    std::vector<std::uint32_t> Result;
    Result.reserve(static_cast<std::size_t>(Turn.NW * Turn.NH));
    for (std::int64_t Row = 0; Row < Turn.NH; ++Row) {
        for (std::int64_t Column = 0; Column < Turn.NW; ++Column) {
            const std::int64_t x = Column - (Turn.NW - 1 - Turn.hx);
            const std::int64_t y = Row - (Turn.NH - 1 - Turn.hy);
            const std::int64_t u = FloorDiv65536(x * Turn.C - y * Turn.S) + W / 2;
            const std::int64_t v = FloorDiv65536(x * Turn.S + y * Turn.C) + H / 2;
            const bool Inside = 0 <= u && u < W && 0 <= v && v < H;
            Result.push_back(Inside ? Picture[static_cast<std::size_t>(v * W + u)] : Background);
        }
    }
    return Result;
}

// Any way through the renderer: how it samples, whether quarter turns are copies, its tiles
// and its threads.
RotImg::TRenderPaths Paths(Fuzz::TInput& In) {
    constexpr int TileSides[] = {0, -1, 1, 2, 3, 7, 16, 64};
    // Sides beyond any picture, where a tile's end found by adding the side would overflow.
    constexpr int HugeTileSides[] = {INT_MAX, INT_MAX - 1, INT_MAX - 15, 32768};
    constexpr int Threads[] = {1, 0, 1, 2};
    const std::uint8_t Byte = In.Byte();
    RotImg::TRenderPaths Paths;
    Paths.Vectors = static_cast<RotImg::TChoice>(Byte % 3);
    Paths.RightAngleCopies = Byte & 4;
    Paths.TileSide = TileSides[(Byte >> 3) & 7];
    Paths.Threads = Threads[(Byte >> 6) & 3];
    if (const std::uint8_t Huge = In.Byte(); Huge & 1) {
        Paths.TileSide = HugeTileSides[(Huge >> 1) % std::size(HugeTileSides)];
    }
    return Paths;
}

// The same turn through strided views: the picture stored top-down or bottom-up with a gap
// after each row, the result likewise, its gaps left as they were.
void CheckStridedTurn(const std::vector<std::uint32_t>& Picture, int W, int H, long double A,
                      std::uint32_t Background, const std::vector<std::uint32_t>& Want,
                      const TExpected& Turn, std::uint8_t Layout,
                      const RotImg::TRenderPaths& Chosen) {
    const std::ptrdiff_t PictureStride = W + (Layout & 3);
    const std::ptrdiff_t ResultStride = Turn.NW + ((Layout >> 2) & 3);
    const bool PictureTopDown = Layout & 0x10;
    const bool ResultTopDown = Layout & 0x20;
    constexpr std::uint32_t Gap = 0xDEADBEEF;

    std::vector<std::uint32_t> Stored(static_cast<std::size_t>(PictureStride * H), Gap);
    for (int Row = 0; Row < H; ++Row) {
        const std::ptrdiff_t Line = PictureTopDown ? H - 1 - Row : Row;
        std::copy_n(Picture.begin() + static_cast<std::ptrdiff_t>(Row) * W, W,
                    Stored.begin() + Line * PictureStride);
    }
    const std::uint32_t* PictureBottom =
        Stored.data() + (PictureTopDown ? (H - 1) * PictureStride : 0);
    std::vector<std::uint32_t> Out(static_cast<std::size_t>(ResultStride * Turn.NH), Gap);
    std::uint32_t* ResultBottom = Out.data() + (ResultTopDown ? (Turn.NH - 1) * ResultStride : 0);
    const RotImg::TConstRasterView PictureView{
        PictureBottom, PictureTopDown ? -PictureStride : PictureStride, W, H};
    const RotImg::TRasterView ResultView{ResultBottom, ResultTopDown ? -ResultStride : ResultStride,
                                         static_cast<int>(Turn.NW), static_cast<int>(Turn.NH)};
    const auto CheckResult = [&](const char* Differs, const char* Gaps) {
        for (std::int64_t Row = 0; Row < Turn.NH; ++Row) {
            const std::int64_t Line = ResultTopDown ? Turn.NH - 1 - Row : Row;
            for (std::int64_t Column = 0; Column < ResultStride; ++Column) {
                const std::uint32_t Got =
                    Out[static_cast<std::size_t>(Line * ResultStride + Column)];
                if (Column < Turn.NW)
                    Require(Got == Want[static_cast<std::size_t>(Row * Turn.NW + Column)], Differs);
                else
                    Require(Got == Gap, Gaps);
            }
        }
        std::fill(Out.begin(), Out.end(), Gap);
    };
    Require(RotImg::RotatePixels(PictureView, A, Background, ResultView),
            "a renderable turn through views is refused");
    CheckResult("the turn through views differs from the reference",
                "the turn through views wrote into a row's gap");
    Require(RotImg::RotatePixels(PictureView, A, Background, ResultView, Chosen),
            "a renderable turn along chosen paths is refused");
    CheckResult("the turn along chosen paths differs from the reference",
                "the turn along chosen paths wrote into a row's gap");
    // Quarter turns by whole-line blocks and streaming stores, which the automatic choice keeps
    // for pictures larger than the fuzzer's.
    RotImg::TRenderPaths WholeLines = Chosen;
    WholeLines.LineBlocks = RotImg::TChoice::Always;
    WholeLines.StreamingStores = RotImg::TChoice::Always;
    Require(RotImg::RotatePixels(PictureView, A, Background, ResultView, WholeLines),
            "a renderable turn by whole-line blocks is refused");
    CheckResult("the turn by whole-line blocks differs from the reference",
                "the turn by whole-line blocks wrote into a row's gap");
    // The same blocks staged a band of rows at a time, as on power-of-two widths.
    RotImg::TRenderPaths Staged = WholeLines;
    Staged.StagedRows = RotImg::TChoice::Always;
    Staged.StreamingStores = (Layout & 1) ? RotImg::TChoice::Always : RotImg::TChoice::Never;
    Require(RotImg::RotatePixels(PictureView, A, Background, ResultView, Staged),
            "a renderable turn by staged whole-line blocks is refused");
    CheckResult("the turn by staged whole-line blocks differs from the reference",
                "the turn by staged whole-line blocks wrote into a row's gap");
    Require(RotImg::RotatePixelsReference(PictureView, A, Background, ResultView),
            "the renderer's own reference refuses a renderable turn");
    CheckResult("the renderer's own reference differs from the definition",
                "the renderer's own reference wrote into a row's gap");
    // A result of any other size is refused untouched.
    std::vector<std::uint32_t> Wrong(static_cast<std::size_t>((Turn.NW + 1) * (Turn.NH + 1)), Gap);
    const RotImg::TRasterView WrongView{Wrong.data(), Turn.NW + 1, static_cast<int>(Turn.NW + 1),
                                        static_cast<int>(Turn.NH + (Layout >> 6 & 1))};
    Require(!RotImg::RotatePixels(PictureView, A, Background, WrongView),
            "a result of the wrong size is accepted");
    Require(!RotImg::RotatePixels(PictureView, A, Background, WrongView, Chosen),
            "a result of the wrong size is accepted along chosen paths");
    Require(!RotImg::RotatePixelsReference(PictureView, A, Background, WrongView),
            "the renderer's own reference accepts a result of the wrong size");
    Require(std::all_of(Wrong.begin(), Wrong.end(), [](std::uint32_t P) { return P == Gap; }),
            "a refused turn wrote into its result");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    Fuzz::TInput In(Data, Size);
    const int W = Side(In);
    const int H = Side(In);
    const long double A = Angle(In);
    const std::uint32_t Background = In.Bits<std::uint32_t>();
    const std::uint8_t Style = In.Byte();
    const RotImg::TRenderPaths Chosen = Paths(In);

    const TExpected Turn = Expected(W, H, A);
    const RotImg::TRasterSize Size16 = RotImg::RotatedSize(W, H, A);
    const RotImg::TTurnGeometry Geometry = RotImg::TurnGeometry(W, H, A);
    Require(Geometry.Valid == Turn.Valid, "the core and the definition disagree on refusing");
    if (!Turn.Valid) {
        Require(Size16 == RotImg::TRasterSize{0, 0}, "a refused turn has a size");
    } else {
        Require(Size16.Width == Turn.NW && Size16.Height == Turn.NH, "turned size differs");
        Require(0 <= Size16.Width && Size16.Width <= RotImg::MaxRotatedSide && 0 <= Size16.Height &&
                    Size16.Height <= RotImg::MaxRotatedSide,
                "turned size beyond a 16-bit side");
        Require(Geometry.C == Turn.C && Geometry.S == Turn.S, "turn factors differ");
    }

    const bool PictureFits = W > 0 && H > 0 && std::int64_t{W} * H <= MostPixels;
    const bool ResultFits = Turn.NW * Turn.NH <= MostPixels;
    if (!PictureFits) {
        // A picture too large to hold here: a refused turn must not even look at it.
        if (!Turn.Valid) {
            RotImg::RotatePixels(nullptr, W, H, A, Background, nullptr);
            Require(!RotImg::RotatePixels(RotImg::TConstRasterView{nullptr, W, W, H}, A, Background,
                                          RotImg::TRasterView{nullptr, 0, 0, 0}, Chosen),
                    "a turn of a refused size is accepted");
        }
        return 0;
    }

    // Picture pixels from the bytes, or each its own so that any wrong sample shows.
    std::vector<std::uint32_t> Picture(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    for (std::size_t Index = 0; Index < Picture.size(); ++Index) {
        if (Style & 1) {
            Picture[Index] = static_cast<std::uint32_t>(Index) + 1;
        } else if (In.RestSize() > 0) {
            const std::size_t At = (Index * 4) % In.RestSize();
            std::uint32_t Pixel = 0;
            for (std::size_t Part = 0; Part < 4; ++Part)
                Pixel = Pixel << 8 | In.Rest()[(At + Part) % In.RestSize()];
            Picture[Index] = Pixel;
        }
    }

    if (!Turn.Valid) {
        std::vector<std::uint32_t> Nothing;
        RotImg::RotatePixels(Picture.data(), W, H, A, Background, Nothing.data());
        const RotImg::TConstRasterView PictureView{Picture.data(), W, W, H};
        const RotImg::TRasterView NoResult{Nothing.data(), 0, 0, 0};
        Require(!RotImg::RotatePixels(PictureView, A, Background, NoResult, Chosen) &&
                    !RotImg::RotatePixelsReference(PictureView, A, Background, NoResult),
                "a turn that cannot be rendered is accepted");
        return 0;
    }
    if (!ResultFits)
        return 0;

    // Exactly the turned size: one pixel written past it trips the address sanitizer.
    std::vector<std::uint32_t> Result(static_cast<std::size_t>(Turn.NW * Turn.NH));
    RotImg::RotatePixels(Picture.data(), W, H, A, Background, Result.data());
    const std::vector<std::uint32_t> Want = ReferenceTurn(Picture, W, H, Turn, Background);
    Require(Result == Want, "the turned picture differs from the reference");
    for (std::int64_t Row = 0; Row < Turn.NH; Row += std::max<std::int64_t>(1, Turn.NH / 7)) {
        for (std::int64_t Column = 0; Column < Turn.NW;
             Column += std::max<std::int64_t>(1, Turn.NW / 7)) {
            const RotImg::TPoint At =
                RotImg::PictureSampleFor(Geometry, static_cast<int>(Column), static_cast<int>(Row));
            const bool Inside = 0 <= At.X && At.X < W && 0 <= At.Y && At.Y < H;
            const std::uint32_t Sampled =
                Inside ? Picture[static_cast<std::size_t>(At.Y) * W + At.X] : Background;
            Require(Sampled == Want[static_cast<std::size_t>(Row * Turn.NW + Column)],
                    "the sample position differs from the reference");
        }
    }
    if (Turn.NW > 0 && Turn.NH > 0)
        CheckStridedTurn(Picture, W, H, A, Background, Want, Turn, Style >> 1, Chosen);
    return 0;
}
