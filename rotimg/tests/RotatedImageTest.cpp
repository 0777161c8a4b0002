// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "rastercore/RotatePixels.h"
#include "rotimg/RotatedImage.h"

using RotImg::RotatedImage;

namespace {

// Opaque, and the default colour of Backdrop. TurnedPictureShows expects exactly this value
// wherever no picture pixel lands, so the two uses must stay the same constant.
constexpr QRgb Beneath = 0xFF008080;
// Its alpha is 0, while RandomPicture gives its pixels alpha 0xFF, so a raw comparison cannot take
// a picture pixel for background.
constexpr QRgb NotPicture = 0x00000000; // the reference turn's background, no picture colour

// Random opaque colours, none of them what lies beneath, so a pixel of it in the widget is
// always the background showing.
QImage RandomPicture(QSize Size, unsigned Seed, qreal Ratio = 1) {
    // A fixed seed makes the same picture on each run, so a failing pixel can be reproduced.
    // Different seeds give the tests pictures that differ.
    std::mt19937 Random(Seed);
    QImage Image(Size, QImage::Format_RGB32);
    for (int y = 0; y < Size.height(); ++y) {
        for (int x = 0; x < Size.width(); ++x) {
            QRgb Pixel = 0xFF000000U | (Random() & 0xFFFFFFU);
            // Flipping the lowest blue bit turns a chance 0xFF008080 into 0xFF008081, which is no
            // longer the backdrop's colour.
            Image.setPixel(x, y, Pixel == Beneath ? Pixel ^ 1 : Pixel);
        }
    }
    // Size counts stored pixels. The ratio only tells Qt how many of them make one widget unit, so
    // it changes nothing in the pixels written above.
    Image.setDevicePixelRatio(Ratio);
    return Image;
}

// The renderer's own pixel-by-pixel turn of a picture of four bytes a pixel.
QImage ReferenceTurn(const QImage& Picture, qreal Degrees, QRgb Background) {
    // The caller's picture must have four bytes a pixel, since the rows are read as 32-bit values
    // below and the result takes over the same format.
    const RotImg::TRasterSize Size =
        RotImg::RotatedSize(Picture.width(), Picture.height(), Degrees);
    QImage Turned(Size.Width, Size.Height, Picture.format());
    // The view starts at the last scan line and steps back by a negative stride, so its rows run
    // from the bottom up. The stride counts pixels, not bytes: a row of 41 pixels has 164 bytes
    // and gives -41.
    const RotImg::TConstRasterView From{
        reinterpret_cast<const std::uint32_t*>(Picture.constScanLine(Picture.height() - 1)),
        -static_cast<std::ptrdiff_t>(Picture.bytesPerLine() / 4), Picture.width(),
        Picture.height()};
    // The target runs bottom up just like the source. If only one of the two did, the result would
    // come out mirrored.
    const RotImg::TRasterView To{reinterpret_cast<std::uint32_t*>(Turned.scanLine(Size.Height - 1)),
                                 -static_cast<std::ptrdiff_t>(Turned.bytesPerLine() / 4),
                                 Size.Width, Size.Height};
    // A refused turn becomes a null image.
    if (!RotImg::RotatePixelsReference(From, Degrees, Background, To)) {
        return {};
    }
    return Turned;
}

class Backdrop : public QWidget {
public:
    // Qt fills the widget with the palette's Window colour before its children are painted, so
    // this colour is seen around and through them.
    explicit Backdrop(QRgb Colour = Beneath) {
        QPalette Palette = palette();
        Palette.setColor(QPalette::Window, QColor::fromRgb(Colour));
        setPalette(Palette);
        setAutoFillBackground(true);
    }
};

// Paints the window into an image at a ratio of the test's choosing, whatever the ratio of the
// real screen. A window of 200 x 200 at 1.5 gives a surface of 300 x 300 pixels. The black fill
// differs from both backdrop colours in use, so a spot that nothing painted shows up as wrong.
QImage Rendered(QWidget& Window, qreal Ratio) {
    QImage Surface(Window.size() * Ratio, QImage::Format_RGB32);
    Surface.setDevicePixelRatio(Ratio);
    Surface.fill(Qt::black);
    Window.render(&Surface);
    return Surface;
}

// Every device pixel of the widget shows, exactly, the turned picture's pixel at its place, and
// what lies beneath wherever the turned picture does not reach. Turned sits centred in the
// device pixels Qt gives the widget: its edges at the ratio, each rounded half up. Empty when that
// holds, else the first pixel that is wrong.
QString TurnedPictureShows(const QImage& Surface, const QRect& Widget, qreal Ratio,
                           const QImage& Turned) {
    const auto Round = [&](int Units) { return static_cast<int>(std::lround(Units * Ratio)); };
    // QRect's right and bottom are the last units inside, so 1 is added to get the outer edge and
    // taken off again after rounding. At ratio 1.5, left 11 and width 64 give edges 16.5 and
    // 112.5, rounded to 17 and 113: device columns 17 to 112.
    const QRect Covered(QPoint(Round(Widget.left()), Round(Widget.top())),
                        QPoint(Round(Widget.right() + 1) - 1, Round(Widget.bottom() + 1) - 1));
    // The floor matters when the turn is wider than the covered pixels. At ratio 1.5 and angle 0,
    // a widget 41 wide at left 17 covers columns 26 to 86, which is 61 pixels, but the picture has
    // 62. Then -1 / 2.0 floors to -1 and the picture's first column is cut off, where integer
    // division would give 0.
    const QPoint At =
        Covered.topLeft() +
        QPoint(static_cast<int>(std::floor((Covered.width() - Turned.width()) / 2.0)),
               static_cast<int>(std::floor((Covered.height() - Turned.height()) / 2.0)));
    // The pixel as stored: the reference's background is a value no picture pixel has.
    const auto Raw = [&](int x, int y) {
        // QImage::pixel would report alpha 0xFF for a format without alpha, turning the background
        // 0x00000000 into opaque black, so IsPicture could no longer tell it apart.
        return reinterpret_cast<const QRgb*>(Turned.constScanLine(y))[x];
    };
    const auto IsPicture = [&](int x, int y) {
        return Turned.rect().contains(x, y) && Raw(x, y) != NotPicture;
    };
    int Shown = 0;
    for (int y = Covered.top(); y <= Covered.bottom(); ++y) {
        for (int x = Covered.left(); x <= Covered.right(); ++x) {
            // u and v are coordinates in the turned picture. They may be negative or past its end,
            // which is why IsPicture checks the bounds before it reads.
            const int u = x - At.x();
            const int v = y - At.y();
            const QRgb Got = Surface.pixel(x, y);
            const bool Picture = IsPicture(u, v);
            if (Got != (Picture ? Raw(u, v) : Beneath)) {
                return QStringLiteral("device pixel (%1, %2) shows %3, turned pixel (%4, %5) is %6")
                    .arg(x)
                    .arg(y)
                    .arg(Got, 8, 16)
                    .arg(u)
                    .arg(v)
                    .arg(IsPicture(u, v) ? Raw(u, v) : 0, 8, 16);
            }
            Shown += Picture;
        }
    }
    // A widget that paints nothing would match a turn that holds only background. Asking that at
    // least half of the turned box shows picture pixels keeps such a case from passing.
    if (Shown < Turned.width() * Turned.height() / 2) {
        return QStringLiteral("only %1 pixels of the turned picture show").arg(Shown);
    }
    return {};
}

// How the widget comes by its geometry: from a layout, from explicit move and resize calls, or
// from its own size hint.
enum class Placement { Layout, MoveResize, AutoSize };

// A subclass whose press handler fails.
class FailingOnPress : public RotatedImage {
public:
    using RotatedImage::RotatedImage;
    // Raised before the throw, so the test can tell that the handler was reached although it never
    // returns normally.
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override {
        ++Presses;
        throw std::runtime_error("the press handler failed");
    }
};

} // namespace

