// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QPainter>
#include <QPicture>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include "rastercore/RotatePixels.h"
#include "rotimg/RotImg.h"

using namespace RotImg;
using Vcl::TColor;

namespace {

// The opaque form of the colour TealTable fills itself with. Its fourth byte is 0xFF, as
// QImage::pixel gives for an RGB32 image, so a pixel read from a painted table compares with it
// without masking.
constexpr QRgb TealRgb = 0xFF008080;

// A card-sized bitmap of random opaque colours, none of them teal, so that a teal pixel in a
// painted card is always a fault.
Vcl::TBitmap RandomBitmap(int W, int H, unsigned Seed) {
    // The standard fixes the sequence mt19937 gives for a seed, so a seed names the same card on
    // every run and a failing pixel can be found again.
    std::mt19937 Random(Seed);
    QImage Image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // The low 24 bits of the draw become the colour and the fourth byte is forced to 0xFF.
            QRgb Pixel = 0xFF000000u | (Random() & 0xFFFFFFu);
            if (Pixel == TealRgb) {
                // Flipping the lowest blue bit turns 0xFF008080 into 0xFF008081, which differs
                // from teal and leaves the rest of the sequence as it was.
                Pixel ^= 1;
            }
            Image.setPixel(x, y, Pixel);
        }
    }
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Image);
    return Bitmap;
}

// The same random card drawn for a screen of Ratio device pixels a unit: Ratio times as many
// pixels each way, to the nearest pixel.
Vcl::TBitmap DenseBitmap(qreal Ratio, unsigned Seed) {
    // lround takes halves away from zero: at ratio 1.5 the sides 208.5 and 319.5 become 209 and
    // 320 pixels, and at ratio 2 they are exactly 278 and 426.
    Vcl::TBitmap Plain =
        RandomBitmap(int(std::lround(139 * Ratio)), int(std::lround(213 * Ratio)), Seed);
    QImage Image = Plain.Handle();
    // The ratio is set on the image before SetHandle takes it, since the tests expect the control
    // to learn the density from its picture.
    Image.setDevicePixelRatio(Ratio);
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Image);
    return Bitmap;
}

Vcl::TBitmap PlainBitmap(int W, int H, QRgb Colour) {
    QImage Image(W, H, QImage::Format_RGB32);
    Image.fill(Colour);
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Image);
    return Bitmap;
}

// A card control as the card table makes it: centred, one square size for every angle.
std::unique_ptr<TRotateImage> CardControl(QWidget* Parent, const Vcl::TGraphic& Picture) {
    // The options are set while the control still has no picture, so the first render already sees
    // them. The bounds start away from the origin, at (30, 40), so a test that mixes the control's
    // coordinates with its parent's gets wrong numbers instead of passing by luck. The tests that
    // give a parent declare it before the control, so the control goes first.
    auto Card = std::make_unique<TRotateImage>(Parent);
    Card->SetBounds(30, 40, Card->Width(), Card->Height());
    Card->SetCenter(true);
    Card->SetUniqueSize(true);
    Card->SetAutoSize(true);
    Card->Picture()->SetGraphic(&Picture);
    return Card;
}

QRect AsQRect(const Vcl::TRect& Rect) {
    // Built from the width and height because QRect counts its last corner in: QRect(QPoint(57,
    // 20), QPoint(195, 232)) is 139 x 213, although its right edge reads 195 and not 196.
    return QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

// The ground the painting tests look at: a pixel the control leaves alone shows exactly TealRgb,
// which RandomBitmap keeps out of its cards. The 400 x 400 size leaves room for a card's 254 x 254
// square placed at (30, 40).
class TealTable : public QWidget {
public:
    TealTable() {
        QPalette Palette = palette();
        Palette.setColor(QPalette::Window, QColor(0, 128, 128));
        setPalette(Palette);
        setAutoFillBackground(true);
        resize(400, 400);
    }
};

// A picture whose every pixel is stored as blue, green, red bytes under a fourth byte of
// 0x80, each colour byte odd and below 0x40. In a premultiplied raster that is a valid
// half-transparent pixel; read as anything but the bytes stored (unpremultiplied, say) its
// colour bytes come out even, so no such reading can pass for a stored colour.
QImage HalfByteRaster(int W, int H, QImage::Format Format) {
    QImage Image(W, H, Format);
    for (int y = 0; y < H; ++y) {
        // The bytes go straight into the scan line because setPixel would force the fourth byte of
        // an RGB32 image to 0xFF, and the 0x80 the painting test depends on would be lost.
        auto* Row = reinterpret_cast<QRgb*>(Image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            // Maps a coordinate to an odd number from 1 to 63, starting over every 32 pixels: 0
            // gives 1, 31 gives 63, 32 gives 1 again. The pixel at (1, 2) is therefore stored as
            // 0x80030507, its colour bytes below the fourth byte as premultiplied data requires.
            const auto Odd = [](int Value) { return static_cast<QRgb>((Value % 32) * 2 + 1); };
            Row[x] = 0x80000000u | Odd(x) << 16 | Odd(y) << 8 | Odd(x + y);
        }
    }
    return Image;
}

// Who else holds the turned bitmap when the card turns again.
enum class THolder { Nobody, Painting, ImageCopy, Pixmap, BitmapCopy };

} // namespace

// Lets THolder travel in a QVariant, which the holder column and its QFETCH need. The macro
// specialises a Qt template, so it stands at global scope, outside the unnamed namespace that
// holds the enumeration.
Q_DECLARE_METATYPE(THolder)

class TestRotateImage : public QObject {
    Q_OBJECT

private slots:
    // QTest runs the private slots as tests in the order declared here. A slot whose name ends in
    // _data is not a test itself: it fills the rows for the slot of the same name without the
    // ending, so the two names must change together.
    void createdControlIsEmptyAndSquare();
    void automaticSize_data();
    void automaticSize();
    void templatePictureGivesItsDiagonal();
    void writingAngleResizesOnlyWithoutUniqueSize();
    void drawRectangle_data();
    void drawRectangle();
    void outline_data();
    void outline();
    void movingRebuildsTheOutline();
    void rotationEvents();
    void angleIsKeptAsWrittenAndTurnsNormalised();
    void loadingRendersOnceAtTheEnd();
    void iconsAndMetafilesDrawTransparently_data();
    void iconsAndMetafilesDrawTransparently();
    void colourChangeWaitsForTheNextPicture();
    void backgroundIsTheBottomLeftColour();
    void alignLeavesTheAlignedSideAlone_data();
    void alignLeavesTheAlignedSideAlone();
    void emptyPictureHasNoSizeAndPaintsNothing();
    void unrenderableInputIsHarmless();
    void paintingShowsExactlyTheTurnedPixels_data();
    void paintingShowsExactlyTheTurnedPixels();
    void densePictureShowsEveryDevicePixel_data();
    void densePictureShowsEveryDevicePixel();
    void transparentPaintingLeavesOutTheBackgroundColour();
    void paintingOnAnySurfaceLandsOpaqueAndAsStored_data();
    void paintingOnAnySurfaceLandsOpaqueAndAsStored();
    void turnedBitmapMemory_data();
    void turnedBitmapMemory();
    void turnedRowsStartOnCacheLines_data();
    void turnedRowsStartOnCacheLines();
};

