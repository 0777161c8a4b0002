// SPDX-License-Identifier: MIT
#include "Pips.h"

#include "Drawing.h"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace DeckPainter {

namespace {

// The tip is at (0, 0.5), as y grows downwards, and the cleft at (0, -0.3). The last three curves
// repeat the first three in reverse order with x negated, so a control point has to be changed on
// both sides to keep the heart even.
QPainterPath HeartPath() {
    QPainterPath Path;
    Path.moveTo(0.0, 0.5);
    Path.cubicTo(-0.12, 0.28, -0.5, 0.04, -0.5, -0.2);
    Path.cubicTo(-0.5, -0.4, -0.37, -0.5, -0.25, -0.5);
    Path.cubicTo(-0.1, -0.5, -0.02, -0.4, 0.0, -0.3);
    Path.cubicTo(0.02, -0.4, 0.1, -0.5, 0.25, -0.5);
    Path.cubicTo(0.37, -0.5, 0.5, -0.4, 0.5, -0.2);
    Path.cubicTo(0.5, 0.04, 0.12, 0.28, 0.0, 0.5);
    Path.closeSubpath();
    return Path;
}

// The flared foot under a spade or a club.
QPainterPath StemPath() {
    QPainterPath Path;
    // The top edge at y = 0.1 lies inside the body of both the spade and the club, so that uniting
    // them leaves no gap between body and foot.
    Path.moveTo(-0.05, 0.1);
    Path.quadTo(-0.06, 0.4, -0.24, 0.5);
    Path.lineTo(0.24, 0.5);
    Path.quadTo(0.06, 0.4, 0.05, 0.1);
    Path.closeSubpath();
    return Path;
}

// Uniting paths turns their curves into straight runs of a fixed length in the paths' own units.
// At 1x the parts are united in the unit box, whose coarse runs give the pips the facets they have
// always had; on a finer grid they are united at Size, the pip's size in device pixels, so that
// the curves stay curves there.
QPainterPath United(const QPainterPath& First, const QPainterPath& Second, qreal Size) {
    const QTransform Up = QTransform::fromScale(Size, Size);
    // Both paths are enlarged, united and brought back to the unit box, so callers map the result
    // the same way whatever Size was. Size must not be zero, as the enlargement has to be undone.
    return Up.inverted().map(Up.map(First).united(Up.map(Second)));
}

QPainterPath SpadePath(qreal Size) {
    QPainterPath Path;
    Path.moveTo(0.0, -0.5);
    Path.cubicTo(-0.2, -0.3, -0.5, -0.16, -0.5, 0.1);
    Path.cubicTo(-0.5, 0.27, -0.38, 0.34, -0.26, 0.34);
    // The two lobes meet in a notch at y = 0.18. The stem starts higher, at 0.1, and so closes the
    // notch when it is united with the body.
    Path.cubicTo(-0.14, 0.34, -0.05, 0.27, 0.0, 0.18);
    Path.cubicTo(0.05, 0.27, 0.14, 0.34, 0.26, 0.34);
    Path.cubicTo(0.38, 0.34, 0.5, 0.27, 0.5, 0.1);
    Path.cubicTo(0.5, -0.16, 0.2, -0.3, 0.0, -0.5);
    Path.closeSubpath();
    return United(Path, StemPath(), Size);
}

QPainterPath ClubPath(qreal Size) {
    QPainterPath Path;
    Path.addEllipse(QPointF(0.0, -0.26), 0.23, 0.23);
    Path.addEllipse(QPointF(-0.26, 0.08), 0.23, 0.23);
    Path.addEllipse(QPointF(0.26, 0.08), 0.23, 0.23);
    // The three circles leave a gap in the middle, which this block fills; it also gives the stem
    // something solid to join.
    Path.addRect(-0.12, -0.15, 0.24, 0.3);
    // The circles and the block overlap. Under the default odd-even rule an area covered twice
    // would count as outside and show up as a hole.
    Path.setFillRule(Qt::WindingFill);
    const QTransform Up = QTransform::fromScale(Size, Size);
    // The four overlapping parts are first merged into one outline, enlarged to Size for the same
    // reason as in United, and then joined to the stem.
    return United(Up.inverted().map(Up.map(Path).simplified()), StemPath(), Size);
}

QPainterPath DiamondPath() {
    QPainterPath Path;
    Path.moveTo(0.0, -0.5);
    // The control points lie nearer the centre than the straight sides would, so the sides bow
    // inwards. The side corners stop at 0.42, which makes the diamond narrower than its box: 84 of
    // 100 pixels.
    Path.quadTo(0.2, -0.2, 0.42, 0.0);
    Path.quadTo(0.2, 0.2, 0.0, 0.5);
    Path.quadTo(-0.2, 0.2, -0.42, 0.0);
    Path.quadTo(-0.2, -0.2, 0.0, -0.5);
    Path.closeSubpath();
    return Path;
}

constexpr int GlyphRows = 13;

struct Glyph {
    char Symbol;
    // The rows of a glyph must be equally long, because GlyphWidth measures just the first one
    // while DrawPixelArt goes by the longest.
    const char* Rows[GlyphRows];
};

// Widths differ from 4 columns for '1' to 10 for 'A', 'Q' and 'K'. There is no glyph for "10"; it
// is put together from '1' and '0'.
const Glyph IndexGlyphs[] = {
    {'A',
     {
         "....###....",
         "....###....",
         "...##.##...",
         "...##.##...",
         "...##.##...",
         "..##...##..",
         "..##...##..",
         "..#######..",
         ".#########.",
         ".##.....##.",
         ".##.....##.",
         "##.......##",
         "###.....###",
     }},
    {'1',
     {
         "..##",
         ".###",
         "####",
         "..##",
         "..##",
         "..##",
         "..##",
         "..##",
         "..##",
         "..##",
         "..##",
         "..##",
         "..##",
     }},
    {'0',
     {
         "..###..",
         ".##.##.",
         "##...##",
         "##...##",
         "##...##",
         "##...##",
         "##...##",
         "##...##",
         "##...##",
         "##...##",
         "##...##",
         ".##.##.",
         "..###..",
     }},
    {'J',
     {
         "..######",
         ".....##.",
         ".....##.",
         ".....##.",
         ".....##.",
         ".....##.",
         ".....##.",
         ".....##.",
         ".....##.",
         "##...##.",
         "##...##.",
         ".##.##..",
         "..###...",
     }},
    {'Q',
     {
         "...####...",
         "..##..##..",
         ".##....##.",
         "##......##",
         "##......##",
         "##......##",
         "##......##",
         "##......##",
         "##...##.##",
         ".##...###.",
         "..##..##..",
         "...####.##",
         ".........#",
     }},
    {'K',
     {
         "###...####",
         ".##....##.",
         ".##...##..",
         ".##..##...",
         ".##.##....",
         ".####.....",
         ".#####....",
         ".##.###...",
         ".##..###..",
         ".##...###.",
         ".##....##.",
         ".##....###",
         "###...####",
     }},
};

// Gives null for a symbol without a glyph. DrawCornerIndex skips such a symbol both when measuring
// and when drawing, so the two passes stay in step.
const Glyph* FindGlyph(char Symbol) {
    for (const Glyph& Candidate : IndexGlyphs) {
        if (Candidate.Symbol == Symbol) {
            return &Candidate;
        }
    }
    return nullptr;
}

int GlyphWidth(const Glyph& Letter) {
    return static_cast<int>(std::strlen(Letter.Rows[0]));
}

// The outline of a pip pointing up, filling a box from -0.5 to 0.5 each way; Size as for United.
QPainterPath UnitPipPath(Suit Which, qreal Size) {
    switch (Which) {
    case Suit::Spades:
        return SpadePath(Size);
    case Suit::Hearts:
        return HeartPath();
    case Suit::Clubs:
        return ClubPath(Size);
    case Suit::Diamonds:
        return DiamondPath();
    }
    // Reached only with a value outside the four suits; the empty path then draws nothing.
    return {};
}

} // namespace