// Lets the test table hold a Placement in a column. The macro has to stand outside any namespace,
// hence its place after the unnamed one.
Q_DECLARE_METATYPE(Placement)

class TestRotatedImage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs functions by name: the one ending in _data fills a table, then the test runs
    // once for each row, with QFETCH reading the row's columns.
    void geometryAndPixels_data();
    void geometryAndPixels();
    void angleChangedOncePerEffectiveChange_data();
    void angleChangedOncePerEffectiveChange();
    void imageChangedOncePerEffectiveChange();
    void alphaIsCompositedAndOpaqueIsExact_data();
    void alphaIsCompositedAndOpaqueIsExact();
    void rotatedExactlyIsTheReferenceTurn_data();
    void rotatedExactlyIsTheReferenceTurn();
    void rotatedExactlyGivesNothingForWhatCannotTurn();
    void throwingHandlerIsReportedAndTheEventEnds();
    void aScreenReaderMeetsAPicture();
};

// Three ratios, four angles and three placements make 36 rows, and two more follow for a picture
// whose density is not the screen's. The angles include none, a right angle, a slanted one and a
// negative one past a half turn.
void TestRotatedImage::geometryAndPixels_data() {
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<qreal>("pictureRatio");
    QTest::addColumn<qreal>("angle");
    for (const qreal Ratio : {1.0, 1.5, 2.0}) {
        for (const qreal Angle : {0.0, 90.0, 37.5, -200.0}) {
            const QByteArray At = QByteArray::number(Ratio) + " at " + QByteArray::number(Angle);
            QTest::newRow("in a layout, ratio " + At)
                << Placement::Layout << Ratio << Ratio << Angle;
            QTest::newRow("moved and resized, ratio " + At)
                << Placement::MoveResize << Ratio << Ratio << Angle;
            QTest::newRow("sized by itself, ratio " + At)
                << Placement::AutoSize << Ratio << Ratio << Angle;
        }
    }
    // A picture drawn for ratio 1 on a screen of ratio 2: every pixel a block of 2 x 2.
    QTest::newRow("1x picture at ratio 2 in a layout") << Placement::Layout << 2.0 << 1.0 << 37.5;
    QTest::newRow("1x picture at ratio 2 moved and resized")
        << Placement::MoveResize << 2.0 << 1.0 << 90.0;
}

