// SPDX-License-Identifier: MIT
#pragma once

#include <QPolygon>
#include <QRegion>

#include <memory>

#include "vcl/Types.h"

namespace Vcl {

// A region in device coordinates, filled from a polygon by the alternate (even-odd) rule:
// an outline parallel to the axes from (x0, y0) to (x1, y1) holds pixels x0..x1-1, y0..y1-1.
class TRegion {
public:
    explicit TRegion(QRegion Region = {}) : FRegion(std::move(Region)) {}
    const QRegion& Region() const { return FRegion; }
    bool Contains(int X, int Y) const { return FRegion.contains(QPoint(X, Y)); }

private:
    QRegion FRegion;
};

enum class TPolyFillMode { ALTERNATE, WINDING };
using enum TPolyFillMode;
std::unique_ptr<TRegion> CreatePolygonRgn(const TPoint* Points, int Count, TPolyFillMode Mode);

// The pixels inside Polygon by Rule, as the toolkit's own polygon regions hold them: a turned
// card's outline is built this way on every turn, so the even-odd rule is built band by band
// without the toolkit's general scan conversion.
QRegion PolygonRegion(const QPolygon& Polygon, Qt::FillRule Rule);

} // namespace Vcl
