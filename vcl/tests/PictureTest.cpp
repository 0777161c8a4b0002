// SPDX-License-Identifier: MIT
#include <QPainter>
#include <QTest>

#include <functional>

#include "TestSupport.h"
#include "vcl/Graphics.h"

using namespace Vcl;
using VclTest::Mismatches;
using VclTest::Pattern;
using VclTest::ToRgb;

using TPictureAction = std::function<void(TPicture&)>;
// Lets the std::function alias serve as a test data column, since addColumn and QFETCH handle
// their types through Qt's metatype system. The macro has to stand at global scope, so it comes
// before the unnamed namespace.
Q_DECLARE_METATYPE(TPictureAction)

namespace {

// The background behind the drawings. A pixel that still has this colour was not painted, or was
// painted with full transparency.
const QRgb Table = qRgb(0, 128, 128);

QImage Canvas(int Width, int Height) {
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Table);
    return Image;
}

// Records a red and a blue square side by side, so the drawing spans 20 by 10 with the colour edge
// at x = 10. The size and scaling tests rely on these numbers. end() closes the recording before
// the picture is handed back.
QPicture HalvesPicture() {
    QPicture Picture;
    QPainter Painter(&Picture);
    Painter.fillRect(0, 0, 10, 10, QColor(255, 0, 0));
    Painter.fillRect(10, 0, 10, 10, QColor(0, 0, 255));
    Painter.end();
    return Picture;
}