void TestRotatedImage::geometryAndPixels() {
    QFETCH(Placement, placement);
    QFETCH(qreal, ratio);
    QFETCH(qreal, pictureRatio);
    QFETCH(qreal, angle);
    // The picture's size in widget units. At picture ratio 1.5 it has 62 x 45 stored pixels, as
    // 61.5 rounds up, yet the size hint is still expected from 41 x 30.
    const QSize Units(41, 30);
    const QImage Picture = RandomPicture(QSize(int(std::lround(Units.width() * pictureRatio)),
                                               int(std::lround(Units.height() * pictureRatio))),
                                         7, pictureRatio);
    Backdrop Window;
    // Created without a parent; each placement below puts it under Window, which then deletes it.
    auto* Widget = new RotatedImage(Picture);
    Widget->setAngle(angle);
    const RotImg::TRasterSize Turned = RotImg::RotatedSize(Units.width(), Units.height(), angle);
    QCOMPARE(Widget->sizeHint(), QSize(Turned.Width, Turned.Height));
    switch (placement) {
    case Placement::Layout: {
        auto* Layout = new QVBoxLayout(&Window);
        Layout->addWidget(new QLabel(QStringLiteral("above")));
        Layout->addWidget(Widget);
        Layout->addWidget(new QLabel(QStringLiteral("below")));
        break;
    }
    case Placement::MoveResize:
        Widget->setParent(&Window);
        Widget->move(11, 13);
        // More room than the turn needs, odd in one direction and even in the other, so centring
        // is tried with and without a leftover pixel. At ratio 1.5 the position 11, 13 falls on
        // half pixels, which tries the rounding of the edges as well.
        Widget->resize(Turned.Width + 23, Turned.Height + 8);
        Window.resize(200, 200);
        break;
    case Placement::AutoSize:
        Widget->setParent(&Window);
        Widget->setAutoSize(true);
        Widget->move(17, 9);
        Window.resize(200, 200);
        break;
    }
    Window.show();
    // The geometry is read only after the window is exposed, because a layout places its widgets
    // when the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    const QRect Placed = Widget->geometry();
    // A layout may give more room than the hint but must not give less, or the turned picture
    // would be cut.
    QVERIFY2(Placed.width() >= Turned.Width && Placed.height() >= Turned.Height,
             qPrintable(QStringLiteral("%1 x %2 given to a turn of %3 x %4")
                            .arg(Placed.width())
                            .arg(Placed.height())
                            .arg(Turned.Width)
                            .arg(Turned.Height)));
    if (placement == Placement::MoveResize) {
        QCOMPARE(Placed, QRect(11, 13, Turned.Width + 23, Turned.Height + 8));
    } else if (placement == Placement::AutoSize) {
        QCOMPARE(Placed, QRect(QPoint(17, 9), Widget->sizeHint()));
        // It follows the turn with it.
        Widget->setAngle(angle + 45);
        QCOMPARE(Widget->size(), Widget->sizeHint());
        Widget->setAngle(angle);
    }
    // The picture on the grid of the screen's device pixels, as the test has it: drawn there,
    // or repeated 2 x 2 from a picture of half the density.
    QImage OnGrid = Picture;
    // The rows where the ratios differ have a 1x picture at ratio 2, so the factor 2 can be fixed.
    // Device columns 6 and 7 both come from picture column 3. The enlargement comes before the
    // turn, so the reference is turned on the fine grid.
    if (pictureRatio != ratio) {
        OnGrid = QImage(Picture.size() * 2, QImage::Format_RGB32);
        for (int y = 0; y < OnGrid.height(); ++y) {
            for (int x = 0; x < OnGrid.width(); ++x) {
                OnGrid.setPixel(x, y, Picture.pixel(x / 2, y / 2));
            }
        }
    }
    const QImage Reference = ReferenceTurn(OnGrid, angle, NotPicture);
    const QString Wrong = TurnedPictureShows(Rendered(Window, ratio), Placed, ratio, Reference);
    QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
}

