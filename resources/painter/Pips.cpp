// SPDX-License-Identifier: MIT
#include "Pips.h"

#include "Drawing.h"

#include <QPainterPath>
#include <QTransform>

#include <cstring>
#include <initializer_list>

namespace DeckPainter {

namespace {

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
    Path.moveTo(-0.05, 0.1);
    Path.quadTo(-0.06, 0.4, -0.24, 0.5);
    Path.lineTo(0.24, 0.5);
    Path.quadTo(0.06, 0.4, 0.05, 0.1);
    Path.closeSubpath();
    return Path;
}

QPainterPath SpadePath() {
    QPainterPath Path;
    Path.moveTo(0.0, -0.5);
    Path.cubicTo(-0.2, -0.3, -0.5, -0.16, -0.5, 0.1);
    Path.cubicTo(-0.5, 0.27, -0.38, 0.34, -0.26, 0.34);
    Path.cubicTo(-0.14, 0.34, -0.05, 0.27, 0.0, 0.18);
    Path.cubicTo(0.05, 0.27, 0.14, 0.34, 0.26, 0.34);
    Path.cubicTo(0.38, 0.34, 0.5, 0.27, 0.5, 0.1);
    Path.cubicTo(0.5, -0.16, 0.2, -0.3, 0.0, -0.5);
    Path.closeSubpath();
    return Path.united(StemPath());
}

QPainterPath ClubPath() {
    QPainterPath Path;
    Path.addEllipse(QPointF(0.0, -0.26), 0.23, 0.23);
    Path.addEllipse(QPointF(-0.26, 0.08), 0.23, 0.23);
    Path.addEllipse(QPointF(0.26, 0.08), 0.23, 0.23);
    Path.addRect(-0.12, -0.15, 0.24, 0.3);
    Path.setFillRule(Qt::WindingFill);
    return Path.simplified().united(StemPath());
}

QPainterPath DiamondPath() {
    QPainterPath Path;
    Path.moveTo(0.0, -0.5);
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
    const char* Rows[GlyphRows];
};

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

// The outline of a pip pointing up, filling a box from -0.5 to 0.5 each way.
QPainterPath UnitPipPath(Suit Which) {
    switch (Which) {
    case Suit::Spades:
        return SpadePath();
    case Suit::Hearts:
        return HeartPath();
    case Suit::Clubs:
        return ClubPath();
    case Suit::Diamonds:
        return DiamondPath();
    }
    return {};
}

} // namespace

void DrawPip(QImage& Target, Suit Which, QPoint Centre, int Width, int Height, QRgb Colour) {
    QImage Pip = NewLayer(Width, Height, ScaleOf(Target));
    {
        QPainter Painter(&Pip);
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(QColor(Colour));
        const QTransform ToBox =
            QTransform::fromTranslate(Width / 2.0, Height / 2.0).scale(Width, Height);
        Painter.drawPath(ToBox.map(UnitPipPath(Which)));
        Painter.drawImage(0, 0, Pip.mirrored(true, false));
    }
    QPainter Painter(&Target);
    Painter.drawImage(Centre.x() - Width / 2, Centre.y() - Height / 2, Pip);
}

void DrawCornerPip(QImage& Target, Suit Which, int CentreX, int Top, QRgb Colour) {
    const QPoint TopLeft(CentreX - 4, Top);
    const std::initializer_list<KeyEntry> Key = {{'#', Colour}};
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
    int Width = -Gap;
    for (const char* Symbol = Index; *Symbol != '\0'; ++Symbol) {
        if (const Glyph* Found = FindGlyph(*Symbol)) {
            Width += GlyphWidth(*Found) + Gap;
        }
    }
    int Left = CentreX - Width / 2;
    for (const char* Symbol = Index; *Symbol != '\0'; ++Symbol) {
        if (const Glyph* Found = FindGlyph(*Symbol)) {
            DrawPixelArt(Target, {Left, Top}, Found->Rows, {{'#', Colour}});
            Left += GlyphWidth(*Found) + Gap;
        }
    }
}

} // namespace DeckPainter