// Pins the state the other tests start from: a 105 x 105 control with the unique size on and no
// picture. The angle is cast to double so that both sides of the comparison have one type.
void TestRotateImage::createdControlIsEmptyAndSquare() {
    TRotateImage Control(nullptr);
    QCOMPARE(Control.Width(), 105);
    QCOMPARE(Control.Height(), 105);
    QVERIFY(Control.UniqueSize());
    QCOMPARE(double(Control.Angle()), 0.0);
    QVERIFY(Control.RotatedBitmap().Empty());
    QCOMPARE(Control.Diagonal(), 0);
    QVERIFY(Control.Picture()->Graphic() == nullptr);
}

// With the unique size on, the side is the picture's diagonal: 139 x 139 + 213 x 213 = 64690,
// whose root 254.3 gives 254 at every angle. Without it the control takes the turned bitmap's
// size: at 30 degrees the exact box is 226.88 x 253.96 and at 45 degrees 248.90 each way, and the
// expected sizes drop the fractions.
void TestRotateImage::automaticSize_data() {
    QTest::addColumn<bool>("uniqueSize");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QSize>("size");
    QTest::newRow("square card upright") << true << 0.0 << QSize(254, 254);
    QTest::newRow("square card quarter turn") << true << 90.0 << QSize(254, 254);
    QTest::newRow("square card at 45") << true << 45.0 << QSize(254, 254);
    QTest::newRow("square card at 30") << true << 30.0 << QSize(254, 254);
    QTest::newRow("fitted card upright") << false << 0.0 << QSize(139, 213);
    QTest::newRow("fitted card quarter turn") << false << 90.0 << QSize(213, 139);
    QTest::newRow("fitted card at 45") << false << 45.0 << QSize(248, 248);
    QTest::newRow("fitted card at 30") << false << 30.0 << QSize(226, 253);
}

// The angle is written after the picture, so the size checked is the one left by a later turn and
// not by the first render. The diagonal must read 254 in the fitted rows too, where it does not
// set the control's size.
void TestRotateImage::automaticSize() {
    QFETCH(bool, uniqueSize);
    QFETCH(double, angle);
    QFETCH(QSize, size);
    TRotateImage Control(nullptr);
    Control.SetUniqueSize(uniqueSize);
    Control.SetAutoSize(true);
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 1);
    Control.Picture()->SetGraphic(&Card);
    Control.SetAngle(angle);
    QCOMPARE(Control.Diagonal(), 254);
    QCOMPARE(QSize(Control.Width(), Control.Height()), size);
}

// A second picture size guards against a diagonal that fits one card by chance: 71 x 71 + 96 x 96
// = 14257, whose root 119.4 gives 119.
void TestRotateImage::templatePictureGivesItsDiagonal() {
    TRotateImage Control(nullptr);
    Control.SetAutoSize(true);
    const Vcl::TBitmap Template = RandomBitmap(71, 96, 2);
    Control.Picture()->SetGraphic(&Template);
    QCOMPARE(QSize(Control.Width(), Control.Height()), QSize(119, 119));
}

// With the unique size on, the 254 x 254 square holds the card at 30 degrees too, so nothing is
// resized. Turning it off shrinks the control to 226 x 253, and 60 degrees makes it 253 x 226.
// Both sides change in each of these steps, yet one notice is expected for each.
void TestRotateImage::writingAngleResizesOnlyWithoutUniqueSize() {
    TRotateImage Control(nullptr);
    Control.SetAutoSize(true);
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 3);
    Control.Picture()->SetGraphic(&Card);
    int Resizes = 0;
    Control.OnResize = [&](Vcl::TObject*) { ++Resizes; };
    Control.SetAngle(30);
    QCOMPARE(Resizes, 0);
    Control.SetUniqueSize(false);
    QCOMPARE(Resizes, 1);
    Control.SetAngle(60);
    QCOMPARE(Resizes, 2);
    QCOMPARE(Control.Width(), Control.RotatedBitmap().Width());
}

// The rectangles are written with their last pixel counted in. Upright in the 254 square, the
// margins are (254 - 139) / 2 = 57.5 and (254 - 213) / 2 = 20.5, taken down to 57 and 20, so the
// last column is 57 + 139 - 1 = 195 and the last row 232.
void TestRotateImage::drawRectangle_data() {
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("center");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<bool>("uniqueSize");
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QRect>("rect");
    // A placeholder for the rows with automatic size, where the test does not read the control's
    // size.
    const QSize Auto(0, 0);
    QTest::newRow("card upright") << 0.0 << true << false << false << true << true << Auto
                                  << QRect(QPoint(57, 20), QPoint(195, 232));
    QTest::newRow("card quarter turn") << 90.0 << true << false << false << true << true << Auto
                                       << QRect(QPoint(20, 57), QPoint(232, 195));
    // The turned bitmap is 226 x 253 here, so the left margin is 28 / 2 = 14 and the top margin of
    // half a pixel becomes 0.
    QTest::newRow("card at 30") << 30.0 << true << false << false << true << true << Auto
                                << QRect(QPoint(14, 0), QPoint(239, 252));
    // The same rectangle as with centring on: within the unique square the card is centred
    // whatever this flag says.
    QTest::newRow("card not centred") << 0.0 << false << false << false << true << true << Auto
                                      << QRect(QPoint(57, 20), QPoint(195, 232));
    // The 254 square is what gets stretched, by 300 / 254, and the card grows with it: 139 becomes
    // 164 and 213 becomes 252 after rounding, leaving margins of 68 and 24.
    QTest::newRow("stretched square box")
        << 0.0 << true << true << false << true << false << QSize(300, 300)
        << QRect(QPoint(68, 24), QPoint(231, 275));
    // Without the unique size the card itself is fitted: its height 213 goes to 100, its width to
    // 139 x 100 / 213 = 65, and the left margin 17.5 is taken down to 17.
    QTest::newRow("proportional shrink of the picture")
        << 0.0 << true << false << true << false << false << QSize(100, 100)
        << QRect(QPoint(17, 0), QPoint(81, 99));
    // With the unique size the 254 square is fitted into 100, so the card ends smaller than in the
    // row above: 55 x 84, with margins of 22 and 8.
    QTest::newRow("proportional shrink of the square box")
        << 0.0 << true << false << true << true << false << QSize(100, 100)
        << QRect(QPoint(22, 8), QPoint(76, 91));
    // Proportional sizing shrinks but does not enlarge: the card keeps 139 x 213 in the 300
    // square, with margins 80.5 and 43.5 taken down to 80 and 43.
    QTest::newRow("proportional box that fits is not scaled")
        << 0.0 << true << false << true << false << false << QSize(300, 300)
        << QRect(80, 43, 139, 213);
}

