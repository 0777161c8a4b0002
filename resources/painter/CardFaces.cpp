// SPDX-License-Identifier: MIT
#include "CardFaces.h"

#include "CardKey.h"
#include "CourtFigures.h"
#include "Drawing.h"
#include "Pips.h"

#include <algorithm>

namespace DeckPainter {

namespace {

// Small enough that the corners cut away by the rounding come to a few dozen pixels.
constexpr int CornerRadius = 6;

// Index and suit pip share this centre column, so the two stand in one line; both are measured
// from the card's top left corner, and the half-turn supplies the opposite corner.
constexpr int IndexCentreX = 10;
constexpr int IndexTop = 7;
constexpr int CornerPipTop = 23;

// The frame around a court figure, in pixels, its lines included. It sits symmetrically on the
// card, so the half-turn maps it onto itself.
constexpr int FrameLeft = 22;
constexpr int FrameTop = 19;
// The far lines are derived from the near ones, columns 22 and 116 and rows 19 and 193, so moving
// the left or top line keeps the symmetry that the half-turn needs.
constexpr int FrameRight = CardWidth - 1 - FrameLeft;
constexpr int FrameBottom = CardHeight - 1 - FrameTop;

// Both card sizes are odd, so the halves are exact and (69, 106) is a real middle pixel that the
// half-turn leaves in place.
constexpr int CentreX = (CardWidth - 1) / 2;
constexpr int CentreY = (CardHeight - 1) / 2;

// Folds the card onto its top left quarter so that one quarter circle serves all four corners, and
// tests the pixel's centre against it. Pixel (0, 0) gives 5.5² + 5.5² = 60.5, more than 36, and is
// cut away; (2, 1) gives 3.5² + 4.5² = 32.5 and stays.
bool InsideOutline(int X, int Y) {
    const int FoldedX = std::min(X, CardWidth - 1 - X);
    const int FoldedY = std::min(Y, CardHeight - 1 - Y);
    if (FoldedX >= CornerRadius || FoldedY >= CornerRadius) {
        return true;
    }
    const double DX = CornerRadius - (FoldedX + 0.5);
    const double DY = CornerRadius - (FoldedY + 0.5);
    return DX * DX + DY * DY <= CornerRadius * CornerRadius;
}

bool OnOutline(int X, int Y) {
    if (!InsideOutline(X, Y)) {
        return false;
    }
    const int Neighbours[4][2] = {{X - 1, Y}, {X + 1, Y}, {X, Y - 1}, {X, Y + 1}};
    for (const auto& Neighbour : Neighbours) {
        const int NX = Neighbour[0];
        const int NY = Neighbour[1];
        // The bounds are tested before InsideOutline, which would call (-1, 100) inside because
        // its row is far from a corner; the straight edges would then lose their outline.
        if (NX < 0 || NY < 0 || NX >= CardWidth || NY >= CardHeight || !InsideOutline(NX, NY)) {
            return true;
        }
    }
    return false;
}

// Where a pixel of the frame's inside lies against the slanting divide between the two halves of
// a court figure: negative above it, positive below, zero on the one-pixel divide itself. The
// slope is 3 in 23, so each column has exactly one divide pixel, and a half-turn negates it.
int SideOfDivide(int X, int Y) {
    // Doubling keeps the half-pixel limit of 11.5 in whole numbers, and an even value can never
    // equal 23. Four columns right of the centre, the centre row gives 24 and lies below the
    // divide, while the row above it gives -22 and is the divide.
    const int Twice = 2 * ((Y - CentreY) * 23 + (X - CentreX) * 3);
    if (Twice < -23) {
        return -1;
    }
    if (Twice > 23) {
        return 1;
    }
    return 0;
}

// The comparisons are strict, so the frame's own lines do not count as inside: columns 23 to 115
// and rows 20 to 192 do.
bool InsideFrame(int X, int Y) {
    return X > FrameLeft && X < FrameRight && Y > FrameTop && Y < FrameBottom;
}

const char* IndexText(Rank Value) {
    switch (Value) {
    case Rank::Ace:
        return "A";
    case Rank::Ten:
        return "10";
    case Rank::Jack:
        return "J";
    case Rank::Queen:
        return "Q";
    case Rank::King:
        return "K";
    }
    return "";
}

// The suit follows from the rank alone and is not stored in CardDesign, so a new rank needs its
// case here or it falls through to spades.
Suit SuitOf(Rank Value) {
    switch (Value) {
    case Rank::Ace:
        return Suit::Spades;
    case Rank::Jack:
        return Suit::Clubs;
    case Rank::Ten:
    case Rank::Queen:
    case Rank::King:
        return Suit::Hearts;
    }
    return Suit::Spades;
}

QRgb SuitInk(Suit Which) {
    return Which == Suit::Hearts || Which == Suit::Diamonds ? Ink::Red : Ink::Black;
}

// Ten pips in two columns of four with two in the middle; only the upper five are drawn here,
// the half-turn supplies the lower five upside down.
void DrawUpperTenPips(QImage& Layer, Suit Which) {
    constexpr int PipWidth = 25;
    constexpr int PipHeight = 25;
    constexpr int ColumnX = 42;
    constexpr int FirstRowY = 43;
    constexpr int SecondRowY = 86;
    const QRgb Colour = SuitInk(Which);
    // The columns are 42 and 96, mirrored about the middle, and the fifth pip sits at row (43 +
    // 86) / 2 = 64. The half-turn takes rows 43, 64 and 86 to 169, 148 and 126.
    for (const int X : {ColumnX, CardWidth - 1 - ColumnX}) {
        DrawPip(Layer, Which, {X, FirstRowY}, PipWidth, PipHeight, Colour);
        DrawPip(Layer, Which, {X, SecondRowY}, PipWidth, PipHeight, Colour);
    }
    DrawPip(Layer, Which, {CentreX, (FirstRowY + SecondRowY) / 2}, PipWidth, PipHeight, Colour);
}

void DrawUpperCourt(QImage& Layer, Rank Value) {
    const int Scale = ScaleOf(Layer);
    // The figure gets a layer of its own, so trimming it cannot erase the corner index that
    // already stands on Layer.
    QImage Figure = NewLayer(CardWidth, CardHeight, Scale);
    switch (Value) {
    case Rank::Jack:
        DrawJackOfClubs(Figure);
        break;
    case Rank::Queen:
        DrawQueenOfHearts(Figure);
        break;
    case Rank::King:
        DrawKingOfHearts(Figure);
        break;
    case Rank::Ace:
    case Rank::Ten:
        return;
    }
    for (int Y = 0; Y < Figure.height(); ++Y) {
        for (int X = 0; X < Figure.width(); ++X) {
            // Dividing by Scale finds the card pixel a fine pixel belongs to, so the cut has the
            // same steps at every scale. The divide itself is cleared as well; DrawFrameAndDivide
            // inks it later.
            if (!InsideFrame(X / Scale, Y / Scale) || SideOfDivide(X / Scale, Y / Scale) >= 0) {
                Figure.setPixel(X, Y, 0);
            }
        }
    }
    const Suit Which = SuitOf(Value);
    // The pip comes after the trimming, so its shape is not cut by the frame or the divide.
    DrawCornerPip(Figure, Which, FrameLeft + 7, FrameTop + 4, SuitInk(Which));
    QPainter Painter(&Layer);
    Painter.drawImage(0, 0, Figure);
}

bool OnFrameOrDivide(int X, int Y) {
    // Without this test the frame's lines would run on to the card's edges, since column 22 would
    // match in every row.
    if (X < FrameLeft || X > FrameRight || Y < FrameTop || Y > FrameBottom) {
        return false;
    }
    const bool OnFrame = X == FrameLeft || X == FrameRight || Y == FrameTop || Y == FrameBottom;
    return OnFrame || (InsideFrame(X, Y) && SideOfDivide(X, Y) == 0);
}

void DrawFrameAndDivide(QImage& Face) {
    const int Scale = ScaleOf(Face);
    for (int Y = 0; Y < Face.height(); ++Y) {
        for (int X = 0; X < Face.width(); ++X) {
            // Pixels are set directly, without smoothing, so one card pixel of line becomes a
            // solid block: at Scale 2 columns 44 and 45 both belong to column 22.
            if (OnFrameOrDivide(X / Scale, Y / Scale)) {
                Face.setPixel(X, Y, Ink::Black);
            }
        }
    }
}

bool IsCourt(Rank Value) {
    return Value == Rank::Jack || Value == Rank::Queen || Value == Rank::King;
}

// The opaque face before the outline and the mask.
QImage DrawFace(const CardDesign& Design, int Scale) {
    const Suit Which = SuitOf(Design.Value);
    QImage Face(CardWidth * Scale, CardHeight * Scale, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painters go on using card coordinates: at Scale 2 the image is 278 by
    // 426 pixels but is still painted as 139 by 213.
    Face.setDevicePixelRatio(Scale);
    Face.fill(Ink::White);

    QImage Upper = NewLayer(CardWidth, CardHeight, Scale);
    DrawCornerIndex(Upper, IndexText(Design.Value), IndexCentreX, IndexTop, SuitInk(Which));
    DrawCornerPip(Upper, Which, IndexCentreX, CornerPipTop, SuitInk(Which));
    if (Design.Value == Rank::Ten) {
        DrawUpperTenPips(Upper, Which);
    }
    if (IsCourt(Design.Value)) {
        DrawUpperCourt(Upper, Design.Value);
    }
    // Whatever is to appear in both halves must be on Upper by now; later drawing goes onto the
    // whole face once.
    LayTwice(Face, Upper);

    // The ace's pip covers the centre, so it is drawn once and upright; on Upper it would also get
    // an upside-down copy.
    if (Design.Value == Rank::Ace) {
        DrawPip(Face, Which, {CentreX, CentreY}, 63, 69, SuitInk(Which));
    }
    // Frame and divide come last, so their lines run unbroken over both halves of the figure.
    if (IsCourt(Design.Value)) {
        DrawFrameAndDivide(Face);
    }
    return Face;
}

} // namespace

// The deck is built on the first call, and every caller shares that one constant array.
const std::array<CardDesign, 5>& Cards() {
    static const std::array<CardDesign, 5> Deck = {{
        {QStringLiteral("card0.png"), Rank::Ace, false},
        {QStringLiteral("card1.png"), Rank::Ten, false},
        {QStringLiteral("card2.png"), Rank::Jack, false},
        {QStringLiteral("card3.png"), Rank::Queen, true},
        {QStringLiteral("card4.png"), Rank::King, true},
    }};
    return Deck;
}

QImage DrawCard(const CardDesign& Design, int Scale) {
    // The face is matched to its 1x colours while still opaque; outline and mask follow from card
    // coordinates and need no matching.
    const QImage Face =
        DrawInTheKeyOf1x([&Design](int Each) { return DrawFace(Design, Each); }, Scale);

    // Premultiplied pixels cannot hold a colour at zero alpha, so the masked pixels would lose
    // their white without this conversion.
    QImage Card = Face.convertToFormat(QImage::Format_ARGB32);
    const QRgb Masked = qRgba(255, 255, 255, 0);
    for (int Y = 0; Y < Card.height(); ++Y) {
        for (int X = 0; X < Card.width(); ++X) {
            // The order matters: corners are masked first, the outline is kept next, and only what
            // remains is tested for white. That test is exact, so a nearly white pixel of a
            // smoothed edge stays opaque.
            if (!InsideOutline(X / Scale, Y / Scale)) {
                Card.setPixel(X, Y, Masked);
            } else if (OnOutline(X / Scale, Y / Scale)) {
                Card.setPixel(X, Y, Ink::Outline);
            } else if (Design.MasksAllWhite && Card.pixel(X, Y) == Ink::White) {
                Card.setPixel(X, Y, Masked);
            }
        }
    }
    return Card;
}

} // namespace DeckPainter
