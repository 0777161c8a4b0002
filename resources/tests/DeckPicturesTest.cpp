// SPDX-License-Identifier: MIT
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int CardWidth = 139;
constexpr int CardHeight = 213;

constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb PureBlack = qRgb(0, 0, 0);
constexpr QRgb TableTeal = qRgb(0, 128, 128);

QString PicturePath(const QString& FileName) {
    return QDir(QStringLiteral(DECK_PICTURES_DIR)).filePath(FileName);
}

// The file of a picture drawn Scale times finer: card0@2x.png beside card0.png.
QString AtScale(const QString& FileName, int Scale) {
    return Scale == 1 ? FileName
                      : QString(FileName).insert(FileName.lastIndexOf(QLatin1Char('.')),
                                                 QStringLiteral("@%1x").arg(Scale));
}

// The scales the deck is drawn at: 1x for every screen, 2x and 3x for screens of higher ratios.
const int Scales[] = {1, 2, 3};
const int FinerScales[] = {2, 3};

// Every picture is judged as 8-bit ARGB with its alpha kept apart from the colour, so a masked
// pixel still shows what colour it carries.
QImage LoadPicture(const QString& FileName) {
    const QImage Loaded(PicturePath(FileName));
    return Loaded.isNull() ? Loaded : Loaded.convertToFormat(QImage::Format_ARGB32);
}

std::string Where(int X, int Y) {
    return QString::asprintf("(%d,%d)", X, Y).toStdString();
}

std::string Describe(QRgb Pixel) {
    return QString::asprintf("(%d,%d,%d)", qRed(Pixel), qGreen(Pixel), qBlue(Pixel)).toStdString();
}

std::string Describe(const QSet<QRgb>& Colours) {
    std::vector<QRgb> Sorted(Colours.begin(), Colours.end());
    std::sort(Sorted.begin(), Sorted.end());
    std::string Text;
    for (const QRgb Colour : Sorted) {
        Text += Describe(Colour) + " ";
    }
    return Text;
}

QRgb Opaque(QRgb Pixel) {
    return Pixel | 0xff000000u;
}

QSet<QRgb> ColoursOf(const QImage& Picture) {
    QSet<QRgb> Colours;
    for (int Y = 0; Y < Picture.height(); ++Y) {
        for (int X = 0; X < Picture.width(); ++X) {
            Colours.insert(Opaque(Picture.pixel(X, Y)));
        }
    }
    return Colours;
}

int SeeThroughPixels(const QImage& Picture) {
    int Count = 0;
    for (int Y = 0; Y < Picture.height(); ++Y) {
        for (int X = 0; X < Picture.width(); ++X) {
            Count += qAlpha(Picture.pixel(X, Y)) != 255 ? 1 : 0;
        }
    }
    return Count;
}

// The card as the table receives it: drawn through its mask onto white.
QImage OnWhite(const QImage& Card) {
    QImage Seen(Card.size(), QImage::Format_RGB32);
    for (int Y = 0; Y < Card.height(); ++Y) {
        for (int X = 0; X < Card.width(); ++X) {
            const QRgb Pixel = Card.pixel(X, Y);
            Seen.setPixel(X, Y, qAlpha(Pixel) == 0 ? White : Opaque(Pixel));
        }
    }
    return Seen;
}

// The colour key the table uses to tell the cards apart, tested in this order.
enum class ColourClass { Teal, WhiteIsh, BlackIsh, Red, Yellow, Blue, Other, Count };

ColourClass Classify(QRgb Pixel) {
    const int R = qRed(Pixel);
    const int G = qGreen(Pixel);
    const int B = qBlue(Pixel);
    if (R == 0 && G == 128 && B == 128) {
        return ColourClass::Teal;
    }
    if (R > 203 && G > 203 && B > 203) {
        return ColourClass::WhiteIsh;
    }
    if (R < 64 && G < 64 && B < 64) {
        return ColourClass::BlackIsh;
    }
    if (R >= 203 && G < 64 && B < 64) {
        return ColourClass::Red;
    }
    if (R >= 128 && G > 128 && B < 64) {
        return ColourClass::Yellow;
    }
    if (R < 128 && G < 128 && B > 128) {
        return ColourClass::Blue;
    }
    return ColourClass::Other;
}

