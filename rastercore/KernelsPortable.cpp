// SPDX-License-Identifier: MIT
// The kernels in plain C++, for any processor.
#include <algorithm>

#include "rastercore/Kernels.h"

namespace RotImg::Internal {
namespace {

void RenderRowPartPortable(const TTurn& Turn, int Row, TSpan Span, int From, int To) {
    std::uint32_t* Out = ResultRow(Turn, Row);
    const int First = std::clamp(Span.First, From, To);
    const int End = std::clamp(Span.End, First, To);
    std::fill(Out + From, Out + First, Turn.Background);
    if (First < End) {
        SampleRunPortable(Turn, RowTerms(Turn, Row), First, End, Out);
    }
    std::fill(Out + End, Out + To, Turn.Background);
}

// Quarter turns: result row r is picture column u(r) and result column c is picture row
// v(c). Result columns [First, End) of Count rows from Row at a time; rows next to each other
// read picture pixels next to each other.
template <int Count>
void TransposeRows(const TTurn& Turn, const TUnitTurn& Unit, int Row, int First, int End) {
    std::uint32_t* Out[Count];
    for (int Index = 0; Index < Count; ++Index) {
        Out[Index] = ResultRow(Turn, Row + Index);
    }
    const std::int64_t u = Unit.UStart - static_cast<std::int64_t>(Unit.Sn) * Row;
    const std::ptrdiff_t Step = -Unit.Sn;
    for (int Column = First; Column < End; ++Column) {
        const std::int64_t v = Unit.VStart + static_cast<std::int64_t>(Unit.Sn) * Column;
        const std::uint32_t* In = PicturePixel(Turn, u, v);
        for (int Index = 0; Index < Count; ++Index) {
            Out[Index][Column] = In[Index * Step];
        }
    }
}

} // namespace

void SampleRunPortable(const TTurn& Turn, const TRowTerms& Terms, int First, int End,
                       std::uint32_t* Out) {
    const std::int32_t C = Turn.Geometry.C;
    const std::int32_t S = Turn.Geometry.S;
    const std::ptrdiff_t Stride = Turn.Picture.Stride;
    const std::uint32_t* const Centre = Turn.Centre;
    std::int32_t U = Terms.U + First * C;
    std::int32_t V = Terms.V + First * S;
    int Column = First;
    // Four samples a step: their loads are independent, so the processor overlaps them.
    for (; Column + 4 <= End; Column += 4) {
        const std::uint32_t P0 = Centre[(V >> 16) * Stride + (U >> 16)];
        const std::uint32_t P1 = Centre[((V + S) >> 16) * Stride + ((U + C) >> 16)];
        const std::uint32_t P2 = Centre[((V + 2 * S) >> 16) * Stride + ((U + 2 * C) >> 16)];
        const std::uint32_t P3 = Centre[((V + 3 * S) >> 16) * Stride + ((U + 3 * C) >> 16)];
        Out[Column] = P0;
        Out[Column + 1] = P1;
        Out[Column + 2] = P2;
        Out[Column + 3] = P3;
        U += 4 * C;
        V += 4 * S;
    }
    for (; Column < End; ++Column) {
        Out[Column] = Centre[(V >> 16) * Stride + (U >> 16)];
        U += C;
        V += S;
    }
}

void ReversePortable(const std::uint32_t* In, std::uint32_t* Out, int Count) {
    for (int Index = 0; Index < Count; ++Index) {
        Out[Index] = In[-Index];
    }
}

void TransposeBlockPortable(const TTurn& Turn, const TUnitTurn& Unit, int Row, int First, int End) {
    TransposeRows<8>(Turn, Unit, Row, First, End);
}

void TransposeRowPortable(const TTurn& Turn, const TUnitTurn& Unit, int Row, int First, int End) {
    TransposeRows<1>(Turn, Unit, Row, First, End);
}

const TKernels PortableKernels{RenderRowPartPortable,  nullptr, nullptr, ReversePortable,
                               TransposeBlockPortable, nullptr};

} // namespace RotImg::Internal
