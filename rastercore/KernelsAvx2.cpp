// SPDX-License-Identifier: MIT
// The kernels in 8-lane vectors: gathers for the general turns, permutes and transposes in
// registers for the right angles. Each function carries its instruction set itself, so that
// nothing this file shares with the others (inline helpers, the standard library's templates)
// is ever built for a processor it may not run on.
#include "rastercore/Kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <algorithm>

#include <immintrin.h>

namespace RotImg::Internal {
namespace {

// Where eight neighbouring columns sample the picture, from their terms in the lanes.
__attribute__((target("avx2"))) inline __m256i GatherOffsets(__m256i U, __m256i V, __m256i Stride) {
    return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(V, 16), Stride),
                            _mm256_srai_epi32(U, 16));
}

// Sixteen samples a step in two independent gathers, so that one gathers while the other's
// offsets are formed; the lanes hold neighbouring columns' terms. A span's last part is
// sampled again from eight columns before its end rather than pixel by pixel: those pixels
// get the same values twice. Gather offsets are 32-bit, which the caller checks the picture
// allows.
__attribute__((target("avx2"))) void SampleRunVector(const TTurn& Turn, const TRowTerms& Terms,
                                                     int First, int End, std::uint32_t* Out) {
    if (End - First < 8) {
        SampleRunPortable(Turn, Terms, First, End, Out);
        return;
    }
    const std::int32_t C = Turn.Geometry.C;
    const std::int32_t S = Turn.Geometry.S;
    const __m256i Lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i Stride = _mm256_set1_epi32(static_cast<std::int32_t>(Turn.Picture.Stride));
    const __m256i LaneU = _mm256_mullo_epi32(Lanes, _mm256_set1_epi32(C));
    const __m256i LaneV = _mm256_mullo_epi32(Lanes, _mm256_set1_epi32(S));
    const __m256i StepU = _mm256_set1_epi32(8 * C);
    const __m256i StepV = _mm256_set1_epi32(8 * S);
    const int* Centre = reinterpret_cast<const int*>(Turn.Centre);
    __m256i U = _mm256_add_epi32(_mm256_set1_epi32(Terms.U + First * C), LaneU);
    __m256i V = _mm256_add_epi32(_mm256_set1_epi32(Terms.V + First * S), LaneV);
    int Column = First;
    for (; Column + 16 <= End; Column += 16) {
        const __m256i NextU = _mm256_add_epi32(U, StepU);
        const __m256i NextV = _mm256_add_epi32(V, StepV);
        const __m256i Low = _mm256_i32gather_epi32(Centre, GatherOffsets(U, V, Stride), 4);
        const __m256i High = _mm256_i32gather_epi32(Centre, GatherOffsets(NextU, NextV, Stride), 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Column), Low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Column + 8), High);
        U = _mm256_add_epi32(NextU, StepU);
        V = _mm256_add_epi32(NextV, StepV);
    }
    if (Column + 8 <= End) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Column),
                            _mm256_i32gather_epi32(Centre, GatherOffsets(U, V, Stride), 4));
        Column += 8;
    }
    if (Column < End) {
        const int Last = End - 8;
        U = _mm256_add_epi32(_mm256_set1_epi32(Terms.U + Last * C), LaneU);
        V = _mm256_add_epi32(_mm256_set1_epi32(Terms.V + Last * S), LaneV);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Last),
                            _mm256_i32gather_epi32(Centre, GatherOffsets(U, V, Stride), 4));
    }
}

// The background beside a span, eight pixels a store; the last store ends at the span's edge.
__attribute__((target("avx2"))) void FillVector(std::uint32_t* Out, int First, int End,
                                                std::uint32_t Background) {
    if (End - First < 8) {
        std::fill(Out + First, Out + End, Background);
        return;
    }
    const __m256i Pixels = _mm256_set1_epi32(static_cast<std::int32_t>(Background));
    for (; First + 8 <= End; First += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + First), Pixels);
    }
    if (First < End) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + End - 8), Pixels);
    }
}

// Asks for the picture line that the crossings of this row will enter a few rows on. Each result
// row crosses the picture's rows along a line, a pixel or two on each; from one result row to the
// next, where it crosses a picture row moves along that row, so that every 16 * |S| / 65536 rows
// the crossing enters the next line of it. One request for each line of the result written,
// for the picture row that the line's first pixel crosses, GatherAheadPixels on along it: over
// the rows in between, the first pixels of the lines cross every picture row the turn reads,
// and the requests come one at a time between the gathers. Asked all at once every stretch of
// rows, the same lines waited behind each other: 5 to 20 % slower on a 4000-pixel square at 30
// degrees. Asking never faults, so the point need not lie inside the picture.
__attribute__((target("avx2"))) inline void PrefetchAlongRow(const TTurn& Turn,
                                                             const TRowTerms& Terms, int Column) {
    const std::int64_t u =
        (static_cast<std::int64_t>(Terms.U) + std::int64_t{Column} * Turn.Geometry.C) >> 16;
    const std::int64_t v =
        (static_cast<std::int64_t>(Terms.V) + std::int64_t{Column} * Turn.Geometry.S) >> 16;
    // The crossings move right along the picture rows when S is negative.
    const std::int64_t Along = Turn.Geometry.S < 0 ? GatherAheadPixels : -GatherAheadPixels;
    const std::uintptr_t At =
        reinterpret_cast<std::uintptr_t>(Turn.Centre) +
        static_cast<std::uintptr_t>((v * Turn.Picture.Stride + u + Along) * 4);
    _mm_prefetch(reinterpret_cast<const char*>(At), _MM_HINT_T0);
}

} // namespace