// The key bakes the card into these classes; teal and the other colours read as no card.
bool CarriesTheCard(QRgb Pixel) {
    const ColourClass Class = Classify(Pixel);
    return Class != ColourClass::Teal && Class != ColourClass::Other;
}

const char* NameOf(ColourClass Class) {
    switch (Class) {
    case ColourClass::Teal:
        return "teal";
    case ColourClass::WhiteIsh:
        return "white-ish";
    case ColourClass::BlackIsh:
        return "black-ish";
    case ColourClass::Red:
        return "red";
    case ColourClass::Yellow:
        return "yellow";
    case ColourClass::Blue:
        return "blue";
    case ColourClass::Other:
    case ColourClass::Count:
        break;
    }
    return "other";
}

struct Census {
    std::array<int, static_cast<int>(ColourClass::Count)> Counts{};

    int operator[](ColourClass Class) const { return Counts[static_cast<int>(Class)]; }

    std::string Summary() const {
        std::string Text;
        for (int Class = 0; Class < static_cast<int>(ColourClass::Count); ++Class) {
            Text += std::string(NameOf(static_cast<ColourClass>(Class))) + " " +
                    std::to_string(Counts[Class]) + "; ";
        }
        return Text;
    }
};

Census TakeCensus(const QImage& Seen) {
    Census Result;
    for (int Y = 0; Y < Seen.height(); ++Y) {
        for (int X = 0; X < Seen.width(); ++X) {
            ++Result.Counts[static_cast<int>(Classify(Seen.pixel(X, Y)))];
        }
    }
    return Result;
}

struct PngHeader {
    int BitDepth = -1;
    int ColourType = -1;
};

// The bit depth and colour type from the PNG's first chunk, which must be IHDR.
PngHeader ReadPngHeader(const QString& Path) {
    QFile File(Path);
    PngHeader Header;
    if (!File.open(QIODevice::ReadOnly)) {
        return Header;
    }
    const QByteArray Start = File.read(26);
    if (Start.size() == 26 && Start.startsWith("\x89PNG\r\n\x1a\n") && Start.mid(12, 4) == "IHDR") {
        Header.BitDepth = static_cast<unsigned char>(Start[24]);
        Header.ColourType = static_cast<unsigned char>(Start[25]);
    }
    return Header;
}

struct CardCase {
    const char* FileName;
    const char* Name;
    bool MasksAllWhite;
    // The ink a card must carry for the colour key to tell it apart, at least this many pixels
    // of each class.
    std::vector<ColourClass> KeyInk;
    int LeastOfEachInk;
};

void PrintTo(const CardCase& Case, std::ostream* Stream) {
    *Stream << Case.FileName;
}

// Every card at every scale it is drawn at: the table loads the one for its screen, and each
// must hold what the table relies on, the mask, the colour key and the clean edge band.
class CardPicture : public ::testing::TestWithParam<std::tuple<CardCase, int>> {
protected:
    const CardCase& Case() const { return std::get<0>(GetParam()); }
    int Scale() const { return std::get<1>(GetParam()); }
    QString FileName() const { return AtScale(QString::fromLatin1(Case().FileName), Scale()); }
    int Width() const { return CardWidth * Scale(); }
    int Height() const { return CardHeight * Scale(); }

    void SetUp() override {
        Card = LoadPicture(FileName());
        ASSERT_FALSE(Card.isNull()) << "cannot read " << FileName().toStdString();
        ASSERT_EQ(Card.size(), QSize(Width(), Height()))
            << FileName().toStdString() << " is " << Card.width() << " x " << Card.height();
    }

    bool Masked(int X, int Y) const { return qAlpha(Card.pixel(X, Y)) == 0; }

    QImage Card;
};

TEST_P(CardPicture, IsAnEightBitPngWithAnAlphaChannel) {
    const PngHeader Header = ReadPngHeader(PicturePath(FileName()));
    EXPECT_EQ(Header.BitDepth, 8);
    EXPECT_EQ(Header.ColourType, 6) << "6 is RGB with alpha";
}