// The bounds are set just for the rows without automatic size; with it the control takes its size
// from the picture and the written bounds would not last.
void TestRotateImage::drawRectangle() {
    QFETCH(double, angle);
    QFETCH(bool, center);
    QFETCH(bool, stretch);
    QFETCH(bool, proportional);
    QFETCH(bool, uniqueSize);
    QFETCH(bool, autoSize);
    QFETCH(QSize, control);
    QFETCH(QRect, rect);
    TRotateImage Control(nullptr);
    Control.SetCenter(center);
    Control.SetStretch(stretch);
    Control.SetProportional(proportional);
    Control.SetUniqueSize(uniqueSize);
    Control.SetAutoSize(autoSize);
    if (!autoSize) {
        Control.SetBounds(0, 0, control.width(), control.height());
    }
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 4);
    Control.Picture()->SetGraphic(&Card);
    Control.SetAngle(angle);
    QCOMPARE(AsQRect(Control.GetDrawRect()), rect);
}

void TestRotateImage::outline_data() {
    QTest::addColumn<double>("angle");
    QTest::addColumn<QRect>("pixels");
    // Outline corners (57, 20)-(196, 233) upright and (20, 56)-(233, 195) turned, in the
    // control's coordinates; the polygon holds the pixels up to one short of the far corner.
    QTest::newRow("upright card: every picture pixel") << 0.0 << QRect(57, 20, 139, 213);
    // The outline covers rows 56 to 194 while the draw rectangle covers 57 to 195. The picture's
    // last row thus falls outside the outline, and the outline's first row holds no picture pixel,
    // which is why the painting test asks for both.
    QTest::newRow("quarter turn: the bottom row left out") << 90.0 << QRect(20, 56, 213, 139);
}

// The clip region is expected in the parent's coordinates, so the rows' rectangles, given in the
// control's own, are moved by its position before they are compared.
void TestRotateImage::outline() {
    QFETCH(double, angle);
    QFETCH(QRect, pixels);
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 5);
    auto Control = CardControl(nullptr, Card);
    Control->SetAngle(angle);
    const Vcl::TRegion* Region = Control->GetClipRegion();
    QVERIFY(Region != nullptr);
    const QRegion Expected(pixels.translated(Control->Left(), Control->Top()));
    QCOMPARE(Region->Region(), Expected);
}

// A pure move must rebuild the region, since the region is kept in the parent's coordinates. It
// also raises OnResize once although the size stays the same, so a handler cannot take the notice
// to mean a new size.
void TestRotateImage::movingRebuildsTheOutline() {
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 6);
    auto Control = CardControl(nullptr, Card);
    const QRect Before = Control->GetClipRegion()->Region().boundingRect();
    int Resizes = 0;
    Control->OnResize = [&](Vcl::TObject*) { ++Resizes; };
    Control->SetLeft(Control->Left() + 70);
    QCOMPARE(Resizes, 1);
    QCOMPARE(Control->GetClipRegion()->Region().boundingRect(), Before.translated(70, 0));
}

// Counts the turns actually rendered. A new picture or a new angle adds one; the angle already
// held, a value that is not a number, and the placing options add none.
void TestRotateImage::rotationEvents() {
    TRotateImage Control(nullptr);
    int Rotations = 0;
    Control.OnRotation = [&](Vcl::TObject* Sender) {
        // QCOMPARE returns from the function it stands in, here the lambda. A wrong sender
        // therefore marks the test failed and skips the count, but the test body runs on.
        QCOMPARE(Sender, static_cast<Vcl::TObject*>(&Control));
        ++Rotations;
    };
    Control.SetAngle(90); // no picture yet: stored only
    QCOMPARE(Rotations, 0);
    QCOMPARE(double(Control.Angle()), 90.0);
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 7);
    Control.Picture()->SetGraphic(&Card);
    QCOMPARE(Rotations, 1); // the nested notice of the Transparent flag is not counted
    QCOMPARE(Control.RotatedBitmap().Width(), 213);
    Control.SetAngle(90);
    QCOMPARE(Rotations, 1);
    Control.SetAngle(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(Rotations, 1);
    Control.SetAngle(45);
    QCOMPARE(Rotations, 2);
    // Giving the same graphic again still renders again: unlike the angle, the picture is not
    // compared with the one already held.
    Control.Picture()->SetGraphic(&Card);
    QCOMPARE(Rotations, 3);
    // Centring and stretching change where the turned bitmap is drawn and not its pixels, so no
    // new turn is expected.
    Control.SetCenter(true);
    Control.SetStretch(true);
    QCOMPARE(Rotations, 3);
}

// 450 degrees is one full turn and 90 more. The property must give back 450 as written, while the
// rendered bitmap must equal the quarter turn pixel for pixel.
void TestRotateImage::angleIsKeptAsWrittenAndTurnsNormalised() {
    const Vcl::TBitmap Card = RandomBitmap(21, 12, 8);
    TRotateImage Turned(nullptr);
    Turned.Picture()->SetGraphic(&Card);
    Turned.SetAngle(450);
    QCOMPARE(double(Turned.Angle()), 450.0);
    TRotateImage Quarter(nullptr);
    Quarter.Picture()->SetGraphic(&Card);
    Quarter.SetAngle(90);
    QCOMPARE(Turned.RotatedBitmap().Handle(), Quarter.RotatedBitmap().Handle());
}

// Between BeginLoading and Loaded the properties are stored without rendering or resizing, so the
// control keeps its initial 105. Loaded then does both once, with the final angle: a 213 x 139
// bitmap in a 254 x 254 control.
void TestRotateImage::loadingRendersOnceAtTheEnd() {
    TRotateImage Control(nullptr);
    int Rotations = 0;
    Control.OnRotation = [&](Vcl::TObject*) { ++Rotations; };
    Control.BeginLoading();
    Control.SetAutoSize(true);
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 9);
    Control.Picture()->SetGraphic(&Card);
    Control.SetAngle(90);
    QCOMPARE(Rotations, 0);
    QVERIFY(Control.RotatedBitmap().Empty());
    QCOMPARE(Control.Width(), 105);
    Control.Loaded();
    QCOMPARE(Rotations, 1);
    QCOMPARE(Control.RotatedBitmap().Width(), 213);
    QCOMPARE(Control.RotatedBitmap().Height(), 139);
    QCOMPARE(QSize(Control.Width(), Control.Height()), QSize(254, 254));
}