__attribute__((target("avx2"))) void RenderRowPartAvx2(const TTurn& Turn, int Row, TSpan Span,
                                                       int From, int To) {
    std::uint32_t* Out = ResultRow(Turn, Row);
    const int First = std::clamp(Span.First, From, To);
    const int End = std::clamp(Span.End, First, To);
    FillVector(Out, From, First, Turn.Background);
    if (First < End) {
        SampleRunVector(Turn, RowTerms(Turn, Row), First, End, Out);
    }
    FillVector(Out, End, To, Turn.Background);
}

// A row written a cache line of the result at a time with streaming stores, for turns whose
// picture and result together outgrow the last-level cache: the stores do not fetch the lines
// they overwrite, and the picture stays in the cache for the next turn. Each line's sixteen
// pixels are two gathers, masked where the span or the part [From, To) ends inside the line; a
// line that is not all in [From, To) is stored pixel by pixel under its mask, plainly. The
// caller fences the streamed stores once its rows are done.
__attribute__((target("avx2"))) void RenderRowPartStreamedAvx2(const TTurn& Turn, int Row,
                                                               TSpan Span, int From, int To) {
    std::uint32_t* Out = ResultRow(Turn, Row);
    const int First = std::clamp(Span.First, From, To);
    const int End = std::clamp(Span.End, First, To);
    const std::int32_t C = Turn.Geometry.C;
    const std::int32_t S = Turn.Geometry.S;
    const __m256i Background = _mm256_set1_epi32(static_cast<std::int32_t>(Turn.Background));
    const __m256i Lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i Stride = _mm256_set1_epi32(static_cast<std::int32_t>(Turn.Picture.Stride));
    const int* Centre = reinterpret_cast<const int*>(Turn.Centre);
    // The first column of the line that holds column From.
    int Line = From - (LineOffset(Out) + From) % 16;
    const TRowTerms Terms = RowTerms(Turn, Row);
    __m256i U = _mm256_add_epi32(_mm256_set1_epi32(Terms.U + Line * C),
                                 _mm256_mullo_epi32(Lanes, _mm256_set1_epi32(C)));
    __m256i V = _mm256_add_epi32(_mm256_set1_epi32(Terms.V + Line * S),
                                 _mm256_mullo_epi32(Lanes, _mm256_set1_epi32(S)));
    const __m256i StepU = _mm256_set1_epi32(8 * C);
    const __m256i StepV = _mm256_set1_epi32(8 * S);
    // Lanes whose column c has Low <= c < High.
    const auto Within = [&](int Column, int Low, int High) __attribute__((target("avx2"))) {
        const __m256i Columns = _mm256_add_epi32(_mm256_set1_epi32(Column), Lanes);
        return _mm256_and_si256(_mm256_cmpgt_epi32(Columns, _mm256_set1_epi32(Low - 1)),
                                _mm256_cmpgt_epi32(_mm256_set1_epi32(High), Columns));
    };
    for (; Line < To; Line += 16) {
        const __m256i NextU = _mm256_add_epi32(U, StepU);
        const __m256i NextV = _mm256_add_epi32(V, StepV);
        __m256i Low = Background;
        __m256i High = Background;
        if (Line >= First && Line + 16 <= End) {
            PrefetchAlongRow(Turn, Terms, Line);
            Low = _mm256_i32gather_epi32(Centre, GatherOffsets(U, V, Stride), 4);
            High = _mm256_i32gather_epi32(Centre, GatherOffsets(NextU, NextV, Stride), 4);
        } else if (Line + 16 > First && Line < End) {
            Low = _mm256_mask_i32gather_epi32(Background, Centre, GatherOffsets(U, V, Stride),
                                              Within(Line, First, End), 4);
            High =
                _mm256_mask_i32gather_epi32(Background, Centre, GatherOffsets(NextU, NextV, Stride),
                                            Within(Line + 8, First, End), 4);
        }
        auto* Pixels = reinterpret_cast<__m256i*>(Out + Line);
        if (Line >= From && Line + 16 <= To) {
            _mm256_stream_si256(Pixels, Low);
            _mm256_stream_si256(Pixels + 1, High);
        } else {
            _mm256_maskstore_epi32(reinterpret_cast<int*>(Pixels), Within(Line, From, To), Low);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(Pixels + 1), Within(Line + 8, From, To),
                                   High);
        }
        U = _mm256_add_epi32(NextU, StepU);
        V = _mm256_add_epi32(NextV, StepV);
    }
}