TEST_P(CardPicture, AlphaIsAOneBitMaskOverWhite) {
    int PartlyMasked = 0;
    int MaskedNotWhite = 0;
    for (int Y = 0; Y < Height(); ++Y) {
        for (int X = 0; X < Width(); ++X) {
            const QRgb Pixel = Card.pixel(X, Y);
            if (qAlpha(Pixel) != 0 && qAlpha(Pixel) != 255) {
                ++PartlyMasked;
            }
            if (qAlpha(Pixel) == 0 && Opaque(Pixel) != White) {
                ++MaskedNotWhite;
            }
        }
    }
    EXPECT_EQ(PartlyMasked, 0) << "pixels with alpha other than 0 or 255";
    EXPECT_EQ(MaskedNotWhite, 0) << "masked pixels whose colour is not white";
}

TEST_P(CardPicture, MasksOnlyWhatTheTableShouldShowThrough) {
    if (Case().MasksAllWhite) {
        int Mismatches = 0;
        std::string First;
        for (int Y = 0; Y < Height(); ++Y) {
            for (int X = 0; X < Width(); ++X) {
                const bool PureWhite = Opaque(Card.pixel(X, Y)) == White;
                if (Masked(X, Y) != PureWhite) {
                    if (Mismatches++ == 0) {
                        First = Where(X, Y) + " " + Describe(Card.pixel(X, Y)) +
                                (Masked(X, Y) ? " masked" : " shown");
                    }
                }
            }
        }
        EXPECT_EQ(Mismatches, 0) << "pixels whose mask disagrees with pure white, first " << First;
        return;
    }
    // Only the four corners cut away by the rounded outline: a few dozen pixels at 1x, all close
    // to the very corners, and the corner pixels themselves among them.
    const int MostMasked = 60 * Scale() * Scale();
    const int CornerReach = 8 * Scale();
    int MaskedCount = 0;
    int MaskedAwayFromCorners = 0;
    for (int Y = 0; Y < Height(); ++Y) {
        for (int X = 0; X < Width(); ++X) {
            if (!Masked(X, Y)) {
                continue;
            }
            ++MaskedCount;
            const int FoldedX = std::min(X, Width() - 1 - X);
            const int FoldedY = std::min(Y, Height() - 1 - Y);
            if (FoldedX >= CornerReach || FoldedY >= CornerReach) {
                ++MaskedAwayFromCorners;
            }
        }
    }
    EXPECT_GT(MaskedCount, 0);
    EXPECT_LT(MaskedCount, MostMasked)
        << "masked pixels " << MaskedCount << ", limit " << MostMasked;
    EXPECT_EQ(MaskedAwayFromCorners, 0)
        << "masked pixels farther than " << CornerReach << " pixels from a corner";
    for (const QPoint Corner : {QPoint(0, 0), QPoint(Width() - 1, 0), QPoint(0, Height() - 1),
                                QPoint(Width() - 1, Height() - 1)}) {
        EXPECT_TRUE(Masked(Corner.x(), Corner.y()))
            << "corner (" << Corner.x() << "," << Corner.y() << ") is not masked";
    }
}

TEST_P(CardPicture, KeepsMostOfItsPixelsInTheColourKey) {
    const Census Counted = TakeCensus(OnWhite(Card));
    const int CardPixels = Width() * Height();
    const int LeastOfEachInk = Case().LeastOfEachInk * Scale() * Scale();
    constexpr int OtherPercentLimit = 13;
    const int Other = Counted[ColourClass::Other];
    EXPECT_EQ(Counted[ColourClass::Teal], 0) << Counted.Summary();
    EXPECT_LE(Other * 100, OtherPercentLimit * CardPixels)
        << "other pixels " << Other << " ("
        << QString::number(100.0 * Other / CardPixels, 'f', 1).toStdString() << " %), limit "
        << OtherPercentLimit << " % of " << CardPixels << " = "
        << OtherPercentLimit * CardPixels / 100 << "; " << Counted.Summary();
    for (const ColourClass Ink : Case().KeyInk) {
        EXPECT_GE(Counted[Ink], LeastOfEachInk)
            << NameOf(Ink) << " pixels " << Counted[Ink] << ", at least " << LeastOfEachInk
            << " expected; " << Counted.Summary();
    }
}