void TestRotateImage::iconsAndMetafilesDrawTransparently_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("icon") << "icon";
    QTest::newRow("metafile") << "metafile";
}

void TestRotateImage::iconsAndMetafilesDrawTransparently() {
    QFETCH(QString, kind);
    std::unique_ptr<Vcl::TGraphic> Graphic;
    if (kind == "icon") {
        QImage Image(32, 32, QImage::Format_ARGB32);
        Image.fill(Qt::transparent);
        // The painter is a temporary that ends with this statement, so the image is finished and
        // no longer being painted on when the icon is made from it.
        QPainter(&Image).fillRect(8, 8, 16, 16, Qt::blue);
        Graphic = std::make_unique<Vcl::TIcon>(Image);
    } else {
        QPicture Recording;
        QPainter Painter(&Recording);
        Painter.fillRect(0, 0, 20, 30, Qt::red);
        // The painter must end before the recording is used, because the picture is complete only
        // once painting on it has stopped.
        Painter.end();
        Graphic = std::make_unique<Vcl::TMetafile>(Recording, 20, 30);
    }
    QVERIFY(Graphic->Transparent());
    TRotateImage Control(nullptr);
    Control.SetColor(Vcl::clTeal);
    Control.Picture()->SetGraphic(Graphic.get());
    // Two separate flags are at work: the control's own stays off, while the graphic and the
    // bitmap turned from it are transparent, with the control's colour as the colour left out.
    QVERIFY(!Control.Transparent());
    QVERIFY(Control.Picture()->Graphic()->Transparent());
    QVERIFY(Control.RotatedBitmap().Transparent());
    // The mask keeps the three colour bytes, so a flag in the high byte of the transparent colour
    // does not upset the comparison.
    QCOMPARE(Control.RotatedBitmap().TransparentColor() & 0xFFFFFF, Vcl::clTeal);
    // Switching the control's flag on and off again must not switch off the transparency the
    // graphic has by its own kind.
    Control.SetTransparent(true);
    Control.SetTransparent(false);
    QVERIFY(Control.Picture()->Graphic()->Transparent());
    QVERIFY(Control.RotatedBitmap().Transparent());
}

// The background is settled when the picture is given, not when it is turned. The turn to 60
// degrees therefore still shows teal after the colour became blue, and setting the metafile again
// brings the blue in. Pixel (0, 0) shows the background because it lies outside the turned square.
void TestRotateImage::colourChangeWaitsForTheNextPicture() {
    QPicture Recording;
    QPainter Painter(&Recording);
    Painter.fillRect(5, 5, 10, 10, Qt::red);
    Painter.end();
    const Vcl::TMetafile Metafile(Recording, 20, 20);
    TRotateImage Control(nullptr);
    Control.SetColor(Vcl::clTeal);
    Control.Picture()->SetGraphic(&Metafile);
    Control.SetAngle(30);
    const QImage& Before = Control.RotatedBitmap().Handle();
    QCOMPARE(Before.pixel(0, 0), TealRgb);
    Control.SetColor(Vcl::clBlue);
    Control.SetAngle(60);
    QCOMPARE(Control.RotatedBitmap().Handle().pixel(0, 0), TealRgb);
    Control.Picture()->SetGraphic(&Metafile);
    QCOMPARE(Control.RotatedBitmap().Handle().pixel(0, 0), qRgb(0, 0, 255));
}

void TestRotateImage::backgroundIsTheBottomLeftColour() {
    QImage Image(40, 60, QImage::Format_RGB32);
    Image.fill(Qt::white);
    // The single teal pixel is the bottom-left one. Teal found across the corners of the turned
    // bitmap can therefore come just from its use as the background.
    Image.setPixel(0, 59, TealRgb);
    Vcl::TBitmap Picture;
    Picture.SetHandle(Image);
    TRotateImage Control(nullptr);
    Control.Picture()->SetGraphic(&Picture);
    Control.SetAngle(30);
    const QImage Turned = Control.RotatedBitmap().Handle();
    // Outside the turned picture every pixel is teal; inside, white, and the corners of the
    // bounding box lie outside.
    int Teal = 0;
    for (int y = 0; y < Turned.height(); ++y) {
        for (int x = 0; x < Turned.width(); ++x) {
            // The fourth byte of a turned bitmap carries no meaning here, so it is set to 0xFF
            // before the colours are compared.
            const QRgb Pixel = Turned.pixel(x, y) | 0xFF000000u;
            QVERIFY(Pixel == TealRgb || Pixel == qRgb(255, 255, 255));
            Teal += Pixel == TealRgb;
        }
    }
    // The bound is far from tight: the box is about 64 x 71 = 4544 pixels and the picture 2400,
    // which leaves some 2100 pixels of background against a width of 64.
    QVERIFY(Teal > Turned.width()); // the four corner triangles at least
    QCOMPARE(Turned.pixel(0, 0) | 0xFF000000u, TealRgb);
    QCOMPARE(Turned.pixel(Turned.width() - 1, Turned.height() - 1) | 0xFF000000u, TealRgb);
}

// The parent is 400 x 300 and the card's square 254. An aligned control has the sides its parent
// dictates, and automatic size may change just the side that is left free.
void TestRotateImage::alignLeavesTheAlignedSideAlone_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("top: only the height follows") << int(Vcl::alTop) << QRect(0, 0, 400, 254);
    QTest::newRow("left: only the width follows") << int(Vcl::alLeft) << QRect(0, 0, 254, 300);
    QTest::newRow("client: neither follows") << int(Vcl::alClient) << QRect(0, 0, 400, 300);
}

void TestRotateImage::alignLeavesTheAlignedSideAlone() {
    QFETCH(int, align);
    QFETCH(QRect, bounds);
    QWidget Parent;
    // The parent has its size before the control is aligned in it, so the 400 and 300 in the rows
    // come from the alignment.
    Parent.resize(400, 300);
    TRotateImage Control(&Parent);
    Control.SetAlign(static_cast<Vcl::TAlign>(align));
    Control.SetAutoSize(true);
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 10);
    Control.Picture()->SetGraphic(&Card);
    QCOMPARE(AsQRect(Control.BoundsRect()), bounds);
}