void StreamedRowsDoneAvx2() {
    _mm_sfence();
}

// Eight pixels a step, turned round in a register; the last step ends at the row's end.
__attribute__((target("avx2"))) void ReverseAvx2(const std::uint32_t* In, std::uint32_t* Out,
                                                 int Count) {
    if (Count < 8) {
        ReversePortable(In, Out, Count);
        return;
    }
    const __m256i Backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const auto Step = [&](int Index) __attribute__((target("avx2"))) {
        const __m256i Pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In - Index - 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + Index),
                            _mm256_permutevar8x32_epi32(Pixels, Backwards));
    };
    int Index = 0;
    for (; Index + 8 <= Count; Index += 8) {
        Step(Index);
    }
    if (Index < Count) {
        Step(Count - 8);
    }
}

// Eight picture rows of eight pixels in, eight result rows of eight pixels out, in registers.
// Columns short of a whole block are transposed again from eight columns before their end
// (or from the first inside column) rather than pixel by pixel: those pixels of the card get
// the same values twice, within this block's own rows.
__attribute__((target("avx2"))) void TransposeBlockAvx2(const TTurn& Turn, const TUnitTurn& Unit,
                                                        int Row, int First, int End) {
    if (Unit.Columns.End - Unit.Columns.First < 8) {
        TransposeBlockPortable(Turn, Unit, Row, First, End);
        return;
    }
    if (End - First < 8) {
        First = std::max(Unit.Columns.First, End - 8);
        End = First + 8;
    }
    std::uint32_t* Out[8];
    for (int Index = 0; Index < 8; ++Index) {
        Out[Index] = ResultRow(Turn, Row + Index);
    }
    const std::int64_t u = Unit.UStart - static_cast<std::int64_t>(Unit.Sn) * Row;
    // Result rows that walk the picture column backwards read eight pixels ending at u.
    const bool Backwards = Unit.Sn > 0;
    const std::int64_t Lowest = Backwards ? u - 7 : u;
    // Neighbouring result columns read neighbouring picture rows.
    const std::ptrdiff_t Step = Unit.Sn * Turn.Picture.Stride;
    const auto Transpose = [&](int Column) __attribute__((target("avx2"))) {
        const std::uint32_t* In =
            PicturePixel(Turn, Lowest, Unit.VStart + static_cast<std::int64_t>(Unit.Sn) * Column);
        const auto Half = [](const std::uint32_t* Pixels) __attribute__((target("avx2"))) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pixels));
        };
        // Lane halves of four picture rows and of the four after them, so that the
        // transpose stays within the halves.
        __m256i Lines[8];
        for (int Index = 0; Index < 4; ++Index) {
            const std::uint32_t* Near = In + Index * Step;
            const std::uint32_t* Far = In + (Index + 4) * Step;
            Lines[Index] =
                _mm256_inserti128_si256(_mm256_castsi128_si256(Half(Near)), Half(Far), 1);
            Lines[Index + 4] =
                _mm256_inserti128_si256(_mm256_castsi128_si256(Half(Near + 4)), Half(Far + 4), 1);
        }
        __m256i Rows[8];
        for (int Quarter = 0; Quarter < 8; Quarter += 4) {
            const __m256i A0 = _mm256_unpacklo_epi32(Lines[Quarter], Lines[Quarter + 1]);
            const __m256i A1 = _mm256_unpackhi_epi32(Lines[Quarter], Lines[Quarter + 1]);
            const __m256i A2 = _mm256_unpacklo_epi32(Lines[Quarter + 2], Lines[Quarter + 3]);
            const __m256i A3 = _mm256_unpackhi_epi32(Lines[Quarter + 2], Lines[Quarter + 3]);
            Rows[Quarter] = _mm256_unpacklo_epi64(A0, A2);
            Rows[Quarter + 1] = _mm256_unpackhi_epi64(A0, A2);
            Rows[Quarter + 2] = _mm256_unpacklo_epi64(A1, A3);
            Rows[Quarter + 3] = _mm256_unpackhi_epi64(A1, A3);
        }
        // Rows[i] holds picture column Lowest + i down the eight picture rows.
        for (int Index = 0; Index < 8; ++Index) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out[Index] + Column),
                                Rows[Backwards ? 7 - Index : Index]);
        }
    };
    int Column = First;
    for (; Column + 8 <= End; Column += 8) {
        Transpose(Column);
    }
    if (Column < End) {
        Transpose(End - 8);
    }
}

const TKernels Avx2Kernels{RenderRowPartAvx2, RenderRowPartStreamedAvx2, StreamedRowsDoneAvx2,
                           ReverseAvx2,       TransposeBlockAvx2,        nullptr};

} // namespace RotImg::Internal
#endif