void TestRotatedImage::angleChangedOncePerEffectiveChange_data() {
    QTest::addColumn<std::vector<qreal>>("writes");
    QTest::addColumn<int>("changes");
    QTest::addColumn<qreal>("finally");
    constexpr qreal NaN = std::numeric_limits<qreal>::quiet_NaN();
    constexpr qreal Infinity = std::numeric_limits<qreal>::infinity();
    QTest::newRow("one change") << std::vector<qreal>{30} << 1 << qreal(30);
    QTest::newRow("the same value again") << std::vector<qreal>{30, 30, 30} << 1 << qreal(30);
    // Minus zero compares equal to zero, so neither write is a change.
    QTest::newRow("the angle it starts with") << std::vector<qreal>{0, -0.0} << 0 << qreal(0);
    // 450 and 90 give the same turn, but the angle is not reduced, so they count as two changes.
    QTest::newRow("450 is kept as written") << std::vector<qreal>{450, 90} << 2 << qreal(90);
    // NaN is unequal even to itself, so a plain inequality test would count this write as a
    // change. The angle is expected to stay at 12.5.
    QTest::newRow("not a number changes nothing")
        << std::vector<qreal>{12.5, NaN} << 1 << qreal(12.5);
    QTest::newRow("infinity changes nothing")
        << std::vector<qreal>{Infinity, -Infinity, 5} << 1 << qreal(5);
    QTest::newRow("back and forth") << std::vector<qreal>{1, 2, 1} << 3 << qreal(1);
}