// Two kinds of emptiness differ. Turning automatic size on with no picture yet gives 0 x 0, while
// removing a picture keeps the 254 it had.
void TestRotateImage::emptyPictureHasNoSizeAndPaintsNothing() {
    TealTable Table;
    TRotateImage Control(&Table);
    Control.SetBounds(10, 10, 120, 120);
    Control.SetAutoSize(true);
    QCOMPARE(QSize(Control.Width(), Control.Height()), QSize(0, 0));
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 11);
    Control.Picture()->SetGraphic(&Card);
    QCOMPARE(Control.Width(), 254);
    Control.Picture()->SetGraphic(nullptr);
    QCOMPARE(Control.Diagonal(), 0);
    QVERIFY(Control.RotatedBitmap().Empty());
    QCOMPARE(Control.Width(), 254); // an emptied picture leaves the bounds alone
    const QImage Shown = Table.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The point (100, 100) lies well inside the control, which starts at (10, 10) and is 254 wide,
    // so teal there shows that the control painted nothing.
    QCOMPARE(Shown.pixel(100, 100), TealRgb);
}

void TestRotateImage::unrenderableInputIsHarmless() {
    TealTable Table;
    // Too large to turn: the turned width would not fit the renderer's 16-bit sizes.
    const Vcl::TBitmap Strip = PlainBitmap(40000, 1, qRgb(255, 0, 0));
    TRotateImage Control(&Table);
    Control.Picture()->SetGraphic(&Strip);
    QVERIFY(Control.RotatedBitmap().Empty());
    // A quarter turn makes the 40000 pixels the height, so both directions of the size limit are
    // tried.
    Control.SetAngle(90);
    QVERIFY(Control.RotatedBitmap().Empty());
    // A non-finite angle is refused; the card keeps its turn and stays visible.
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 12);
    Control.Picture()->SetGraphic(&Card);
    Control.SetAngle(30);
    Control.SetAngle(std::numeric_limits<long double>::infinity());
    Control.SetAngle(-std::numeric_limits<long double>::infinity());
    QCOMPARE(double(Control.Angle()), 30.0);
    // The width 226 belongs to the turn by 30 degrees: the refused angles have left the rendered
    // bitmap as well as the stored angle alone.
    QCOMPARE(Control.RotatedBitmap().Width(), 226);
    Table.grab(); // paints without crashing
}

void TestRotateImage::paintingShowsExactlyTheTurnedPixels_data() {
    QTest::addColumn<double>("angle");
    QTest::newRow("upright") << 0.0;
    QTest::newRow("at 30") << 30.0;
    QTest::newRow("quarter turn") << 90.0;
    QTest::newRow("at -123.4") << -123.4;
}

void TestRotateImage::paintingShowsExactlyTheTurnedPixels() {
    QFETCH(double, angle);
    TealTable Table;
    const Vcl::TBitmap Card = RandomBitmap(139, 213, 13);
    auto Control = CardControl(&Table, Card);
    Control->SetAngle(angle);
    Table.show();
    const QImage Shown = Table.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal Ratio = Shown.devicePixelRatio();
    // The test may be run under a scaled environment, and then checks the scaled painting too. The
    // ratio is compared with the variable first, so a scale that did not take effect fails here.
    const qreal Expected = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                               ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                               : 1.0;
    QCOMPARE(Ratio, Expected);
    const int Scale = int(Ratio);
    // The loops below map a logical pixel to a whole block of device pixels, so a fractional ratio
    // such as 1.5 must stop the test before them.
    QCOMPARE(qreal(Scale), Ratio);

    const QImage Turned = Control->RotatedBitmap().Handle();
    // The draw rectangle is in the control's coordinates and the clip region already in the
    // table's, so just the former is moved.
    const QRect Drawn = AsQRect(Control->GetDrawRect()).translated(Control->Left(), Control->Top());
    const QRegion Outline = Control->GetClipRegion()->Region();
    int Painted = 0;
    for (int y = 0; y < Table.height(); ++y) {
        for (int x = 0; x < Table.width(); ++x) {
            // A picture pixel is expected where outline and draw rectangle overlap. At a quarter
            // turn they are one row apart, and using either alone would expect a row that is not
            // painted.
            const bool Inside = Outline.contains(QPoint(x, y)) && Drawn.contains(x, y);
            const QRgb Want =
                Inside ? (Turned.pixel(x - Drawn.left(), y - Drawn.top()) | 0xFF000000u) : TealRgb;
            Painted += Inside;
            // Every device pixel of the logical pixel shows the colour unchanged.
            for (int dy = 0; dy < Scale; ++dy) {
                for (int dx = 0; dx < Scale; ++dx) {
                    const QRgb Got = Shown.pixel(x * Scale + dx, y * Scale + dy);
                    if (Got != Want) {
                        QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) shows %3, expected %4")
                                             .arg(x)
                                             .arg(y)
                                             .arg(Got, 8, 16)
                                             .arg(Want, 8, 16)));
                    }
                }
            }
        }
    }
    // Guards against a pass by default: an empty outline would make teal the expected colour
    // everywhere. At least nine tenths of the card's 29607 pixels, more than 26646, must be
    // expected and have matched.
    QVERIFY(Painted > 139 * 213 * 9 / 10);
}

void TestRotateImage::densePictureShowsEveryDevicePixel_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<double>("angle");
    // Ratio 2 gives whole pixel sizes and positions, while 1.5 puts edges on half pixels and
    // brings out the rounding. Angle 0 has rules of its own in the test, so it must stay among the
    // angles.
    for (const qreal Ratio : {2.0, 1.5}) {
        for (const double Angle : {0.0, 37.5, 90.0, -48.37, 180.0}) {
            QTest::addRow("at ratio %g, turned by %g", Ratio, Angle) << Ratio << Angle;
        }
    }
}