void DrawPip(QImage& Target, Suit Which, QPoint Centre, int Width, int Height, QRgb Colour) {
    const int Scale = ScaleOf(Target);
    // A 9 by 12 pip at Scale 2 is united at size 24, its longer side in device pixels. At Scale 1
    // the size stays 1.0, whatever the pip measures.
    const qreal UnionSize = Scale == 1 ? 1.0 : Scale * std::max(Width, Height);
    // The pip gets a sheet of its own so that it can be mirrored onto itself without touching what
    // Target already shows. The inner block ends the painter on that sheet before the sheet is
    // used as a source.
    QImage Pip = NewLayer(Width, Height, Scale);
    {
        QPainter Painter(&Pip);
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(QColor(Colour));
        // The scaling acts first and the shift second, so with Width 9 the unit box from -0.5 to
        // 0.5 lands on 0 to 9.
        const QTransform ToBox =
            QTransform::fromTranslate(Width / 2.0, Height / 2.0).scale(Width, Height);
        Painter.drawPath(ToBox.map(UnitPipPath(Which, UnionSize)));
        // Rasterising may treat the left and right edges differently. Laying the mirrored copy on
        // top paints a pixel if either it or its mirror image was covered, which makes both sides
        // equal. mirrored() returns a separate image, so the sheet is not read while it is being
        // painted.
        Painter.drawImage(0, 0, Pip.mirrored(true, false));
    }
    QPainter Painter(&Target);
    // The halves are rounded down. Width 9 centred on 20 covers columns 16 to 24 with 20 in the
    // middle; width 10 covers 15 to 24, so the centre is the right one of the two middle columns.
    Painter.drawImage(Centre.x() - Width / 2, Centre.y() - Height / 2, Pip);
}