void TestRotatedImage::angleChangedOncePerEffectiveChange() {
    QFETCH(std::vector<qreal>, writes);
    QFETCH(int, changes);
    QFETCH(qreal, finally);
    // With a picture and without one alike: the angle is a property of its own.
    for (const bool WithPicture : {true, false}) {
        RotatedImage Widget(WithPicture ? RandomPicture(QSize(9, 5), 1) : QImage());
        QSignalSpy Spy(&Widget, &RotatedImage::angleChanged);
        for (const qreal Value : writes) {
            Widget.setAngle(Value);
        }
        QCOMPARE(Spy.count(), changes);
        QCOMPARE(Widget.angle(), finally);
        // With no change the spy is empty and has no last entry to read.
        if (changes > 0) {
            QCOMPARE(Spy.last().at(0).toReal(), finally);
        }
        // The property system reaches the same setter.
        QVERIFY(Widget.setProperty("angle", finally + 1));
        QCOMPARE(Spy.count(), changes + 1);
    }
}

void TestRotatedImage::imageChangedOncePerEffectiveChange() {
    RotatedImage Widget;
    QSignalSpy Spy(&Widget, &RotatedImage::imageChanged);
    const QImage First = RandomPicture(QSize(8, 6), 3);
    Widget.setImage(First);
    // The copy has a buffer of its own, so the widget has to recognise it by content, not by
    // shared data.
    Widget.setImage(First.copy()); // the same pixels
    QCOMPARE(Spy.count(), 1);
    QCOMPARE(Widget.sizeHint(), QSize(8, 6));
    // The same size with other pixels: a comparison of sizes alone would miss this change.
    Widget.setImage(RandomPicture(QSize(8, 6), 4));
    QCOMPARE(Spy.count(), 2);
    Widget.setImage(QImage());
    QCOMPARE(Spy.count(), 3);
    // Without a picture the hint is an empty size, not QSize's invalid default of -1 x -1.
    QCOMPARE(Widget.sizeHint(), QSize(0, 0));
}

void TestRotatedImage::alphaIsCompositedAndOpaqueIsExact_data() {
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<qreal>("angle");
    for (const qreal Ratio : {1.0, 2.0}) {
        for (const qreal Angle : {0.0, 90.0}) {
            const QByteArray At =
                " at ratio " + QByteArray::number(Ratio) + ", " + QByteArray::number(Angle) + "°";
            QTest::newRow("ARGB32" + At) << QImage::Format_ARGB32 << Ratio << Angle;
            QTest::newRow("premultiplied" + At)
                << QImage::Format_ARGB32_Premultiplied << Ratio << Angle;
            QTest::newRow("RGBA8888" + At) << QImage::Format_RGBA8888 << Ratio << Angle;
        }
    }
}

void TestRotatedImage::alphaIsCompositedAndOpaqueIsExact() {
    QFETCH(QImage::Format, format);
    QFETCH(qreal, ratio);
    QFETCH(qreal, angle);
    // The left half half-transparent red, the right half random opaque colours.
    const int W = 20;
    const int H = 11;
    // The alpha format comes first because RGB32 could not keep the 128 written below. The row's
    // own format is applied only when the widget gets the picture.
    QImage Picture = RandomPicture(QSize(W, H), 5).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W / 2; ++x) {
            Picture.setPixel(x, y, qRgba(255, 0, 0, 128));
        }
    }
    Backdrop Window(0xFFFFFFFF);
    Window.resize(60, 60);
    RotatedImage Widget(Picture.convertToFormat(format), &Window);
    Widget.setAngle(angle);
    Widget.setAutoSize(true);
    Widget.move(10, 10);
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    const QImage Surface = Rendered(Window, ratio);
    // Where each picture pixel lands at these right angles, by the turn's own reckoning.
    const auto Shown = [&](int x, int y) {
        const QPoint Unit = angle == 0 ? QPoint(x, y) : QPoint(y, W - 1 - x);
        return Surface.pixel(int((10 + Unit.x()) * ratio), int((10 + Unit.y()) * ratio));
    };
    // a * red + (1 - a) * white, as source-over composites it; the toolkit rounds within 1.
    const auto Near = [](int Got, int Want) { return std::abs(Got - Want) <= 1; };
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const QRgb Got = Shown(x, y);
            if (x < W / 2) {
                // White's share at alpha 128 is 255 - 128 = 127, expected in green and blue. Red
                // gets 128 from the picture and 127 from the white, which makes the full 255.
                const int Blend = 255 - 128 * 255 / 255;
                QVERIFY2(
                    qRed(Got) == 255 && Near(qGreen(Got), Blend) && Near(qBlue(Got), Blend),
                    qPrintable(QStringLiteral("(%1, %2) shows %3").arg(x).arg(y).arg(Got, 8, 16)));
            } else {
                // Opaque pixels get no tolerance, even in a picture that also has transparent
                // ones.
                QCOMPARE(Got, Picture.pixel(x, y));
            }
        }
    }
}

void TestRotatedImage::rotatedExactlyIsTheReferenceTurn_data() {
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QImage::Format>("turnedFormat");
    QTest::addColumn<qreal>("angle");
    // Pairs each input format with the one the result must have: formats of four bytes in Qt's
    // ARGB order stay as they are, the others are widened to RGB32, or to ARGB32 when they carry
    // alpha.
    const struct {
        const char* Name;
        QImage::Format Format;
        QImage::Format Turned;
    } Formats[] = {
        {"RGB32", QImage::Format_RGB32, QImage::Format_RGB32},
        {"ARGB32", QImage::Format_ARGB32, QImage::Format_ARGB32},
        {"premultiplied", QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32_Premultiplied},
        {"RGB888 widened", QImage::Format_RGB888, QImage::Format_RGB32},
        {"RGBA8888 widened with its alpha", QImage::Format_RGBA8888, QImage::Format_ARGB32},
        {"indexed with an alpha in its palette widened", QImage::Format_Indexed8,
         QImage::Format_ARGB32},
    };
    for (const auto& Format : Formats) {
        // -450 is a full turn and a quarter backwards, so angles outside one turn are covered too.
        for (const qreal Angle : {0.0, 90.0, 270.0, -450.0, 33.3, 180.0}) {
            QTest::newRow(QByteArray(Format.Name) + " at " + QByteArray::number(Angle))
                << Format.Format << Format.Turned << Angle;
        }
    }
}

void TestRotatedImage::rotatedExactlyIsTheReferenceTurn() {
    QFETCH(QImage::Format, format);
    QFETCH(QImage::Format, turnedFormat);
    QFETCH(qreal, angle);
    QImage Picture = RandomPicture(QSize(37, 24), 11, 1.5).convertToFormat(QImage::Format_ARGB32);
    Picture.setPixel(3, 4, qRgba(10, 200, 30, 77)); // one pixel with alpha, where it can be had
    // Formats without alpha drop the 77 here, and the indexed one reduces the colours. That does
    // no harm, because the turn and its reference both start from this converted picture.
    Picture = Picture.convertToFormat(format);
    // Four different channel values and a partial alpha, so a swapped channel or a missed
    // premultiplication would show in the comparison.
    constexpr QRgb Background = qRgba(0x12, 0x34, 0x56, 0x78);
    const QImage Turned = RotImg::rotatedExactly(Picture, angle, Background);
    QCOMPARE(Turned.format(), turnedFormat);
    QCOMPARE(Turned.devicePixelRatio(), 1.5);
    // The background as the result's format holds it.
    QRgb Expected = Background;
    if (turnedFormat == QImage::Format_RGB32) {
        Expected |= 0xFF000000U;
    } else if (turnedFormat == QImage::Format_ARGB32_Premultiplied) {
        Expected = qPremultiply(Background);
    }
    const QImage Reference = ReferenceTurn(Picture.convertToFormat(turnedFormat), angle, Expected);
    QCOMPARE(Turned.size(), Reference.size());
    for (int y = 0; y < Turned.height(); ++y) {
        // Stored values are compared, since QImage::pixel would convert premultiplied ones back
        // and could hide a difference.
        const auto* Got = reinterpret_cast<const QRgb*>(Turned.constScanLine(y));
        const auto* Want = reinterpret_cast<const QRgb*>(Reference.constScanLine(y));
        for (int x = 0; x < Turned.width(); ++x) {
            if (Got[x] != Want[x]) {
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, the reference turn has %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(Got[x], 8, 16)
                                     .arg(Want[x], 8, 16)));
            }
        }
    }
}