// Gives null when the picture holds no graphic or one of another class. The callers use the result
// unchecked, so they must run while the picture holds a bitmap.
TBitmap* BitmapOf(TPicture& Picture) {
    return dynamic_cast<TBitmap*>(Picture.Graphic());
}

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class PictureTest : public QObject {
    Q_OBJECT
private slots:
    void iconDrawsWithItsAlpha() {
        QImage Image = Pattern(3, 2, QImage::Format_ARGB32);
        // Fully transparent, yet red underneath: if drawing ignored the alpha, red would show
        // instead of the background.
        Image.setPixel(0, 0, qRgba(255, 0, 0, 0));
        TIcon Icon(Image);
        QVERIFY(Icon.Transparent());
        QVERIFY(!Icon.Empty());
        QImage Out = Canvas(6, 4);
        QPainter Painter(&Out);
        Icon.Draw(Painter, Out.rect());
        Painter.end();
        // The 3x2 icon fills a 6x4 canvas, so each source pixel covers a 2x2 block: canvas (5,3)
        // comes from source (2,1). The block of the transparent pixel (0,0) must keep the
        // background.
        const QString Wrong = Mismatches(
            Out, [&](int X, int Y) { return X < 2 && Y < 2 ? Table : Image.pixel(X / 2, Y / 2); });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
        QVERIFY(Icon.Clone()->Transparent());
        QVERIFY(TIcon().Transparent());
        // Pattern yields RGB32 here, which has no alpha channel, so the icon itself must have
        // added one.
        QVERIFY(TIcon(Pattern(2, 2)).Image().hasAlphaChannel());
    }

    void metafileSize_data() {
        QTest::addColumn<int>("GivenWidth");
        QTest::addColumn<int>("GivenHeight");
        QTest::addColumn<QSize>("Size");
        // With -1 for both sizes, the extent of the recorded drawing decides.
        QTest::newRow("from what was drawn") << -1 << -1 << QSize(20, 10);
        QTest::newRow("as given") << 30 << 15 << QSize(30, 15);
    }
    void metafileSize() {
        QFETCH(int, GivenWidth);
        QFETCH(int, GivenHeight);
        QFETCH(QSize, Size);
        const TMetafile Metafile(HalvesPicture(), GivenWidth, GivenHeight);
        QCOMPARE(QSize(Metafile.Width(), Metafile.Height()), Size);
        QVERIFY(Metafile.Transparent());
        QVERIFY(!Metafile.Empty());
        QVERIFY(TMetafile().Empty());
    }

    void metafileReplaysScaledIntoTheRect() {
        const TMetafile Metafile(HalvesPicture());
        QImage Out = Canvas(50, 30);
        QPainter Painter(&Out);
        Metafile.Draw(Painter, QRect(5, 5, 40, 20));
        Painter.end();
        const QString Wrong = Mismatches(Out, [](int X, int Y) {
            if (X < 5 || X >= 45 || Y < 5 || Y >= 25)
                return Table;
            // The 20x10 recording doubles to 40x20, so its colour edge at 10 lands at 5 + 10 * 2 =
            // 25.
            return X < 25 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
    }

    void jpegIsOpaque() {
        // Even a raster with alpha shows opaque as a JPEG picture.
        QImage Red(16, 16, QImage::Format_ARGB32);
        Red.fill(qRgba(255, 0, 0, 0x40));
        const TJPEGImage Jpeg(Red);
        QVERIFY(!Jpeg.Transparent());
        QVERIFY(!Jpeg.Image().hasAlphaChannel());
        QCOMPARE(QSize(Jpeg.Width(), Jpeg.Height()), QSize(16, 16));
        QImage Out = Canvas(16, 16);
        QPainter Painter(&Out);
        Jpeg.Draw(Painter, Out.rect());
        Painter.end();
        // Full red proves that nothing was blended: at alpha 0x40, about three quarters of the
        // background would show through.
        QCOMPARE(Out.pixel(8, 8), qRgb(255, 0, 0));
        QVERIFY(!Jpeg.Clone()->Transparent());
    }

    void pictureRaisesOnChangeOnce_data() {
        QTest::addColumn<TPictureAction>("Action");
        QTest::addColumn<int>("Changes");
        // The sources in these rows are locals that are gone when the action returns, so the later
        // check on the picture's graphic also shows that it does not depend on them.
        QTest::newRow("assign a bitmap") << TPictureAction([](TPicture& P) {
            TBitmap Other;
            Other.SetSize(2, 2);
            P.SetGraphic(&Other);
        }) << 1;
        QTest::newRow("assign a metafile") << TPictureAction([](TPicture& P) {
            const TMetafile Other(HalvesPicture());
            P.Assign(&Other);
        }) << 1;
        // Clearing counts as a change too. It leaves no graphic, so the follow-up check in the
        // test is skipped.
        QTest::newRow("assign nothing")
            << TPictureAction([](TPicture& P) { P.SetGraphic(nullptr); }) << 1;
        QTest::newRow("assign another picture") << TPictureAction([](TPicture& P) {
            TPicture Other;
            TBitmap Bitmap;
            Other.SetGraphic(&Bitmap);
            P.Assign(&Other);
        }) << 1;
        QTest::newRow("assign an empty picture") << TPictureAction([](TPicture& P) {
            TPicture Other;
            P.Assign(&Other);
        }) << 1;
        QTest::newRow("assign itself") << TPictureAction([](TPicture& P) { P.Assign(&P); }) << 1;
        QTest::newRow("draw into the graphic") << TPictureAction([](TPicture& P) {
            BitmapOf(P)->Canvas().FillRect({0, 0, 2, 2});
        }) << 1;
        QTest::newRow("assign into the graphic") << TPictureAction([](TPicture& P) {
            TBitmap Other;
            Other.SetSize(3, 3);
            BitmapOf(P)->Assign(Other);
        }) << 1;
        QTest::newRow("switch its transparency")
            << TPictureAction([](TPicture& P) { P.Graphic()->SetTransparent(true); }) << 1;
        // The starting bitmap is not transparent, so this sets the value it already has and must
        // stay silent.
        QTest::newRow("keep its transparency")
            << TPictureAction([](TPicture& P) { P.Graphic()->SetTransparent(false); }) << 0;
        QTest::newRow("give the graphic a raster")
            << TPictureAction([](TPicture& P) { BitmapOf(P)->SetHandle(Pattern(3, 3)); }) << 1;
        QTest::newRow("resize the graphic")
            << TPictureAction([](TPicture& P) { BitmapOf(P)->SetSize(9, 9); }) << 1;
        // Writing to the pixel memory directly raises no event, unlike drawing through the canvas.
        QTest::newRow("write through a scan line")
            << TPictureAction([](TPicture& P) { BitmapOf(P)->ScanLine(0)[0] = 1; }) << 0;
    }
    void pictureRaisesOnChangeOnce() {
        QFETCH(TPictureAction, Action);
        QFETCH(int, Changes);
        TPicture Picture;
        TBitmap Start;
        Start.SetHandle(Pattern(4, 3));
        Picture.SetGraphic(&Start);
        int Raised = 0;
        TObject* Sender = nullptr;
        // Attached only after the starting bitmap is set, so that the set-up is not counted.
        Picture.OnChange = [&](TObject* From) {
            ++Raised;
            Sender = From;
        };
        Action(Picture);
        QCOMPARE(Raised, Changes);
        // Handlers must see the picture as the sender, even when the change began in its graphic.
        // Without an event Sender stays null, so there is nothing to compare.
        if (Changes > 0)
            QCOMPARE(Sender, static_cast<TObject*>(&Picture));
        // The graphic the picture holds now still reports to it.
        if (TGraphic* Graphic = Picture.Graphic()) {
            // Flipping the value makes this a real change whichever graphic is held; setting the
            // same value again would raise nothing.
            Graphic->SetTransparent(!Graphic->Transparent());
            QCOMPARE(Raised, Changes + 1);
        }
    }

    void setGraphicTakesACopy() {
        TBitmap Bitmap;
        Bitmap.SetHandle(Pattern(4, 3));
        int BitmapChanges = 0;
        Bitmap.OnChange = [&](TObject*) { ++BitmapChanges; };
        TPicture Picture;
        Picture.SetGraphic(&Bitmap);
        int PictureChanges = 0;
        Picture.OnChange = [&](TObject*) { ++PictureChanges; };
        QVERIFY(Picture.Graphic() != &Bitmap);
        QCOMPARE(QSize(Picture.Width(), Picture.Height()), QSize(4, 3));
        // Compares the pixels of the two rasters, before the source is drawn on.
        QCOMPARE(BitmapOf(Picture)->Handle(), Bitmap.Handle());
        Bitmap.Canvas().FillRect({0, 0, 4, 3});
        // One event, from the fill alone: SetGraphic neither raised the source's event nor
        // replaced its handler.
        QCOMPARE(BitmapChanges, 1);
        QCOMPARE(PictureChanges, 0);
        // The fill covered the whole source bitmap, yet the picture's copy keeps the original
        // pattern.
        QCOMPARE(BitmapOf(Picture)->Handle(), Pattern(4, 3));
        Picture.SetGraphic(nullptr);
        QVERIFY(!Picture.Graphic());
        QCOMPARE(Picture.Width(), 0);
    }
};

} // namespace

namespace VclTest {

// Returns the number of failed tests, which main adds to its total; any failure makes the program
// exit with 1.
int RunPictureTests(int argc, char** argv) {
    PictureTest Test;
    return QTest::qExec(&Test, argc, argv);
}

} // namespace VclTest

#include "PictureTest.moc"