TEST_P(CardPicture, LeftCornersAreWhiteOnTheTable) {
    const QImage Seen = OnWhite(Card);
    EXPECT_EQ(Describe(Seen.pixel(0, 0)), Describe(White)) << "top-left";
    EXPECT_EQ(Describe(Seen.pixel(0, Height() - 1)), Describe(White)) << "bottom-left";
}

TEST_P(CardPicture, HasNoPureBlackNearTheEdges) {
    const QImage Seen = OnWhite(Card);
    int Found = 0;
    std::string First;
    for (int Y = 0; Y < Height(); ++Y) {
        for (int X = 0; X < Width(); ++X) {
            // The table's band frame, scaled with the picture.
            const bool InBand = X < 5 * Scale() || Y < 5 * Scale() || X >= Width() - 10 * Scale() ||
                                Y >= Height() - 10 * Scale();
            if (InBand && Opaque(Seen.pixel(X, Y)) == PureBlack && Found++ == 0) {
                First = Where(X, Y);
            }
        }
    }
    EXPECT_EQ(Found, 0) << "pure black pixels in the edge band, first at " << First;
}

const CardCase Deck[] = {
    {"card0.png", "AceOfSpades", false, {ColourClass::BlackIsh}, 1500},
    {"card1.png", "TenOfHearts", false, {ColourClass::Red}, 3000},
    {"card2.png",
     "JackOfClubs",
     false,
     {ColourClass::BlackIsh, ColourClass::Red, ColourClass::Yellow, ColourClass::Blue},
     300},
    {"card3.png",
     "QueenOfHearts",
     true,
     {ColourClass::BlackIsh, ColourClass::Red, ColourClass::Yellow, ColourClass::Blue},
     300},
    {"card4.png",
     "KingOfHearts",
     true,
     {ColourClass::BlackIsh, ColourClass::Red, ColourClass::Yellow, ColourClass::Blue},
     300},
};

INSTANTIATE_TEST_SUITE_P(Deck, CardPicture,
                         ::testing::Combine(::testing::ValuesIn(Deck), ::testing::ValuesIn(Scales)),
                         [](const ::testing::TestParamInfo<std::tuple<CardCase, int>>& Info) {
                             return std::string(std::get<0>(Info.param).Name) + "_at" +
                                    std::to_string(std::get<1>(Info.param)) + "x";
                         });

// The pictures drawn finer for screens of higher ratios, each named after its 1x picture as Qt
// looks for it, with the ratio Qt reads from that name.
const QMap<QString, qreal> FinerPictures = [] {
    QMap<QString, qreal> Pictures;
    for (const char* Name : {"card0.png", "card1.png", "card2.png", "card3.png", "card4.png",
                             "template.png", "help.png"}) {
        for (const int Scale : FinerScales) {
            Pictures.insert(AtScale(QString::fromLatin1(Name), Scale), Scale);
        }
    }
    return Pictures;
}();

const QStringList AllPictures =
    QStringList{
        QStringLiteral("card0.png"), QStringLiteral("card1.png"), QStringLiteral("card2.png"),
        QStringLiteral("card3.png"), QStringLiteral("card4.png"), QStringLiteral("template.png"),
        QStringLiteral("help.png"),  QStringLiteral("icon.png"),
    } +
    FinerPictures.keys();

TEST(Pictures, NoneCarriesTheTableTeal) {
    for (const QString& FileName : AllPictures) {
        const QImage Picture = LoadPicture(FileName);
        ASSERT_FALSE(Picture.isNull()) << "cannot read " << FileName.toStdString();
        EXPECT_FALSE(ColoursOf(Picture).contains(TableTeal)) << FileName.toStdString();
    }
}

TEST(Pictures, FolderHoldsFiveCardsEachAtEveryScale) {
    QStringList Cards = QDir(QStringLiteral(DECK_PICTURES_DIR))
                            .entryList({QStringLiteral("card*.png")}, QDir::Files);
    Cards.sort();
    QStringList Expected;
    for (int Index = 0; Index < 5; ++Index) {
        for (const int Scale : Scales) {
            Expected << AtScale(QStringLiteral("card%1.png").arg(Index), Scale);
        }
    }
    Expected.sort();
    EXPECT_EQ(Cards, Expected) << Cards.join(QLatin1Char(' ')).toStdString();
}

