// SPDX-License-Identifier: MIT
#include "vcl/Regions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Vcl {

namespace {

// The alternate-fill polygon region sampled at whole points, row by row: on row y an edge
// from (x0, y0) to (x1, y1) with y0 < y1 is crossed when y0 <= y < y1, at
// x0 + (x1 - x0)(y - y0) / (y1 - y0); the pixels from the ceiling of one crossing up to the
// ceiling of the next lie inside, every second gap. That is the toolkit's own rule for
// polygon regions; building the bands directly spares its general scan conversion, which
// costs several times more and runs on every turn of a card. Answers false, leaving the work
// to the toolkit, for coordinates so large that the products could overflow.
bool AlternatePolygonRegion(const QPolygon& Polygon, QRegion& Region) {
    constexpr int Reach = 1 << 24;
    struct TEdge {
        std::int64_t X0, Y0, DX, DY;
    };
    std::vector<TEdge> Edges;
    Edges.reserve(static_cast<std::size_t>(Polygon.size()));
    int Top = std::numeric_limits<int>::max();
    int Bottom = std::numeric_limits<int>::min();
    for (qsizetype I = 0; I < Polygon.size(); ++I) {
        QPoint A = Polygon[I];
        QPoint B = Polygon[(I + 1) % Polygon.size()];
        if (std::abs(A.x()) > Reach || std::abs(A.y()) > Reach)
            return false;
        if (A.y() == B.y())
            continue;
        if (A.y() > B.y())
            std::swap(A, B);
        Edges.push_back({A.x(), A.y(), B.x() - A.x(), B.y() - A.y()});
        Top = std::min(Top, A.y());
        Bottom = std::max(Bottom, B.y());
    }
    std::vector<QRect> Rects;
    std::vector<int> Crossings;
    std::vector<int> Spans; // this row's [from, to) pairs
    std::size_t BandStart = 0;
    for (int Y = Top; Y < Bottom; ++Y) {
        Crossings.clear();
        for (const TEdge& Edge : Edges) {
            const std::int64_t Row = Y - Edge.Y0;
            if (Row < 0 || Row >= Edge.DY)
                continue;
            // The ceiling of the crossing, exactly, in integers.
            const std::int64_t Numerator = Edge.X0 * Edge.DY + Edge.DX * Row;
            const std::int64_t Floor = Numerator / Edge.DY - (Numerator % Edge.DY < 0 ? 1 : 0);
            Crossings.push_back(static_cast<int>(Floor + (Floor * Edge.DY != Numerator ? 1 : 0)));
        }
        std::sort(Crossings.begin(), Crossings.end());
        Spans.clear();
        for (std::size_t K = 0; K + 1 < Crossings.size(); K += 2) {
            if (Crossings[K] == Crossings[K + 1])
                continue;
            if (!Spans.empty() && Spans.back() == Crossings[K])
                Spans.back() = Crossings[K + 1]; // abutting spans are one rectangle
            else
                Spans.insert(Spans.end(), {Crossings[K], Crossings[K + 1]});
        }
        // A row like the band above it makes that band one row taller.
        const std::size_t BandSize = Rects.size() - BandStart;
        bool SameAsBand =
            BandSize * 2 == Spans.size() && BandSize > 0 && Rects[BandStart].bottom() == Y - 1;
        for (std::size_t K = 0; SameAsBand && K < BandSize; ++K) {
            const QRect& Rect = Rects[BandStart + K];
            SameAsBand = Rect.left() == Spans[2 * K] && Rect.right() + 1 == Spans[2 * K + 1];
        }
        if (SameAsBand) {
            for (std::size_t K = BandStart; K < Rects.size(); ++K)
                Rects[K].setBottom(Y);
        } else if (!Spans.empty()) {
            BandStart = Rects.size();
            for (std::size_t K = 0; K < Spans.size(); K += 2)
                Rects.emplace_back(Spans[K], Y, Spans[K + 1] - Spans[K], 1);
        }
    }
    Region = QRegion();
    Region.setRects(Rects.data(), static_cast<int>(Rects.size()));
    return true;
}

} // namespace

QRegion PolygonRegion(const QPolygon& Polygon, Qt::FillRule Rule) {
    if (Polygon.size() < 3)
        return {};
    QRegion Region;
    if (Rule != Qt::OddEvenFill || !AlternatePolygonRegion(Polygon, Region))
        Region = QRegion(Polygon, Rule);
    return Region;
}

std::unique_ptr<TRegion> CreatePolygonRgn(const TPoint* Points, int Count, TPolyFillMode Mode) {
    QPolygon Polygon;
    for (int I = 0; Points && I < Count; ++I)
        Polygon << QPoint(Points[I].X, Points[I].Y);
    return std::make_unique<TRegion>(
        PolygonRegion(Polygon, Mode == ALTERNATE ? Qt::OddEvenFill : Qt::WindingFill));
}

} // namespace Vcl