// A card drawn for a denser screen keeps every figure of the card drawn for a screen of ratio
// 1, and shows on the denser screen exactly the turn of all its own pixels, each on one device
// pixel, inside the outline traced at that density.
void TestRotateImage::densePictureShowsEveryDevicePixel() {
    QFETCH(qreal, ratio);
    QFETCH(double, angle);
    const Vcl::TBitmap Dense = DenseBitmap(ratio, 21);
    TealTable Table;
    auto Control = CardControl(&Table, Dense);
    Control->SetAngle(angle);
    QCOMPARE(Control->PictureRatio(), ratio);

    // The plain card gets a parent of its own, so that it is not drawn over the dense card when
    // the table is rendered.
    QWidget Elsewhere;
    auto Plain = CardControl(&Elsewhere, RandomBitmap(139, 213, 21));
    Plain->SetAngle(angle);
    // These figures are in logical units and must not depend on density. At ratio 1.5 the picture
    // is 209 x 320 pixels, or 139.33 x 213.33 units, yet the control must report what a 139 x 213
    // card gives.
    QCOMPARE(Control->BoundsRect(), Plain->BoundsRect());
    QCOMPARE(Control->Diagonal(), Plain->Diagonal());
    QCOMPARE(AsQRect(Control->GetDrawRect()), AsQRect(Plain->GetDrawRect()));
    QCOMPARE(Control->GetClipRegion()->Region(), Plain->GetClipRegion()->Region());

    // The reference turn of the dense picture, pixel by pixel, around its bottom-left colour.
    const QImage& Picture = Dense.Handle();
    const int W = Picture.width();
    const int H = Picture.height();
    const TRasterSize Size = RotatedSize(W, H, angle);
    QImage Reference(Size.Width, Size.Height, QImage::Format_RGB32);
    const QRgb BottomLeft = Picture.pixel(0, H - 1);
    const std::uint32_t Background = BottomLeft & 0xFFFFFFu;
    // Source and result are both handed over bottom row first: the pointer is at the last row and
    // the stride is negative, counted in pixels, hence the division by 4. For a picture 278 pixels
    // wide the stride is -278. Flipping just one of the two would mirror the result.
    QVERIFY(RotatePixelsReference(
        {reinterpret_cast<const std::uint32_t*>(Picture.constScanLine(H - 1)),
         -static_cast<std::ptrdiff_t>(Picture.bytesPerLine() / 4), W, H},
        angle, Background,
        {reinterpret_cast<std::uint32_t*>(Reference.scanLine(Size.Height - 1)),
         -static_cast<std::ptrdiff_t>(Reference.bytesPerLine() / 4), Size.Width, Size.Height}));
    // The outline is traced again from the dense picture's own pixel size, following the steps of
    // TurnedOutline. Scaling up the logical region instead would give coarse steps of whole units
    // at the slanted edges.
    TPoint Corners[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    RotatePoints(Corners, 3, angle, W, H, Size.Width, Size.Height);
    QPolygon Outline;
    for (const TPoint& Corner : Corners) {
        Outline << QPoint(Corner.X, Corner.Y);
    }
    const QRect Turned(0, 0, Size.Width, Size.Height);
    // At rest every pixel of the picture is shown, its last row and column of an even side
    // too, which the outline traced about a middle between two pixels would leave out.
    const QRegion Traced =
        angle == 0 ? QRegion(Turned) : QRegion(Outline, Qt::OddEvenFill) & Turned;
    const Vcl::TRect R = Control->GetDrawRect();
    // Device pixels belong to the draw rectangle by their middles, as the toolkit fills shapes.
    const auto FirstPixelFrom = [](qreal Coordinate) { return int(std::ceil(Coordinate - 0.5)); };
    const QPointF Corner = QPointF(Control->Left() + R.Left, Control->Top() + R.Top) * ratio;
    const QPoint At(FirstPixelFrom(Corner.x()), FirstPixelFrom(Corner.y()));
    const QPointF End = Corner + QPointF(R.Width(), R.Height()) * ratio;
    // For the upright card at ratio 1.5 the top is (40 + 20) x 1.5 = 90 and the end 90 + 213 x 1.5
    // = 409.5. The covered rows are 90 to 408, which is 319, one fewer than the picture's 320. The
    // 1 is taken off because QRect counts its last corner in.
    QRect Covered(At, QPoint(FirstPixelFrom(End.x()) - 1, FirstPixelFrom(End.y()) - 1));
    if (angle == 0) {
        Covered |= Turned.translated(At); // whole at rest, though a pixel more than R covers
    }
    const QRegion Inside = Traced.translated(At) & Covered;

    QImage Surface(Table.size() * ratio, QImage::Format_RGB32);
    Surface.setDevicePixelRatio(ratio);
    // Black is neither the table's teal nor left to chance, so a device pixel the rendering misses
    // shows up as an error where teal is expected.
    Surface.fill(Qt::black);
    Table.render(&Surface);
    int Painted = 0;
    for (int y = 0; y < Surface.height(); ++y) {
        for (int x = 0; x < Surface.width(); ++x) {
            const bool Shown = Inside.contains(QPoint(x, y));
            const QRgb Want =
                Shown ? (Reference.pixel(x - At.x(), y - At.y()) | 0xFF000000u) : TealRgb;
            const QRgb Got = Surface.pixel(x, y);
            if (Got != Want) {
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) shows %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(Got, 8, 16)
                                     .arg(Want, 8, 16)));
            }
            Painted += Shown;
        }
    }
    QVERIFY(Painted > W * H * 9 / 10);
}

void TestRotateImage::transparentPaintingLeavesOutTheBackgroundColour() {
    TealTable Table;
    // White card with a red spot; the bottom-left pixel makes white the background colour, so
    // in transparent mode the white face vanishes with the background around the turn.
    QImage Image(40, 60, QImage::Format_RGB32);
    Image.fill(Qt::white);
    // Red differs from both the white that must vanish and the teal beneath. One spot is enough to
    // tell a card drawn without its background from a card not drawn at all.
    Image.setPixel(20, 30, qRgb(255, 0, 0));
    Vcl::TBitmap Picture;
    Picture.SetHandle(Image);
    TRotateImage Control(&Table);
    Control.SetBounds(50, 50, 100, 100);
    Control.SetCenter(true);
    Control.SetTransparent(true);
    Control.Picture()->SetGraphic(&Picture);
    Control.SetAngle(30);
    QVERIFY(Control.RotatedBitmap().Transparent());
    Table.show();
    const QImage Shown = Table.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int Red = 0;
    for (int y = 0; y < Shown.height(); ++y) {
        for (int x = 0; x < Shown.width(); ++x) {
            const QRgb Pixel = Shown.pixel(x, y);
            // Just two exact colours are allowed, so an edge blended from white, red and teal
            // would fail as surely as a white pixel.
            QVERIFY2(Pixel == TealRgb || Pixel == qRgb(255, 0, 0), "a white pixel was painted");
            Red += Pixel == qRgb(255, 0, 0);
        }
    }
    QVERIFY(Red >= 1);
}

void TestRotateImage::paintingOnAnySurfaceLandsOpaqueAndAsStored_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<QString>("sizing");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("ratio");
    const std::pair<QImage::Format, const char*> Pictures[] = {
        {QImage::Format_RGB32, "32-bit picture"},
        {QImage::Format_ARGB32, "ARGB picture"},
        {QImage::Format_ARGB32_Premultiplied, "premultiplied picture"}};
    const std::pair<QImage::Format, const char*> Targets[] = {
        {QImage::Format_RGB32, "RGB32 surface"},
        {QImage::Format_ARGB32_Premultiplied, "premultiplied surface"}};
    // Three picture formats, four ways of sizing, two surfaces and two ratios make 48 rows. The
    // row's sizing text is also what the test branches on, so the words must stay the same in both
    // places.
    for (const auto& [Picture, PictureName] : Pictures) {
        for (const char* Sizing : {"one for one", "stretched", "proportional", "transparent"}) {
            for (const auto& [Target, TargetName] : Targets) {
                for (const int Ratio : {1, 2}) {
                    QTest::addRow("%s, %s, on a %s at ratio %d", PictureName, Sizing, TargetName,
                                  Ratio)
                        << int(Picture) << QString::fromLatin1(Sizing) << int(Target) << Ratio;
                }
            }
        }
    }
}