// The resource list is compiled into this test as into the table, so the pictures are looked up
// by the very names the table uses.
TEST(Pictures, ResourceListHoldsEachPictureUnderPictures) {
    QStringList Listed = QDir(QStringLiteral(":/pictures")).entryList(QDir::Files);
    QStringList Expected = AllPictures;
    Listed.sort();
    Expected.sort();
    EXPECT_EQ(Listed, Expected) << Listed.join(QLatin1Char(' ')).toStdString();
    for (const QString& FileName : AllPictures) {
        const QImage FromResources(QStringLiteral(":/pictures/") + FileName);
        const QImage FromFolder = LoadPicture(FileName);
        ASSERT_FALSE(FromResources.isNull()) << "cannot read :/pictures/" << FileName.toStdString();
        EXPECT_EQ(FromResources.convertToFormat(QImage::Format_ARGB32), FromFolder)
            << FileName.toStdString() << " in the resources differs from the one in the folder";
        // Qt reads the ratio a picture is drawn for from its name, so a loader needs no table.
        const qreal Ratio = FinerPictures.value(FileName, 1.0);
        EXPECT_EQ(FromResources.devicePixelRatio(), Ratio) << FileName.toStdString();
    }
}

class SmallPicture : public ::testing::TestWithParam<int> {
protected:
    int Scale() const { return GetParam(); }
};

TEST_P(SmallPicture, TemplateIsAnOpaqueQueenInSevenColours) {
    const QImage Template = LoadPicture(AtScale(QStringLiteral("template.png"), Scale()));
    ASSERT_FALSE(Template.isNull());
    EXPECT_EQ(Template.size(), QSize(71, 96) * Scale());
    EXPECT_EQ(SeeThroughPixels(Template), 0) << "see-through pixels in the template";
    const QSet<QRgb> Expected = {qRgb(255, 255, 255), qRgb(0, 0, 0),       qRgb(255, 0, 0),
                                 qRgb(255, 255, 0),   qRgb(166, 166, 166), qRgb(121, 121, 121),
                                 qRgb(255, 0, 255)};
    const QSet<QRgb> Found = ColoursOf(Template);
    EXPECT_EQ(Found, Expected) << "found " << Describe(Found) << "expected " << Describe(Expected);
}

// The button shows the glyph's bottom-left colour as its own face, at every scale.
TEST_P(SmallPicture, HelpGlyphIsAnOpaqueBookInAtMostEightColours) {
    const QImage Glyph = LoadPicture(AtScale(QStringLiteral("help.png"), Scale()));
    ASSERT_FALSE(Glyph.isNull());
    ASSERT_EQ(Glyph.size(), QSize(18, 18) * Scale());
    EXPECT_EQ(SeeThroughPixels(Glyph), 0) << "see-through pixels in the help glyph";
    const QSet<QRgb> Found = ColoursOf(Glyph);
    EXPECT_LE(Found.size(), 8) << "colours " << Found.size() << ", limit 8: " << Describe(Found);
    EXPECT_EQ(Describe(Glyph.pixel(0, Glyph.height() - 1)), Describe(qRgb(213, 204, 187)))
        << "bottom-left";
}

INSTANTIATE_TEST_SUITE_P(Deck, SmallPicture, ::testing::ValuesIn(Scales),
                         [](const ::testing::TestParamInfo<int>& Info) {
                             return "at" + std::to_string(Info.param) + "x";
                         });

// A picture drawn finer against its 1x picture: the finer one is the same picture with finer
// edges, in the 1x picture's own colours, and where the colour key reads it, it reads it alike.
struct FinerCase {
    const char* FileName;
    const char* Name;
    // The least share of blocks of Scale x Scale pixels that are not one colour. A picture that
    // is only its 1x picture blown up has none at all.
    double LeastMixedPercent;
};

void PrintTo(const FinerCase& Case, std::ostream* Stream) {
    *Stream << Case.FileName;
}

class FinerPicture : public ::testing::TestWithParam<std::tuple<FinerCase, int>> {
protected:
    const FinerCase& Case() const { return std::get<0>(GetParam()); }
    int Scale() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        const QString Name = QString::fromLatin1(Case().FileName);
        Coarse = LoadPicture(Name);
        Fine = LoadPicture(AtScale(Name, Scale()));
        ASSERT_FALSE(Coarse.isNull()) << "cannot read " << Case().FileName;
        ASSERT_FALSE(Fine.isNull()) << "cannot read the " << Scale() << "x " << Case().FileName;
        ASSERT_EQ(Fine.size(), Coarse.size() * Scale())
            << "at " << Scale() << "x " << Case().FileName << " is " << Fine.width() << " x "
            << Fine.height() << ", at 1x " << Coarse.width() << " x " << Coarse.height();
        Coarse = OnWhite(Coarse);
        Fine = OnWhite(Fine);
    }

    QRgb CoarseAt(int X, int Y) const { return Coarse.pixel(X / Scale(), Y / Scale()); }

    QImage Coarse;
    QImage Fine;
};

TEST_P(FinerPicture, IsStoredAsThe1xPictureIs) {
    const QString Name = QString::fromLatin1(Case().FileName);
    const PngHeader CoarseHeader = ReadPngHeader(PicturePath(Name));
    const PngHeader FineHeader = ReadPngHeader(PicturePath(AtScale(Name, Scale())));
    EXPECT_EQ(FineHeader.BitDepth, CoarseHeader.BitDepth);
    EXPECT_EQ(FineHeader.ColourType, CoarseHeader.ColourType);
}

// Nothing blended: every colour of the finer picture is one the 1x picture has.
TEST_P(FinerPicture, HasNoColourThe1xPictureLacks) {
    QSet<QRgb> Foreign = ColoursOf(Fine);
    Foreign.subtract(ColoursOf(Coarse));
    EXPECT_TRUE(Foreign.isEmpty()) << "colours not in the 1x picture: " << Describe(Foreign);
}

// The cards and the template go through the colour key; the help glyph never does.
class KeyedPicture : public FinerPicture {};

// The table recolours the card's white, black, red, yellow and blue with its index and reads the
// card back from them; the grey outline and the other colours read as no card. So on every place
// the finer card is found exactly where the 1x card is.
TEST_P(KeyedPicture, CarriesTheCardExactlyWhereThe1xPictureDoes) {
    int Astray = 0;
    std::string First;
    for (int Y = 0; Y < Fine.height(); ++Y) {
        for (int X = 0; X < Fine.width(); ++X) {
            const QRgb Pixel = Fine.pixel(X, Y);
            if (CarriesTheCard(Pixel) != CarriesTheCard(CoarseAt(X, Y)) && Astray++ == 0) {
                First = Where(X, Y) + " " + Describe(Pixel) + " against " +
                        Describe(CoarseAt(X, Y)) + " at 1x";
            }
        }
    }
    EXPECT_EQ(Astray, 0) << "pixels the key reads otherwise than at 1x, first " << First;
}

TEST_P(FinerPicture, ShowsDetailFinerThanThe1xPictureBlownUp) {
    const int S = Scale();
    int Blocks = 0;
    int Mixed = 0;
    for (int Y = 0; Y + S <= Fine.height(); Y += S) {
        for (int X = 0; X + S <= Fine.width(); X += S) {
            ++Blocks;
            const QImage Block = Fine.copy(X, Y, S, S);
            Mixed += ColoursOf(Block).size() > 1 ? 1 : 0;
        }
    }
    const double Percent = 100.0 * Mixed / Blocks;
    // Kept in the test report (--gtest_output=xml) as the measure of how much finer the art is.
    RecordProperty("MixedBlocks", Mixed);
    RecordProperty("Blocks", Blocks);
    EXPECT_GE(Percent, Case().LeastMixedPercent)
        << Mixed << " of " << Blocks << " blocks of " << S << " x " << S << " are not one colour";
}

const FinerCase KeyedCases[] = {
    {"card0.png", "AceOfSpades", 0.5},  {"card1.png", "TenOfHearts", 1.0},
    {"card2.png", "JackOfClubs", 5.0},  {"card3.png", "QueenOfHearts", 5.0},
    {"card4.png", "KingOfHearts", 5.0}, {"template.png", "Template", 5.0},
};

const FinerCase UnkeyedCases[] = {
    {"help.png", "HelpGlyph", 10.0},
};

std::string FinerName(const ::testing::TestParamInfo<std::tuple<FinerCase, int>>& Info) {
    return std::string(std::get<0>(Info.param).Name) + "_at" +
           std::to_string(std::get<1>(Info.param)) + "x";
}

INSTANTIATE_TEST_SUITE_P(Keyed, FinerPicture,
                         ::testing::Combine(::testing::ValuesIn(KeyedCases),
                                            ::testing::ValuesIn(FinerScales)),
                         FinerName);
INSTANTIATE_TEST_SUITE_P(Unkeyed, FinerPicture,
                         ::testing::Combine(::testing::ValuesIn(UnkeyedCases),
                                            ::testing::ValuesIn(FinerScales)),
                         FinerName);
INSTANTIATE_TEST_SUITE_P(Keyed, KeyedPicture,
                         ::testing::Combine(::testing::ValuesIn(KeyedCases),
                                            ::testing::ValuesIn(FinerScales)),
                         FinerName);

TEST(IconPicture, KeepsToTheSixteenColoursWithAOneBitMask) {
    const QImage Icon = LoadPicture(QStringLiteral("icon.png"));
    ASSERT_FALSE(Icon.isNull());
    ASSERT_EQ(Icon.size(), QSize(32, 32));
    const QSet<QRgb> Palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    int Shown = 0;
    int Masked = 0;
    int PartlyMasked = 0;
    QSet<QRgb> OffPalette;
    for (int Y = 0; Y < Icon.height(); ++Y) {
        for (int X = 0; X < Icon.width(); ++X) {
            const QRgb Pixel = Icon.pixel(X, Y);
            if (qAlpha(Pixel) == 0) {
                ++Masked;
                continue;
            }
            if (qAlpha(Pixel) != 255) {
                ++PartlyMasked;
            }
            ++Shown;
            if (!Palette.contains(Opaque(Pixel))) {
                OffPalette.insert(Opaque(Pixel));
            }
        }
    }
    EXPECT_EQ(PartlyMasked, 0) << "pixels with alpha other than 0 or 255";
    EXPECT_TRUE(OffPalette.isEmpty()) << "colours outside the palette: " << Describe(OffPalette);
    EXPECT_GT(Shown, 0) << "the icon is wholly masked";
    EXPECT_GT(Masked, 0) << "the icon has no mask around the butterfly";
}

// The desktop's icons: a square butterfly at every size, clear around it, and at 32 pixels the
// window's own icon.
TEST(DesktopIcons, EverySizeIsTheButterflyOnAClearGround) {
    const QImage WindowIcon = LoadPicture(QStringLiteral("icon.png"));
    for (const int Size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString FileName = QStringLiteral("cardtable-%1.png").arg(Size);
        const QImage Icon(QDir(QStringLiteral(DESKTOP_ICONS_DIR)).filePath(FileName));
        ASSERT_FALSE(Icon.isNull()) << "cannot read " << FileName.toStdString();
        EXPECT_EQ(Icon.size(), QSize(Size, Size)) << FileName.toStdString();
        const QImage Judged = Icon.convertToFormat(QImage::Format_ARGB32);
        for (const QPoint Corner : {QPoint(0, 0), QPoint(Size - 1, 0), QPoint(0, Size - 1)}) {
            EXPECT_EQ(qAlpha(Judged.pixel(Corner)), 0) << FileName.toStdString() << " corner";
        }
        // The body runs down the middle in black.
        EXPECT_TRUE(Opaque(Judged.pixel(Size / 2 - 1, Size / 2)) == PureBlack ||
                    Opaque(Judged.pixel(Size / 2, Size / 2)) == PureBlack)
            << FileName.toStdString() << ": no black body in the middle";
        if (Size == 32) {
            EXPECT_EQ(Judged, WindowIcon) << "the 32-pixel icon is not the window's icon";
        }
    }
}

} // namespace