void DrawCornerPip(QImage& Target, Suit Which, int CentreX, int Top, QRgb Colour) {
    // Column 4 is the middle of the nine, so it falls on CentreX.
    const QPoint TopLeft(CentreX - 4, Top);
    const std::initializer_list<KeyEntry> Key = {{'#', Colour}};
    // The pictures differ in height: 8 rows for the heart, 9 for the spade and the diamond, 10 for
    // the club. They share the top row, so the lower edge varies with the suit.
    switch (Which) {
    case Suit::Hearts:
        DrawPixelArt(Target, TopLeft,
                     {
                         ".##...##.",
                         "####.####",
                         "#########",
                         "#########",
                         ".#######.",
                         "..#####..",
                         "...###...",
                         "....#....",
                     },
                     Key);
        break;
    case Suit::Spades:
        DrawPixelArt(Target, TopLeft,
                     {
                         "....#....",
                         "...###...",
                         "..#####..",
                         ".#######.",
                         "#########",
                         "#########",
                         ".##.#.##.",
                         "....#....",
                         "...###...",
                     },
                     Key);
        break;
    case Suit::Clubs:
        DrawPixelArt(Target, TopLeft,
                     {
                         "...###...",
                         "..#####..",
                         "..#####..",
                         "...###...",
                         ".##.#.##.",
                         "#########",
                         "#########",
                         ".##.#.##.",
                         "....#....",
                         "...###...",
                     },
                     Key);
        break;
    case Suit::Diamonds:
        DrawPixelArt(Target, TopLeft,
                     {
                         "....#....",
                         "...###...",
                         "..#####..",
                         ".#######.",
                         "#########",
                         ".#######.",
                         "..#####..",
                         "...###...",
                         "....#....",
                     },
                     Key);
        break;
    }
}

void DrawCornerIndex(QImage& Target, const char* Index, int CentreX, int Top, QRgb Colour) {
    constexpr int Gap = 1;
    // Starting at minus one gap cancels the gap added after the last glyph. For "10" the sum is -1
    // + (4 + 1) + (7 + 1) = 12.
    int Width = -Gap;
    for (const char* Symbol = Index; *Symbol != '\0'; ++Symbol) {
        if (const Glyph* Found = FindGlyph(*Symbol)) {
            Width += GlyphWidth(*Found) + Gap;
        }
    }
    // With CentreX 10, "10" starts at column 4: '1' takes columns 4 to 7, column 8 is the gap and
    // '0' takes 9 to 15.
    int Left = CentreX - Width / 2;
    for (const char* Symbol = Index; *Symbol != '\0'; ++Symbol) {
        if (const Glyph* Found = FindGlyph(*Symbol)) {
            DrawPixelArt(Target, {Left, Top}, Found->Rows, {{'#', Colour}});
            Left += GlyphWidth(*Found) + Gap;
        }
    }
}

} // namespace DeckPainter