// The turned bitmap's fourth byte is the picture's X byte, never a transparency: whatever
// the picture's raster and the surface, every pixel painted is opaque and carries a colour
// exactly as the picture stores it (the background around the turn is the stored colour of
// the bottom-left pixel); everything else shows the table.
void TestRotateImage::paintingOnAnySurfaceLandsOpaqueAndAsStored() {
    QFETCH(int, picture);
    QFETCH(QString, sizing);
    QFETCH(int, target);
    QFETCH(int, ratio);
    const QImage Stored = HalfByteRaster(40, 60, static_cast<QImage::Format>(picture));
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Stored);
    // Checks that the bitmap kept the raster's format. Were it converted on the way in, the rows
    // for the other formats would repeat one case under different names.
    QCOMPARE(int(Bitmap.Handle().format()), picture);
    TealTable Table;
    Table.resize(160, 160);
    TRotateImage Control(&Table);
    Control.SetBounds(20, 30, 100, 100);
    Control.SetCenter(true);
    if (sizing == QLatin1String("one for one") || sizing == QLatin1String("transparent")) {
        Control.SetAutoSize(true);
    } else if (sizing == QLatin1String("stretched")) {
        Control.SetBounds(20, 30, 110, 90);
        Control.SetStretch(true);
    } else {
        Control.SetBounds(20, 30, 50, 45); // smaller than the picture's 72 x 72 square
        Control.SetProportional(true);
    }
    Control.SetTransparent(sizing == QLatin1String("transparent"));
    Control.Picture()->SetGraphic(&Bitmap);
    Control.SetAngle(30);
    // Proves that each row reaches the drawing it is named for: the two scaled cases must differ
    // in width from the turned bitmap, and the other two must match it.
    const bool OneForOne = Control.GetDrawRect().Width() == Control.RotatedBitmap().Width();
    QCOMPARE(OneForOne,
             sizing == QLatin1String("one for one") || sizing == QLatin1String("transparent"));

    QImage Surface(Table.size() * ratio, static_cast<QImage::Format>(target));
    Surface.setDevicePixelRatio(ratio);
    // Gives unpainted pixels a value that fails the colour check: zero alpha on the premultiplied
    // surface, and on RGB32, which reads back as opaque, black, while the stored colour bytes are
    // odd.
    Surface.fill(Qt::transparent);
    Table.render(&Surface);

    // Teal is let in as the table's own colour. It cannot be confused with a picture pixel,
    // because its bytes are even and the stored ones odd.
    QSet<QRgb> Colours{TealRgb};
    for (int y = 0; y < Stored.height(); ++y) {
        for (int x = 0; x < Stored.width(); ++x) {
            // The stored bytes are read directly, since QImage::pixel would undo the
            // premultiplication and give other colours. A stored 0x80030507 is thus expected on
            // the surface as 0xFF030507.
            Colours.insert(reinterpret_cast<const QRgb*>(Stored.constScanLine(y))[x] | 0xFF000000u);
        }
    }
    int Painted = 0;
    for (int y = 0; y < Surface.height(); ++y) {
        for (int x = 0; x < Surface.width(); ++x) {
            const QRgb Got = Surface.pixel(x, y);
            // Scaled drawings have no simple pixel to compare with, so the check is whether the
            // colour was stored at all. It still catches blending and smoothing, which would bring
            // in colours between the stored ones.
            if (!Colours.contains(Got)) {
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) shows %3, no stored colour")
                                     .arg(x)
                                     .arg(y)
                                     .arg(Got, 8, 16, QLatin1Char('0'))));
            }
            Painted += Got != TealRgb;
        }
    }
    const Vcl::TRect Drawn = Control.GetDrawRect();
    // A third of the draw rectangle, in device pixels, is a loose floor that holds even where the
    // background colour is left out. It keeps a control that paints nothing from passing on teal
    // alone.
    QVERIFY2(Painted > Drawn.Width() * Drawn.Height() * ratio * ratio / 3,
             qPrintable(QStringLiteral("only %1 device pixels painted").arg(Painted)));
}

void TestRotateImage::turnedBitmapMemory_data() {
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("next");
    QTest::addColumn<THolder>("holder");
    QTest::addColumn<bool>("reused");
    QTest::newRow("an equal turn renders into the memory it shows")
        << 90.0 << -90.0 << THolder::Nobody << true;
    // At 45 degrees the bitmap is 248 x 248 with rows of 992 bytes padded to 1024, 253952 bytes in
    // all. At 10 degrees it is about 173 x 233 with rows of 704, or 164032 bytes, which fits.
    QTest::newRow("a smaller turn renders into it too") << 45.0 << 10.0 << THolder::Nobody << true;
    QTest::newRow("painting between two turns keeps none of it")
        << 30.0 << -30.0 << THolder::Painting << true;
    // The same two angles in reverse: the 164032 bytes of the first turn cannot hold the 253952 of
    // the next.
    QTest::newRow("a larger turn takes fresh memory") << 10.0 << 45.0 << THolder::Nobody << false;
    // The rows with a lasting holder use pairs of angles that are reused when nobody holds the
    // bitmap, so the holder alone is the cause of the fresh memory.
    QTest::newRow("a copy of the turned image is never overwritten")
        << 90.0 << -90.0 << THolder::ImageCopy << false;
    QTest::newRow("a pixmap made from it is never overwritten")
        << 90.0 << -90.0 << THolder::Pixmap << false;
    QTest::newRow("a copy of the turned bitmap is never overwritten")
        << 45.0 << 10.0 << THolder::BitmapCopy << false;
}

