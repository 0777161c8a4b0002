// SPDX-License-Identifier: MIT
#include "CourtFigures.h"

#include "Drawing.h"

namespace DeckPainter {

namespace {

// The column the figure's face is centred on: its 20-pixel-wide face spans columns 60 to 79,
// around the card's middle line.
constexpr int HeadX = 70;

// The position is the corner of the surrounding box and not the centre, so callers subtract half
// the size themselves.
QPainterPath Ellipse(int Left, int Top, int Width, int Height) {
    QPainterPath Path;
    Path.addEllipse(Left, Top, Width, Height);
    return Path;
}

enum class Character { Jack, Queen, King };

// The face of a court figure, Top its first row. The queen has lashes and rouge, the king
// heavy brows over a face his beard will cover from the nose down.
void DrawFace(QPainter& Painter, int Top, Character Who) {
    // The skin goes down first because every feature is drawn over it.
    Shape(Painter, Ellipse(HeadX - 10, Top, 20, 24), Ink::Skin);
    const int BrowY = Top + 7;
    const int EyeY = Top + 10;
    if (Who == Character::King) {
        Stroke(Painter, {{HeadX - 8, BrowY + 1}, {HeadX - 5, BrowY - 1}, {HeadX - 2, BrowY}});
        Stroke(Painter, {{HeadX + 2, BrowY}, {HeadX + 5, BrowY - 1}, {HeadX + 8, BrowY + 1}});
        // A flat second stroke under each arched one thickens the king's brows.
        Stroke(Painter, {{HeadX - 7, BrowY + 1}, {HeadX - 3, BrowY + 1}});
        Stroke(Painter, {{HeadX + 3, BrowY + 1}, {HeadX + 7, BrowY + 1}});
    } else {
        Stroke(Painter, {{HeadX - 7, BrowY + 1}, {HeadX - 5, BrowY}, {HeadX - 3, BrowY}});
        Stroke(Painter, {{HeadX + 3, BrowY}, {HeadX + 5, BrowY}, {HeadX + 7, BrowY + 1}});
    }
    // Side mirrors the eye about HeadX: the eyes centre on columns 65 and 75, the black dots fall
    // one pixel outward on 64 and 76, and the queen's lashes on 62 and 78.
    for (const int Side : {-1, 1}) {
        const int EyeX = HeadX + 5 * Side;
        Stroke(Painter, {{EyeX - 2, EyeY}, {EyeX + 2, EyeY}});
        Dot(Painter, EyeX, EyeY + 1, Ink::Blue);
        Dot(Painter, EyeX + Side, EyeY + 1, Ink::Black);
        if (Who == Character::Queen) {
            Dot(Painter, EyeX + 3 * Side, EyeY - 1, Ink::Black);
        }
    }
    Stroke(Painter,
           {{HeadX, Top + 9}, {HeadX - 1, Top + 14}, {HeadX - 2, Top + 15}, {HeadX + 1, Top + 15}});
    // The king leaves without a mouth, as the beard drawn later would hide it; DrawKingOfHearts
    // adds one on top of the beard.
    if (Who == Character::King) {
        return;
    }
    Stroke(Painter, {{HeadX - 2, Top + 18}, {HeadX + 2, Top + 18}}, Ink::Red);
    if (Who == Character::Queen) {
        // A shorter second red row makes the lips fuller, and the black dot parts them in the row
        // above.
        Stroke(Painter, {{HeadX - 1, Top + 19}, {HeadX + 1, Top + 19}}, Ink::Red);
        Dot(Painter, HeadX, Top + 18, Ink::Black);
        // The offsets -7 and +6 look uneven, but a rectangle starts at its left edge: columns 63
        // and 64 mirror 76 and 77 about column 70.
        Painter.fillRect(HeadX - 7, Top + 14, 2, 2, QColor(Ink::Red));
        Painter.fillRect(HeadX + 6, Top + 14, 2, 2, QColor(Ink::Red));
    }
}

// Only the top varies; the foot is fixed at row 70, where the collars drawn afterwards cover it.
// Call this before DrawFace, so the chin lies over the neck.
void DrawNeck(QPainter& Painter, int Top) {
    Shape(Painter, Polygon({{HeadX - 4, Top}, {HeadX + 4, Top}, {HeadX + 4, 70}, {HeadX - 4, 70}}),
          Ink::Skin);
}

// The shoulders slope from the neck to the sides of the frame and the cloth fills the frame
// from there down past the divide; the caller trims what falls below it.
void DrawShoulders(QPainter& Painter, QRgb Cloth) {
    // Columns 20 and 118 lie outside the frame lines at 22 and 116, so no gap can show at the
    // sides. Row 124 is well below the divide, which runs from row 112 at the left to row 100 at
    // the right.
    Shape(Painter,
          Polygon({{20, 124},
                   {20, 84},
                   {30, 77},
                   {46, 71},
                   {60, 68},
                   {80, 68},
                   {94, 71},
                   {110, 77},
                   {118, 84},
                   {118, 124}}),
          Cloth);
}

// A band of cloth with a black zigzag woven in, the trim found on every court robe.
void DrawZigzagBand(QPainter& Painter, const QPolygon& Band, QRgb Cloth, int Left, int Right,
                    int Middle) {
    Shape(Painter, Band, Cloth);
    QPolygon Zigzag;
    // The points alternate between one row above and one below Middle, three columns apart: from
    // Left 59 and Middle 70 they are (59, 69), (62, 71), (65, 69). If the span is no multiple of 3
    // the line stops short, here at column 80 for a Right of 81.
    for (int X = Left; X <= Right; X += 3) {
        Zigzag << QPoint(X, Middle + ((X - Left) / 3 % 2 == 0 ? -1 : 1));
    }
    Painter.setPen(QColor(Ink::Black));
    Painter.setBrush(Qt::NoBrush);
    // This must be a named object: it lives to the end of the function and so covers the
    // drawPolyline call, where an unnamed one would be gone at once.
    const PenOnPicturePixels OnPixels(Painter);
    Painter.drawPolyline(Zigzag);
}

// Y is the spot's top row and not its middle; the spot reaches down to Y + 2.
void DrawErmineSpot(QPainter& Painter, int X, int Y) {
    Dot(Painter, X, Y, Ink::Black);
    Stroke(Painter, {{X - 1, Y + 1}, {X + 1, Y + 1}});
    Dot(Painter, X, Y + 2, Ink::Black);
}

// X and Y are the centre: one coloured pixel within a black square of three by three.
void DrawJewel(QPainter& Painter, int X, int Y, QRgb Colour) {
    Painter.fillRect(X - 1, Y - 1, 3, 3, QColor(Ink::Black));
    Dot(Painter, X, Y, Colour);
}

// The petals reach seven pixels from the centre each way, and the yellow heart is laid over them
// afterwards to hide where they meet.
void DrawFlower(QPainter& Painter, int X, int Y) {
    for (const QPoint Petal : {QPoint(0, -4), QPoint(4, 0), QPoint(0, 4), QPoint(-4, 0)}) {
        Shape(Painter, Ellipse(X + Petal.x() - 3, Y + Petal.y() - 3, 6, 6), Ink::Red);
    }
    Shape(Painter, Ellipse(X - 3, Y - 3, 6, 6), Ink::Yellow);
    Dot(Painter, X, Y, Ink::Red);
}

} // namespace

// Paints from back to front, robe, sleeves, hair, neck, collar, face, cap and arrow, each covering
// the edges of what lies behind it. The painter ends with the function, so the caller can then
// trim the layer's pixels directly.
void DrawJackOfClubs(QImage& Layer) {
    QPainter Painter(&Layer);
    DrawShoulders(Painter, Ink::Blue);
    for (const int X : {52, 88}) {
        // Comparing with the middle column turns each seam outward: 52 runs to 50 and 88 to 90.
        Stroke(Painter, {{X, 76}, {X + (X < 70 ? -2 : 2), 124}});
    }
    // The buttons fall on rows 84, 93, 102 and 111; the last pair lies below the divide and is
    // trimmed away.
    for (int Y = 84; Y < 120; Y += 9) {
        Dot(Painter, 58, Y, Ink::Yellow);
        Dot(Painter, 82, Y, Ink::Yellow);
    }
    Shape(Painter, Polygon({{63, 70}, {77, 70}, {76, 124}, {64, 124}}), Ink::Yellow);
    for (int Y = 80; Y < 120; Y += 8) {
        Shape(Painter, Polygon({{70, Y - 3}, {73, Y}, {70, Y + 3}, {67, Y}}), Ink::Red);
    }
    // Puffed red sleeves set with yellow lozenges.
    for (const int Side : {-1, 1}) {
        // Outer is column 20 or 120, beyond the frame, so the sleeve is cut off cleanly by the
        // frame line; Inner is 46 or 94.
        const int Outer = 70 + 50 * Side;
        const int Inner = 70 + 24 * Side;
        Shape(Painter,
              Polygon({{Outer, 86}, {70 + 38 * Side, 76}, {Inner, 80}, {Inner, 124}, {Outer, 124}}),
              Ink::Red);
        for (int Y = 88; Y < 116; Y += 9) {
            const int X = 70 + 36 * Side;
            Shape(Painter, Polygon({{X, Y - 4}, {X + 4, Y}, {X, Y + 4}, {X - 4, Y}}), Ink::Yellow);
        }
    }
    // A page-boy bob of curls falling to the collar.
    QPainterPath Hair;
    Hair.moveTo(56, 36);
    Hair.cubicTo(50, 40, 49, 50, 50, 58);
    Hair.lineTo(49, 68);
    Hair.lineTo(91, 68);
    Hair.lineTo(90, 58);
    Hair.cubicTo(91, 50, 90, 40, 84, 36);
    Hair.closeSubpath();
    // The hair is a single filled shape behind the head; neck and face, drawn later, leave only
    // its sides showing.
    Shape(Painter, Hair, Ink::Yellow);
    for (const int X : {50, 55, 85, 90}) {
        Shape(Painter, Ellipse(X - 3, 63, 6, 7), Ink::Yellow);
    }
    for (const int X : {53, 87}) {
        Stroke(Painter, {{X, 44}, {X + (X < 70 ? -1 : 1), 51}, {X, 58}});
    }
    DrawNeck(Painter, 58);
    // The collar comes after the neck and covers its lower end, which reaches row 70 within the
    // band's rows 67 to 74.
    DrawZigzagBand(Painter, Polygon({{56, 67}, {84, 67}, {80, 74}, {60, 74}}), Ink::Yellow, 59, 81,
                   70);
    // The face begins at row 37, so the brim, which reaches down to row 39, overlaps the forehead
    // and leaves no gap.
    DrawFace(Painter, 37, Character::Jack);
    // A broad flat cap worn at a tilt over a rolled yellow brim, a feather swept back from it.
    QPainterPath Feather;
    Feather.moveTo(86, 30);
    Feather.cubicTo(92, 22, 100, 20, 106, 22);
    Feather.cubicTo(100, 25, 96, 30, 90, 34);
    Feather.closeSubpath();
    // The feather is drawn before the cap, which then covers its root.
    Shape(Painter, Feather, Ink::Blue);
    Stroke(Painter, {{89, 31}, {95, 25}, {103, 22}});
    QPainterPath Cap;
    Cap.moveTo(52, 34);
    Cap.cubicTo(44, 28, 56, 21, 72, 21);
    Cap.cubicTo(90, 21, 98, 27, 90, 34);
    Cap.closeSubpath();
    Shape(Painter, Cap, Ink::Red);
    Stroke(Painter, {{58, 31}, {66, 26}, {78, 25}, {88, 28}});
    // The brim lies over the cap's lower edge at row 34, so it has to follow the cap.
    Shape(Painter, Polygon({{53, 33}, {88, 33}, {87, 39}, {54, 39}}), Ink::Yellow);
    Stroke(Painter, {{55, 36}, {85, 36}});
    for (int X = 58; X <= 82; X += 6) {
        DrawJewel(Painter, X, 36, Ink::Red);
    }
    // The arrow held point up in the right hand.
    Shape(Painter, Polygon({{108, 24}, {112, 35}, {104, 35}}), Ink::Blue);
    Shape(Painter, Polygon({{107, 35}, {109, 35}, {109, 124}, {107, 124}}), Ink::Yellow);
    Shape(Painter, Polygon({{96, 88}, {106, 86}, {106, 94}, {96, 96}}), Ink::Yellow);
    // The hand is drawn after the arrow's shaft at columns 107 to 109 and so closes over it; the
    // stroke across it marks the fingers.
    Shape(Painter, Ellipse(102, 84, 12, 9), Ink::Skin);
    Stroke(Painter, {{104, 88}, {112, 88}});
}

// Works from back to front like the jack, but the hair comes down over the robe and sleeves, and
// the rose with its hand is laid on last.
void DrawQueenOfHearts(QImage& Layer) {
    QPainter Painter(&Layer);
    DrawShoulders(Painter, Ink::Red);
    for (const QPoint Spot : {QPoint(56, 84), QPoint(84, 84), QPoint(57, 96), QPoint(83, 96),
                              QPoint(56, 108), QPoint(84, 108)}) {
        Shape(Painter, Ellipse(Spot.x() - 2, Spot.y() - 2, 4, 4), Ink::Yellow);
    }
    // Wide yellow sleeves banded in blue.
    for (const int Side : {-1, 1}) {
        // As with the jack, the sleeve's outer edge at column 20 or 120 is left for the frame to
        // trim.
        const int Outer = 70 + 50 * Side;
        Shape(Painter,
              Polygon({{Outer, 86},
                       {70 + 36 * Side, 78},
                       {70 + 22 * Side, 83},
                       {70 + 18 * Side, 104},
                       {Outer, 124}}),
              Ink::Yellow);
        // Each band rises six rows from the outer edge towards the body: the upper one on the
        // right goes from (118, 90) to (92, 84).
        for (const int Y : {90, 99}) {
            Shape(Painter,
                  Polygon({{70 + 48 * Side, Y},
                           {70 + 22 * Side, Y - 6},
                           {70 + 21 * Side, Y - 2},
                           {70 + 48 * Side, Y + 4}}),
                  Ink::Blue);
        }
        Stroke(Painter, {{70 + 44 * Side, 108}, {70 + 22 * Side, 104}});
    }
    Shape(Painter, Polygon({{62, 74}, {78, 74}, {75, 124}, {65, 124}}), Ink::Blue);
    // Each pass draws a V three rows deep, and the step of six keeps the yellow chevrons apart on
    // the blue.
    for (int Y = 80; Y < 118; Y += 6) {
        Stroke(Painter, {{66, Y}, {70, Y + 3}, {74, Y}}, Ink::Yellow);
    }
    // Long hair falling over the shoulders.
    QPainterPath Hair;
    Hair.moveTo(57, 36);
    Hair.cubicTo(50, 40, 48, 50, 49, 60);
    Hair.cubicTo(50, 68, 44, 74, 45, 82);
    Hair.lineTo(57, 82);
    // Between columns 57 and 83 the shape steps back up to row 64, so the hair falls in two locks
    // and leaves the bodice between them in view.
    Hair.lineTo(60, 64);
    Hair.lineTo(80, 64);
    Hair.lineTo(83, 82);
    Hair.lineTo(95, 82);
    Hair.cubicTo(96, 74, 90, 68, 91, 60);
    Hair.cubicTo(92, 50, 90, 40, 83, 36);
    Hair.closeSubpath();
    Shape(Painter, Hair, Ink::Yellow);
    for (const int Side : {-1, 1}) {
        const int X = 70 + 18 * Side;
        // Subtracting Side bends both strands towards the middle, the left one from column 52 to
        // 54 and the right one from 88 to 86.
        Stroke(Painter, {{X, 44}, {X - Side, 52}, {X, 62}, {X - 2 * Side, 70}, {X, 80}});
    }
    DrawNeck(Painter, 58);
    // The bare neckline widens the neck and must precede the zigzag band, which covers its lower
    // edge at row 73.
    Shape(Painter, Polygon({{60, 64}, {80, 64}, {84, 73}, {56, 73}}), Ink::Skin);
    Stroke(Painter, {{63, 64}, {66, 67}, {70, 68}, {74, 67}, {77, 64}}, Ink::Yellow);
    // The jewel hangs at the lowest point of the yellow chain, which dips to row 68 at column 70.
    DrawJewel(Painter, 70, 69, Ink::Red);
    DrawZigzagBand(Painter, Polygon({{54, 72}, {86, 72}, {81, 78}, {59, 78}}), Ink::Yellow, 59, 81,
                   75);
    DrawFace(Painter, 38, Character::Queen);
    // A low crown of points, each topped with a pearl.
    Shape(Painter,
          Polygon({{58, 40},
                   {58, 30},
                   {61, 34},
                   {64, 28},
                   {67, 34},
                   {70, 26},
                   {73, 34},
                   {76, 28},
                   {79, 34},
                   {82, 30},
                   {82, 40}}),
          Ink::Yellow);
    for (const int X : {58, 64, 70, 76, 82}) {
        // Each pearl is placed to cover its crown point: the middle point at row 26 lies within
        // rows 23 to 27, the outer ones at 30 within 27 to 31, the others at 28 within 25 to 29.
        // Moving a point means moving its pearl.
        Shape(Painter, Ellipse(X - 2, X == 70 ? 23 : (X == 58 || X == 82 ? 27 : 25), 4, 4),
              Ink::Yellow);
    }
    Stroke(Painter, {{58, 37}, {82, 37}});
    for (const int X : {62, 70, 78}) {
        DrawJewel(Painter, X, 39, Ink::Red);
    }
    // The rose held up in the left hand.
    Stroke(Painter, {{41, 60}, {46, 90}}, Ink::Green, 2);
    Shape(Painter, Polygon({{43, 72}, {35, 67}, {37, 75}}), Ink::Green);
    DrawFlower(Painter, 40, 54);
    // The hand comes last and hides the stem's lower end at (46, 90), so the queen seems to grip
    // it.
    Shape(Painter, Ellipse(40, 85, 12, 9), Ink::Skin);
    Stroke(Painter, {{42, 89}, {50, 89}});
}

// The order differs from the other two figures: sword and hair go down before the shoulders, so
// the robe covers their lower ends. Cape, sword arm, head, beard and crown then follow on top.
void DrawKingOfHearts(QImage& Layer) {
    QPainter Painter(&Layer);
    // The sword raised behind the head.
    Shape(Painter, Polygon({{33, 21}, {38, 23}, {92, 69}, {89, 73}, {35, 26}}), Ink::Blue);
    Stroke(Painter, {{37, 24}, {90, 70}});
    QPainterPath Hair;
    Hair.moveTo(56, 36);
    Hair.cubicTo(50, 40, 49, 50, 50, 56);
    Hair.cubicTo(50, 62, 52, 66, 56, 68);
    Hair.lineTo(84, 68);
    Hair.cubicTo(88, 66, 90, 62, 90, 56);
    Hair.cubicTo(91, 50, 90, 40, 84, 36);
    Hair.closeSubpath();
    Shape(Painter, Hair, Ink::Yellow);
    for (const int Side : {-1, 1}) {
        const int X = 70 + 17 * Side;
        Stroke(Painter, {{X, 44}, {X + Side, 52}, {X, 60}});
    }
    DrawShoulders(Painter, Ink::Red);
    // Each cross is two strokes through one centre, reaching two pixels each way.
    for (const QPoint Cross : {QPoint(32, 100), QPoint(50, 98), QPoint(90, 96), QPoint(108, 96)}) {
        Stroke(Painter, {{Cross.x() - 2, Cross.y()}, {Cross.x() + 2, Cross.y()}}, Ink::Yellow);
        Stroke(Painter, {{Cross.x(), Cross.y() - 2}, {Cross.x(), Cross.y() + 2}}, Ink::Yellow);
    }
    DrawZigzagBand(Painter, Polygon({{62, 80}, {78, 80}, {77, 124}, {63, 124}}), Ink::Yellow, 64,
                   76, 100);
    // The jewels sit on rows 88, 96, 104 and 112, each three rows high, which leaves rows 99 to
    // 101 free for the zigzag.
    for (int Y = 88; Y < 120; Y += 8) {
        DrawJewel(Painter, 70, Y, Ink::Blue);
    }
    // The left sleeve, blue with a green lining.
    Shape(Painter, Polygon({{20, 90}, {34, 84}, {44, 88}, {42, 124}, {20, 124}}), Ink::Blue);
    // The green lining lies across the blue sleeve and so must follow it.
    Shape(Painter, Polygon({{20, 104}, {42, 99}, {42, 104}, {20, 110}}), Ink::Green);
    // The ermine cape over the shoulders.
    Shape(
        Painter,
        Polygon({{20, 84}, {46, 71}, {94, 71}, {118, 84}, {106, 91}, {84, 85}, {56, 85}, {34, 91}}),
        Ink::Ermine);
    // The spots mirror about column 70, and the outer pair sits three rows lower to follow the
    // slope of the cape.
    for (const QPoint Spot : {QPoint(34, 81), QPoint(46, 78), QPoint(58, 78), QPoint(82, 78),
                              QPoint(94, 78), QPoint(106, 81)}) {
        DrawErmineSpot(Painter, Spot.x(), Spot.y());
    }
    // The sword arm comes up the right side, the hand on the grip beside the shoulder.
    Shape(Painter, Polygon({{94, 84}, {106, 84}, {112, 124}, {96, 124}}), Ink::Blue);
    // The cuff is drawn after the sleeve and hides its upper edge at row 84.
    DrawZigzagBand(Painter, Polygon({{93, 80}, {107, 80}, {107, 86}, {93, 86}}), Ink::Yellow, 95,
                   105, 83);
    Shape(Painter, Polygon({{84, 76}, {93, 65}, {96, 67}, {87, 78}}), Ink::Yellow);
    // The hand follows the grip, so the fingers lie over it; the two strokes after it part them.
    Shape(Painter, Ellipse(91, 70, 12, 11), Ink::Skin);
    Stroke(Painter, {{94, 73}, {101, 79}});
    Stroke(Painter, {{93, 76}, {99, 81}});
    DrawNeck(Painter, 58);
    // The face must precede the beard, which covers it from about row 50 down.
    DrawFace(Painter, 36, Character::King);
    // The forked beard and moustache that mark the king.
    Shape(Painter,
          Polygon({{60, 50},
                   {64, 54},
                   {76, 54},
                   {80, 50},
                   {82, 60},
                   {78, 70},
                   {74, 78},
                   {70, 72},
                   {66, 78},
                   {62, 70},
                   {58, 60}}),
          Ink::Yellow);
    for (const int X : {64, 70, 76}) {
        Stroke(Painter, {{X, 60}, {X, 68}});
    }
    // The moustache overlaps the top of the beard, so it is drawn after it.
    Shape(Painter, Polygon({{61, 53}, {70, 50}, {79, 53}, {76, 56}, {70, 54}, {64, 56}}),
          Ink::Yellow);
    // This is the mouth that DrawFace leaves out for the king, visible because it comes after
    // beard and moustache.
    Stroke(Painter, {{68, 57}, {72, 57}}, Ink::Red);
    // A tall crown over a red cap, a cross on its middle point.
    Shape(Painter, Ellipse(60, 24, 20, 14), Ink::Red);
    // The crown is laid over the cap, whose red shows between the points.
    Shape(Painter,
          Polygon({{57, 38},
                   {57, 27},
                   {61, 31},
                   {65, 25},
                   {70, 30},
                   {75, 25},
                   {79, 31},
                   {83, 27},
                   {83, 38}}),
          Ink::Yellow);
    // The cross starts at row 20, the first row inside the frame; any higher and the trimming
    // would cut it.
    Shape(Painter, Polygon({{69, 20}, {71, 20}, {71, 28}, {69, 28}}), Ink::Yellow);
    Shape(Painter, Polygon({{67, 22}, {73, 22}, {73, 24}, {67, 24}}), Ink::Yellow);
    for (const int X : {57, 65, 75, 83}) {
        // The outer balls start at row 25 and the inner ones at 23, which covers their points at
        // rows 27 and 25. The middle point has none because the cross stands there.
        Shape(Painter, Ellipse(X - 2, 24 + (X == 57 || X == 83 ? 2 : 0) - 1, 4, 4), Ink::Yellow);
    }
    Stroke(Painter, {{57, 34}, {83, 34}});
    for (const int X : {61, 70, 79}) {
        DrawJewel(Painter, X, 36, X == 70 ? Ink::Blue : Ink::Red);
    }
}

} // namespace DeckPainter
