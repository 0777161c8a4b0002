// SPDX-License-Identifier: MIT
#include "CardKey.h"
#include "PixelScaler.h"

#include <QImage>
#include <QRgb>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Small pictures spelt out a character a pixel, so an expected result reads as a picture.
QRgb ColourOf(char Symbol) {
    switch (Symbol) {
    case 'W':
        return qRgb(255, 255, 255);
    case 'K':
        return qRgb(25, 23, 28);
    case 'R':
        return qRgb(227, 0, 27);
    case 'Y':
        return qRgb(252, 200, 0);
    case 'o':
        return qRgb(150, 150, 150); // the card's outline, which reads as no card
    case 'G':
        return qRgb(0, 140, 70); // the king's green, no card either
    }
    return qRgb(255, 0, 255);
}

char SymbolOf(QRgb Colour) {
    for (const char Symbol : std::string("WKRYoG")) {
        if (ColourOf(Symbol) == (Colour | 0xff000000u)) {
            return Symbol;
        }
    }
    return '?';
}

QImage Spelt(const std::vector<std::string>& Rows) {
    QImage Picture(static_cast<int>(Rows.front().size()), static_cast<int>(Rows.size()),
                   QImage::Format_ARGB32);
    for (int Y = 0; Y < Picture.height(); ++Y) {
        for (int X = 0; X < Picture.width(); ++X) {
            Picture.setPixel(X, Y, ColourOf(Rows[Y][X]));
        }
    }
    return Picture;
}

std::vector<std::string> Spell(const QImage& Picture) {
    std::vector<std::string> Rows;
    for (int Y = 0; Y < Picture.height(); ++Y) {
        std::string Row;
        for (int X = 0; X < Picture.width(); ++X) {
            Row += SymbolOf(Picture.pixel(X, Y));
        }
        Rows.push_back(Row);
    }
    return Rows;
}

struct ScalerCase {
    const char* Name;
    int Scale;
    std::vector<std::string> Picture;
    std::vector<std::string> Expected;
};

void PrintTo(const ScalerCase& Case, std::ostream* Stream) {
    *Stream << Case.Name;
}

class PixelArtScaler : public ::testing::TestWithParam<ScalerCase> {};

TEST_P(PixelArtScaler, BlowsUpByTheScale2xAndScale3xRules) {
    const QImage Scaled = DeckPainter::ScalePixelArt(Spelt(GetParam().Picture), GetParam().Scale);
    EXPECT_EQ(Spell(Scaled), GetParam().Expected);
    EXPECT_EQ(Scaled.devicePixelRatio(), GetParam().Scale);
}

const ScalerCase ScalerCases[] = {
    {"LonePixelStaysASquare",
     2,
     {"WWW", "WRW", "WWW"},
     {"WWWWWW", "WWWWWW", "WWRRWW", "WWRRWW", "WWWWWW", "WWWWWW"}},
    {"StraightEdgeStaysStraight", 2, {"RW", "RW"}, {"RRWW", "RRWW", "RRWW", "RRWW"}},
    {"StepIsCutAtTheFinerPixel", 2, {"RW", "RR"}, {"RRWW", "RRRW", "RRRR", "RRRR"}},
    {"StepIsCutAtEachOfTheThreeFinerPixels",
     3,
     {"RW", "RR"},
     {"RRRWWW", "RRRRWW", "RRRRRW", "RRRRRR", "RRRRRR", "RRRRRR"}},
    {"LonePixelStaysASquareAt3x",
     3,
     {"WWW", "WKW", "WWW"},
     {"WWWWWWWWW", "WWWWWWWWW", "WWWWWWWWW", "WWWKKKWWW", "WWWKKKWWW", "WWWKKKWWW", "WWWWWWWWW",
      "WWWWWWWWW", "WWWWWWWWW"}},
    // Scale2x leaves a line one pixel thin as it is, only finer: it never thickens it.
    {"ThinDiagonalStaysThin", 2, {"KW", "WK"}, {"KKWW", "KWKW", "WKWK", "WWKK"}},
};

INSTANTIATE_TEST_SUITE_P(Painter, PixelArtScaler, ::testing::ValuesIn(ScalerCases),
                         [](const ::testing::TestParamInfo<ScalerCase>& Info) {
                             return std::string(Info.param.Name);
                         });

struct KeyCase {
    const char* Name;
    std::vector<std::string> Coarse;
    std::vector<std::string> Fine;
    std::vector<std::string> Expected;
};

void PrintTo(const KeyCase& Case, std::ostream* Stream) {
    *Stream << Case.Name;
}

class HoldingToTheKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HoldingToTheKey, CarriesTheCardWhereThe1xPictureDoes) {
    QImage Fine = Spelt(GetParam().Fine);
    DeckPainter::KeepTheKeyOf(Fine, Spelt(GetParam().Coarse));
    EXPECT_EQ(Spell(Fine), GetParam().Expected);
}

const KeyCase KeyCases[] = {
    // Red against yellow, white against black: the key reads them all as the card.
    {"FinerEdgesBetweenInksStay",
     {"RY", "WK"},
     {"RRRY", "RYYY", "WWKK", "WKKK"},
     {"RRRY", "RYYY", "WWKK", "WKKK"}},
    // The green beside the white place is no card, the outline below the grey place is no
    // card, but only pixels lying in a place of their own kind are borrowed.
    {"StrayPixelTakesTheNearestOfItsPlacesKind", {"Wo"}, {"WGWW", "WWoW"}, {"WWoo", "WWoo"}},
    {"PlaceTheFinerDrawingMissedTakesThe1xColour",
     {"oRo"},
     {"ooGGoo", "ooGGoo"},
     {"ooRRoo", "ooRRoo"}},
    {"OutlineThatSpilledIntoTheCardGivesWayToTheInk",
     {"oR", "oR"},
     {"ooRR", "oooR", "oRRR", "ooRR"},
     {"ooRR", "ooRR", "ooRR", "ooRR"}},
};

INSTANTIATE_TEST_SUITE_P(Painter, HoldingToTheKey, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace
