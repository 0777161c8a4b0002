// SPDX-License-Identifier: MIT
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int CardWidth = 139;
constexpr int CardHeight = 213;
constexpr int CardPixels = CardWidth * CardHeight;

constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb PureBlack = qRgb(0, 0, 0);
constexpr QRgb TableTeal = qRgb(0, 128, 128);

QString PicturePath(const QString& FileName) {
    return QDir(QStringLiteral(DECK_PICTURES_DIR)).filePath(FileName);
}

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

class CardPicture : public ::testing::TestWithParam<CardCase> {
protected:
    void SetUp() override {
        Card = LoadPicture(QString::fromLatin1(GetParam().FileName));
        ASSERT_FALSE(Card.isNull()) << "cannot read " << GetParam().FileName;
        ASSERT_EQ(Card.size(), QSize(CardWidth, CardHeight))
            << GetParam().FileName << " is " << Card.width() << " x " << Card.height();
    }

    bool Masked(int X, int Y) const { return qAlpha(Card.pixel(X, Y)) == 0; }

    QImage Card;
};

TEST_P(CardPicture, IsAnEightBitPngWithAnAlphaChannel) {
    const PngHeader Header = ReadPngHeader(PicturePath(QString::fromLatin1(GetParam().FileName)));
    EXPECT_EQ(Header.BitDepth, 8);
    EXPECT_EQ(Header.ColourType, 6) << "6 is RGB with alpha";
}

TEST_P(CardPicture, AlphaIsAOneBitMaskOverWhite) {
    int PartlyMasked = 0;
    int MaskedNotWhite = 0;
    for (int Y = 0; Y < CardHeight; ++Y) {
        for (int X = 0; X < CardWidth; ++X) {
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
    if (GetParam().MasksAllWhite) {
        int Mismatches = 0;
        std::string First;
        for (int Y = 0; Y < CardHeight; ++Y) {
            for (int X = 0; X < CardWidth; ++X) {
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
    // Only the four corners cut away by the rounded outline: a few dozen pixels, all close to
    // the very corners, and the corner pixels themselves among them.
    constexpr int MostMasked = 60;
    constexpr int CornerReach = 8;
    int MaskedCount = 0;
    int MaskedAwayFromCorners = 0;
    for (int Y = 0; Y < CardHeight; ++Y) {
        for (int X = 0; X < CardWidth; ++X) {
            if (!Masked(X, Y)) {
                continue;
            }
            ++MaskedCount;
            const int FoldedX = std::min(X, CardWidth - 1 - X);
            const int FoldedY = std::min(Y, CardHeight - 1 - Y);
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
    for (const QPoint Corner : {QPoint(0, 0), QPoint(CardWidth - 1, 0), QPoint(0, CardHeight - 1),
                                QPoint(CardWidth - 1, CardHeight - 1)}) {
        EXPECT_TRUE(Masked(Corner.x(), Corner.y()))
            << "corner (" << Corner.x() << "," << Corner.y() << ") is not masked";
    }
}

TEST_P(CardPicture, KeepsMostOfItsPixelsInTheColourKey) {
    const Census Counted = TakeCensus(OnWhite(Card));
    constexpr int OtherPercentLimit = 13;
    const int Other = Counted[ColourClass::Other];
    EXPECT_EQ(Counted[ColourClass::Teal], 0) << Counted.Summary();
    EXPECT_LE(Other * 100, OtherPercentLimit * CardPixels)
        << "other pixels " << Other << " ("
        << QString::number(100.0 * Other / CardPixels, 'f', 1).toStdString() << " %), limit "
        << OtherPercentLimit << " % of " << CardPixels << " = "
        << OtherPercentLimit * CardPixels / 100 << "; " << Counted.Summary();
    for (const ColourClass Ink : GetParam().KeyInk) {
        EXPECT_GE(Counted[Ink], GetParam().LeastOfEachInk)
            << NameOf(Ink) << " pixels " << Counted[Ink] << ", at least "
            << GetParam().LeastOfEachInk << " expected; " << Counted.Summary();
    }
}

TEST_P(CardPicture, LeftCornersAreWhiteOnTheTable) {
    const QImage Seen = OnWhite(Card);
    EXPECT_EQ(Describe(Seen.pixel(0, 0)), Describe(White)) << "top-left";
    EXPECT_EQ(Describe(Seen.pixel(0, CardHeight - 1)), Describe(White)) << "bottom-left";
}

TEST_P(CardPicture, HasNoPureBlackNearTheEdges) {
    const QImage Seen = OnWhite(Card);
    int Found = 0;
    std::string First;
    for (int Y = 0; Y < CardHeight; ++Y) {
        for (int X = 0; X < CardWidth; ++X) {
            const bool InBand = X < 5 || Y < 5 || X >= CardWidth - 10 || Y >= CardHeight - 10;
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

INSTANTIATE_TEST_SUITE_P(Deck, CardPicture, ::testing::ValuesIn(Deck),
                         [](const ::testing::TestParamInfo<CardCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// The pictures the table draws on screens of two device pixels to a picture pixel, each named
// after its 1x picture as Qt looks for it.
const QStringList FinerPictures = {
    QStringLiteral("card0@2x.png"), QStringLiteral("card1@2x.png"),
    QStringLiteral("card2@2x.png"), QStringLiteral("card3@2x.png"),
    QStringLiteral("card4@2x.png"), QStringLiteral("template@2x.png"),
    QStringLiteral("help@2x.png"),
};

const QStringList AllPictures =
    QStringList{
        QStringLiteral("card0.png"), QStringLiteral("card1.png"), QStringLiteral("card2.png"),
        QStringLiteral("card3.png"), QStringLiteral("card4.png"), QStringLiteral("template.png"),
        QStringLiteral("help.png"),  QStringLiteral("icon.png"),
    } +
    FinerPictures;

TEST(Pictures, NoneCarriesTheTableTeal) {
    for (const QString& FileName : AllPictures) {
        const QImage Picture = LoadPicture(FileName);
        ASSERT_FALSE(Picture.isNull()) << "cannot read " << FileName.toStdString();
        EXPECT_FALSE(ColoursOf(Picture).contains(TableTeal)) << FileName.toStdString();
    }
}

TEST(Pictures, FolderHoldsFiveCardsEachAlsoAt2x) {
    QStringList Cards = QDir(QStringLiteral(DECK_PICTURES_DIR))
                            .entryList({QStringLiteral("card*.png")}, QDir::Files);
    Cards.sort();
    QStringList Expected;
    for (int Index = 0; Index < 5; ++Index) {
        Expected << QStringLiteral("card%1.png").arg(Index)
                 << QStringLiteral("card%1@2x.png").arg(Index);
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
    }
}

TEST(TemplatePicture, IsAnOpaqueQueenInSevenColours) {
    const QImage Template = LoadPicture(QStringLiteral("template.png"));
    ASSERT_FALSE(Template.isNull());
    EXPECT_EQ(Template.size(), QSize(71, 96));
    EXPECT_EQ(SeeThroughPixels(Template), 0) << "see-through pixels in the template";
    const QSet<QRgb> Expected = {qRgb(255, 255, 255), qRgb(0, 0, 0),       qRgb(255, 0, 0),
                                 qRgb(255, 255, 0),   qRgb(166, 166, 166), qRgb(121, 121, 121),
                                 qRgb(255, 0, 255)};
    const QSet<QRgb> Found = ColoursOf(Template);
    EXPECT_EQ(Found, Expected) << "found " << Describe(Found) << "expected " << Describe(Expected);
}

TEST(HelpGlyph, IsAnOpaqueBookInAtMostEightColours) {
    const QImage Glyph = LoadPicture(QStringLiteral("help.png"));
    ASSERT_FALSE(Glyph.isNull());
    ASSERT_EQ(Glyph.size(), QSize(18, 18));
    EXPECT_EQ(SeeThroughPixels(Glyph), 0) << "see-through pixels in the help glyph";
    const QSet<QRgb> Found = ColoursOf(Glyph);
    EXPECT_LE(Found.size(), 8) << "colours " << Found.size() << ", limit 8: " << Describe(Found);
    EXPECT_EQ(Describe(Glyph.pixel(0, 17)), Describe(qRgb(213, 204, 187))) << "bottom-left";
}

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