void TestRotatedImage::rotatedExactlyGivesNothingForWhatCannotTurn() {
    const QImage Picture = RandomPicture(QSize(5, 4), 2);
    QVERIFY(RotImg::rotatedExactly(QImage(), 30, 0).isNull());
    QVERIFY(RotImg::rotatedExactly(Picture, std::numeric_limits<qreal>::quiet_NaN(), 0).isNull());
    QVERIFY(RotImg::rotatedExactly(Picture, std::numeric_limits<qreal>::infinity(), 0).isNull());
    // The image itself is valid and the angle is 0, so only its width can be the reason for the
    // refusal.
    QVERIFY(RotImg::rotatedExactly(QImage(40000, 1, QImage::Format_RGB32), 0, 0).isNull());
}

void TestRotatedImage::throwingHandlerIsReportedAndTheEventEnds() {
    // A slot on the angle, reached from a slider as a program wires them.
    RotatedImage Widget(RandomPicture(QSize(9, 5), 1));
    QSlider Slider(Qt::Horizontal);
    Slider.setRange(0, 360);
    // The slider's int is converted to the setter's qreal. The connection is direct, so the setter
    // and its handlers run inside setValue.
    connect(&Slider, &QSlider::valueChanged, &Widget, &RotatedImage::setAngle);
    int Told = 0;
    connect(&Widget, &RotatedImage::angleChanged, &Widget, [&](qreal) {
        ++Told;
        throw std::runtime_error("the angle's handler failed");
    });
    // Has to be registered before the warning is issued. The test also fails if the warning never
    // comes, so this line checks the report itself.
    QTest::ignoreMessage(QtWarningMsg,
                         "RotImg::RotatedImage: a handler failed: the angle's handler failed");
    Slider.setValue(45);
    // The handler ran once, and both the widget and the slider keep the new value although the
    // handler threw in the middle of the chain.
    QCOMPARE(Told, 1);
    QCOMPARE(Widget.angle(), 45.0);
    QCOMPARE(Slider.value(), 45);

    // A subclass's event handler: the press ends there, and the next one is handled again.
    Backdrop Window;
    Window.resize(50, 50);
    auto* Failing = new FailingOnPress(RandomPicture(QSize(20, 20), 2), &Window);
    Failing->setAutoSize(true);
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    // Each ignoreMessage covers one warning, so it is registered again for the second press. That
    // press shows that the first failure left the widget able to receive events.
    for (int Press = 1; Press <= 2; ++Press) {
        QTest::ignoreMessage(QtWarningMsg,
                             "RotImg::RotatedImage: a handler failed: the press handler failed");
        QTest::mousePress(Failing, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(Failing, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(Failing->Presses, Press);
    }
}

void TestRotatedImage::aScreenReaderMeetsAPicture() {
    RotatedImage Widget(RandomPicture(QSize(9, 5), 1));
    Widget.setAccessibleName(QStringLiteral("Arrow"));
    Widget.setAccessibleDescription(QStringLiteral("Turned a quarter to the left"));
    // Qt owns the interface and caches it for the widget, so the test does not delete it.
    const QAccessibleInterface* Read = QAccessible::queryAccessibleInterface(&Widget);
    QVERIFY(Read != nullptr);
    // The role has to say picture, so that a screen reader announces it as one and not as a plain
    // widget.
    QCOMPARE(Read->role(), QAccessible::Graphic);
    QCOMPARE(Read->text(QAccessible::Name), QStringLiteral("Arrow"));
    QCOMPARE(Read->text(QAccessible::Description), QStringLiteral("Turned a quarter to the left"));
}

// Supplies main with a QApplication, which widgets need before they can be created. The moc output
// is included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestRotatedImage)
#include "RotatedImageTest.moc"