void TestRotateImage::turnedBitmapMemory() {
    QFETCH(double, first);
    QFETCH(double, next);
    QFETCH(THolder, holder);
    QFETCH(bool, reused);
    TealTable Table;
    const Vcl::TBitmap Picture = RandomBitmap(139, 213, 21);
    auto Card = CardControl(&Table, Picture);
    Card->SetAngle(first);
    // A deep copy on purpose: a plain QImage copy would share the turned memory and count as a
    // holder, and the rows that expect reuse would fail.
    const QImage FirstTurn = Card->RotatedBitmap().Handle().copy();
    // constBits leaves the image's sharing as it is, whereas bits would detach a shared image and
    // give the address of a new block.
    const uchar* Memory = Card->RotatedBitmap().Handle().constBits();
    QImage HeldImage;
    QPixmap HeldPixmap;
    std::optional<Vcl::TBitmap> HeldBitmap;
    switch (holder) {
    case THolder::Nobody:
        break;
    case THolder::Painting:
        // The grabbed pixmap is dropped at once; the row shows that painting leaves no lasting
        // reference to the turned memory behind.
        Table.grab();
        break;
    case THolder::ImageCopy:
        HeldImage = Card->RotatedBitmap().Handle();
        break;
    case THolder::Pixmap:
        HeldPixmap = QPixmap::fromImage(Card->RotatedBitmap().Handle());
        break;
    case THolder::BitmapCopy:
        HeldBitmap.emplace(Card->RotatedBitmap());
        break;
    }
    Card->SetAngle(next);
    const QImage& NextTurn = Card->RotatedBitmap().Handle();
    QCOMPARE(NextTurn.constBits() == Memory, reused);
    // Reused for a turn of another width or fresh, its rows stay on the cache lines.
    QCOMPARE(reinterpret_cast<quintptr>(NextTurn.constBits()) % 64, quintptr{0});
    QCOMPARE(NextTurn.bytesPerLine() % 64, 0);
    // The same turn made separately is the measure, so a reused block that kept pixels or a row
    // length from the turn before would show as a difference.
    const std::unique_ptr<Vcl::TBitmap> Want =
        RotateBitmap(Picture, Picture.TransparentColor() & ~0x02000000, next);
    QCOMPARE(NextTurn, Want->Handle());
    // Where nothing is held, FirstTurn is compared with itself, so these three checks serve all
    // the rows. In a row with a holder they prove that the next turn did not write over what it
    // holds.
    QCOMPARE(HeldImage.isNull() ? FirstTurn : HeldImage, FirstTurn);
    QCOMPARE(HeldPixmap.isNull() ? FirstTurn
                                 : HeldPixmap.toImage().convertToFormat(QImage::Format_RGB32),
             FirstTurn);
    QCOMPARE(HeldBitmap ? HeldBitmap->Handle() : FirstTurn, FirstTurn);
}

// Every row of a turned bitmap starts on a 64-byte cache line, the rows padded to whole lines,
// and the padding hides no pixel: the turn is the same, pixel for pixel, as one into a plain
// raster of tight rows.
void TestRotateImage::turnedRowsStartOnCacheLines_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("angle");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("a card upright") << 139 << 213 << 0.0 << qreal(1);
    QTest::newRow("a card a quarter turned") << 139 << 213 << 90.0 << qreal(1);
    QTest::newRow("a card at thirty degrees") << 139 << 213 << 30.0 << qreal(1);
    // The smallest raster: 4 bytes of pixels in a row of 64.
    QTest::newRow("one pixel") << 1 << 1 << 0.0 << qreal(1);
    // Sixteen pixels fill the 64 bytes exactly, so the rounding must not add a line.
    QTest::newRow("rows of exactly one line") << 16 << 16 << 90.0 << qreal(1);
    // A quarter turn makes the row 17 pixels wide: 68 bytes, which take two lines, 128 bytes.
    QTest::newRow("rows a pixel past a line") << 3 << 17 << 90.0 << qreal(1);
    // 1000 pixels are 4000 bytes, or 62.5 lines, rounded up to 63 lines, 4032 bytes.
    QTest::newRow("rows of half a line past whole ones") << 1000 << 40 << 0.0 << qreal(1);
    QTest::newRow("a wide picture turned tall") << 40 << 1000 << 90.0 << qreal(1);
    QTest::newRow("a card drawn for twice the density") << 278 << 426 << 30.0 << qreal(2);
    QTest::newRow("a card drawn for one and a half") << 209 << 320 << 90.0 << qreal(1.5);
}

void TestRotateImage::turnedRowsStartOnCacheLines() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, angle);
    QFETCH(qreal, ratio);
    QImage Image = RandomBitmap(width, height, 7).Handle();
    Image.setDevicePixelRatio(ratio);
    Vcl::TBitmap Picture;
    Picture.SetHandle(Image);
    const TColor Background = Picture.TransparentColor() & ~0x02000000;

    const TRasterSize Size = RotatedSize(width, height, angle);
    // A raster allocated by QImage itself, whose rows of 32-bit pixels have no padding. The
    // reference turn into it gives the expected pixels independently of the aligned memory.
    QImage Tight(Size.Width, Size.Height, QImage::Format_RGB32);
    QVERIFY(RotatePixelsReference(
        {reinterpret_cast<const std::uint32_t*>(Image.constScanLine(height - 1)),
         -static_cast<std::ptrdiff_t>(Image.bytesPerLine() / 4), width, height},
        angle, Picture.Handle().pixel(0, height - 1) & 0xFFFFFFu,
        {reinterpret_cast<std::uint32_t*>(Tight.scanLine(Size.Height - 1)),
         -static_cast<std::ptrdiff_t>(Tight.bytesPerLine() / 4), Size.Width, Size.Height}));
    Tight.setDevicePixelRatio(ratio);

    TealTable Table;
    auto Card = CardControl(&Table, Picture);
    Card->SetAngle(angle);
    const std::unique_ptr<Vcl::TBitmap> Fresh = RotateBitmap(Picture, Background, angle);
    QVERIFY(Fresh != nullptr);
    // Both ways to a turned bitmap are held to the same rules: the one the control shows and the
    // one RotateBitmap returns.
    for (const QImage* Turned : {&Card->RotatedBitmap().Handle(), &Fresh->Handle()}) {
        QCOMPARE(Turned->size(), QSize(Size.Width, Size.Height));
        QCOMPARE(reinterpret_cast<quintptr>(Turned->constBits()) % 64, quintptr{0});
        QCOMPARE(Turned->bytesPerLine() % 64, 0);
        // The padding must stay below one line. For 17 pixels the 128-byte row is under 68 + 64 =
        // 132; one line more, 192, would fail.
        QVERIFY(Turned->bytesPerLine() < qsizetype{Size.Width} * 4 + 64);
        QCOMPARE(Turned->devicePixelRatio(), ratio);
        // QImage compares the pixels of each row and not the bytes after them, so images with
        // different row lengths can be equal.
        QCOMPARE(*Turned, Tight);
    }
}

// The tests create widgets and pixmaps, which need a running application object; this main
// function makes it before the first test.
QTEST_MAIN(TestRotateImage)
#include "RotImgTest.moc"
