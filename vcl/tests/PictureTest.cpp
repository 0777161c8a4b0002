// SPDX-License-Identifier: MIT
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "TestSupport.h"
#include "vcl/Graphics.h"

using namespace Vcl;
using VclTest::Mismatches;
using VclTest::Pattern;
using VclTest::ToRgb;

using TPictureAction = std::function<void(TPicture&)>;
// Lets the test table carry a whole action as a column. It stands at global scope, as Qt requires
// for this macro.
Q_DECLARE_METATYPE(TPictureAction)

namespace {

// The background that Canvas fills in. A pixel that still has this colour after drawing was left
// untouched or was covered by something fully transparent.
const QRgb Table = qRgb(0, 128, 128);

QImage Canvas(int Width, int Height) {
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Table);
    return Image;
}

// Records a red and a blue square side by side, 20x10 in total, so that both scaling and
// left-right placement can be checked. The painter must end before the recording is used.
QPicture HalvesPicture() {
    QPicture Picture;
    QPainter Painter(&Picture);
    Painter.fillRect(0, 0, 10, 10, QColor(255, 0, 0));
    Painter.fillRect(10, 0, 10, 10, QColor(0, 0, 255));
    Painter.end();
    return Picture;
}

// Tells the kind by the object's real type. A null pointer fails each cast and ends as "none", so
// callers need no check of their own.
QString KindOf(const TGraphic* Graphic) {
    if (dynamic_cast<const TBitmap*>(Graphic))
        return QStringLiteral("bitmap");
    if (dynamic_cast<const TIcon*>(Graphic))
        return QStringLiteral("icon");
    if (dynamic_cast<const TJPEGImage*>(Graphic))
        return QStringLiteral("jpeg");
    if (dynamic_cast<const TMetafile*>(Graphic))
        return QStringLiteral("metafile");
    return Graphic ? QStringLiteral("other") : QStringLiteral("none");
}

// Gives null when the picture holds another kind of graphic or none. Callers use the result
// directly, so they must know that a bitmap is in place.
TBitmap* BitmapOf(TPicture& Picture) {
    return dynamic_cast<TBitmap*>(Picture.Graphic());
}

// The slots share one temporary directory, which initTestCase fills with sample files. The test of
// OnChange takes its paths from there while its rows are being built, and the actions open the
// files later.
class PictureTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this before the other slots, and a failure here keeps them from running, so they
    // can count on the files being there. The good pictures are 16x16, the size loadPicksTheKind
    // expects.
    void initTestCase() {
        QVERIFY(FDirectory.isValid());
        const QImage Picture = Pattern(16, 16);
        QVERIFY(Picture.save(File("card.png")));
        QVERIFY(Picture.save(File("card.bmp")));
        QVERIFY(Picture.convertToFormat(QImage::Format_ARGB32).save(File("card.ico")));
        QVERIFY(Picture.save(File("card.jpg")));
        QVERIFY(Picture.save(File("card.JPEG"), "JPEG"));
        QPicture Recorded;
        QPainter Painter(&Recorded);
        Painter.fillRect(0, 0, 16, 16, QColor(255, 0, 0));
        Painter.end();
        QVERIFY(Recorded.save(File("card.pic")));
        // Text under picture suffixes: the name selects a loader, and the content then has to make
        // it fail.
        for (const char* Name : {"text.jpg", "text.pic", "text.bmp", "text.ico"}) {
            QFile Text(File(Name));
            QVERIFY(Text.open(QIODevice::WriteOnly));
            Text.write("not a picture\n");
        }
    }

    void iconDrawsWithItsAlpha() {
        QImage Image = Pattern(3, 2, QImage::Format_ARGB32);
        // Fully transparent, yet with red as its colour: if the alpha were ignored when drawing,
        // red would appear instead of the table.
        Image.setPixel(0, 0, qRgba(255, 0, 0, 0));
        TIcon Icon(Image);
        QVERIFY(Icon.Transparent());
        QVERIFY(!Icon.Empty());
        QImage Out = Canvas(6, 4);
        QPainter Painter(&Out);
        Icon.Draw(Painter, Out.rect());
        Painter.end();
        // The icon is 3x2 and is drawn at 6x4, so each source pixel covers a 2x2 block. The
        // transparent pixel (0,0) therefore leaves the table visible where X and Y are both below
        // 2.
        const QString Wrong = Mismatches(
            Out, [&](int X, int Y) { return X < 2 && Y < 2 ? Table : Image.pixel(X / 2, Y / 2); });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
        QVERIFY(Icon.Clone()->Transparent());
        QVERIFY(TIcon().Transparent());
        QVERIFY(TIcon(Pattern(2, 2)).Image().hasAlphaChannel());
    }

    void metafileSize_data() {
        QTest::addColumn<int>("GivenWidth");
        QTest::addColumn<int>("GivenHeight");
        QTest::addColumn<QSize>("Size");
        // A size of -1 means that none is given, and the metafile takes the 20x10 extent of the
        // recording.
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
        // The 20x10 recording is stretched by two and starts at (5,5). Red then covers columns 5
        // to 24 and blue 25 to 44, which is where the check below switches at 25.
        Metafile.Draw(Painter, QRect(5, 5, 40, 20));
        Painter.end();
        const QString Wrong = Mismatches(Out, [](int X, int Y) {
            if (X < 5 || X >= 45 || Y < 5 || Y >= 25)
                return Table;
            return X < 25 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        });
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));
    }

    void jpegIsOpaque() {
        QImage Red(16, 16, QImage::Format_RGB32);
        Red.fill(qRgb(255, 0, 0));
        const QString Name = File("red.jpg");
        QVERIFY(Red.save(Name));
        TJPEGImage Jpeg;
        int Changes = 0;
        Jpeg.OnChange = [&](TObject*) { ++Changes; };
        QVERIFY(Jpeg.LoadFromFile(Name));
        QCOMPARE(Changes, 1);
        QVERIFY(!Jpeg.Transparent());
        QCOMPARE(QSize(Jpeg.Width(), Jpeg.Height()), QSize(16, 16));
        QImage Out = Canvas(16, 16);
        QPainter Painter(&Out);
        Jpeg.Draw(Painter, Out.rect());
        Painter.end();
        const QRgb Middle = Out.pixel(8, 8);
        // JPEG is lossy, so the colour is tested against loose limits and not for equality.
        QVERIFY2(qRed(Middle) > 200 && qGreen(Middle) < 60 && qBlue(Middle) < 60,
                 qPrintable(VclTest::Hex(Middle)));
        // A failed load returns false and must not raise OnChange, so the count stays at the one
        // from the successful load.
        QVERIFY(!Jpeg.LoadFromFile(File("text.jpg")));
        QCOMPARE(Changes, 1);
    }

    void pictureRaisesOnChangeOnce_data() {
        QTest::addColumn<TPictureAction>("Action");
        QTest::addColumn<int>("Changes");
        // The actions run after this function has returned, so the lambdas below that need the
        // paths capture them by value.
        const QString Png = File("card.png");
        const QString Broken = File("text.bmp");
        // Other is gone once the action ends, while the test goes on to use the picture's graphic.
        // The picture must therefore hold a copy.
        QTest::newRow("assign a bitmap") << TPictureAction([](TPicture& P) {
            TBitmap Other;
            Other.SetSize(2, 2);
            P.SetGraphic(&Other);
        }) << 1;
        QTest::newRow("assign a metafile") << TPictureAction([](TPicture& P) {
            const TMetafile Other(HalvesPicture());
            P.Assign(&Other);
        }) << 1;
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
        // Assigning a picture to itself still counts as one change.
        QTest::newRow("assign itself") << TPictureAction([](TPicture& P) { P.Assign(&P); }) << 1;
        QTest::newRow("load a file")
            << TPictureAction([=](TPicture& P) { QVERIFY(P.LoadFromFile(Png)); }) << 1;
        QTest::newRow("failed load")
            << TPictureAction([=](TPicture& P) { QVERIFY(!P.LoadFromFile(Broken)); }) << 0;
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
        // The starting bitmap is already opaque, so setting the same value again is no change and
        // raises nothing.
        QTest::newRow("keep its transparency")
            << TPictureAction([](TPicture& P) { P.Graphic()->SetTransparent(false); }) << 0;
        QTest::newRow("give the graphic a raster")
            << TPictureAction([](TPicture& P) { BitmapOf(P)->SetHandle(Pattern(3, 3)); }) << 1;
        QTest::newRow("resize the graphic")
            << TPictureAction([](TPicture& P) { BitmapOf(P)->SetSize(9, 9); }) << 1;
        // ScanLine hands out raw memory. A write through it goes unnoticed by the bitmap, so no
        // OnChange follows.
        QTest::newRow("write through a scan line")
            << TPictureAction([](TPicture& P) { BitmapOf(P)->ScanLine(0)[0] = 1; }) << 0;
    }
    void pictureRaisesOnChangeOnce() {
        QFETCH(TPictureAction, Action);
        QFETCH(int, Changes);
        TPicture Picture;
        TBitmap Start;
        Start.SetHandle(Pattern(4, 3));
        // Assigned before OnChange is set, so that this first change is not counted.
        Picture.SetGraphic(&Start);
        int Raised = 0;
        TObject* Sender = nullptr;
        Picture.OnChange = [&](TObject* From) {
            ++Raised;
            Sender = From;
        };
        Action(Picture);
        QCOMPARE(Raised, Changes);
        if (Changes > 0)
            QCOMPARE(Sender, static_cast<TObject*>(&Picture));
        // The graphic the picture holds now still reports to it.
        if (TGraphic* Graphic = Picture.Graphic()) {
            // Flipping the flag makes a real change for whatever kind of graphic the row left
            // behind. A picture that replaced its graphic without connecting the new one would
            // miss this extra notice. Rows that leave no graphic skip the check.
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
        // The picture holds a different object with equal pixels. Drawing into the source
        // afterwards raises the source's own notice only and leaves the picture's pixels as they
        // were.
        QVERIFY(Picture.Graphic() != &Bitmap);
        QCOMPARE(QSize(Picture.Width(), Picture.Height()), QSize(4, 3));
        QCOMPARE(BitmapOf(Picture)->Handle(), Bitmap.Handle());
        Bitmap.Canvas().FillRect({0, 0, 4, 3});
        QCOMPARE(BitmapChanges, 1);
        QCOMPARE(PictureChanges, 0);
        QCOMPARE(BitmapOf(Picture)->Handle(), Pattern(4, 3));
        Picture.SetGraphic(nullptr);
        QVERIFY(!Picture.Graphic());
        QCOMPARE(Picture.Width(), 0);
    }

    void loadPicksTheKind_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Kind");
        QTest::newRow("png is a bitmap") << QStringLiteral("card.png") << QStringLiteral("bitmap");
        QTest::newRow("bmp is a bitmap") << QStringLiteral("card.bmp") << QStringLiteral("bitmap");
        QTest::newRow("ico is an icon") << QStringLiteral("card.ico") << QStringLiteral("icon");
        QTest::newRow("jpg is a jpeg image")
            << QStringLiteral("card.jpg") << QStringLiteral("jpeg");
        // The suffix is matched without regard to case.
        QTest::newRow("JPEG in capitals too")
            << QStringLiteral("card.JPEG") << QStringLiteral("jpeg");
        QTest::newRow("pic is a metafile")
            << QStringLiteral("card.pic") << QStringLiteral("metafile");
    }
    void loadPicksTheKind() {
        QFETCH(QString, Name);
        QFETCH(QString, Kind);
        TPicture Picture;
        QVERIFY(Picture.LoadFromFile(File(Name)));
        QCOMPARE(KindOf(Picture.Graphic()), Kind);
        QCOMPARE(QSize(Picture.Width(), Picture.Height()), QSize(16, 16));
        QCOMPARE(Picture.Graphic()->Transparent(),
                 Kind == QLatin1String("icon") || Kind == QLatin1String("metafile"));
    }

    void failedLoadLeavesThePicture_data() {
        QTest::addColumn<QString>("Name");
        QTest::newRow("missing file") << QStringLiteral("missing.png");
        QTest::newRow("missing icon") << QStringLiteral("missing.ico");
        QTest::newRow("text called jpg") << QStringLiteral("text.jpg");
        QTest::newRow("text called pic") << QStringLiteral("text.pic");
        QTest::newRow("text called bmp") << QStringLiteral("text.bmp");
        QTest::newRow("text called ico") << QStringLiteral("text.ico");
    }
    void failedLoadLeavesThePicture() {
        QFETCH(QString, Name);
        TPicture Picture;
        TBitmap Bitmap;
        Bitmap.SetHandle(Pattern(4, 3));
        Picture.SetGraphic(&Bitmap);
        // Kept to show that a failed load leaves the very same object in place, not merely an
        // equal one.
        const TGraphic* Before = Picture.Graphic();
        int Changes = 0;
        Picture.OnChange = [&](TObject*) { ++Changes; };
        // Qt prints this warning for a recording with a bad header. QTest also fails the test if
        // an announced message does not appear, so it is announced for the .pic row alone.
        if (Name.endsWith(QLatin1String(".pic")))
            QTest::ignoreMessage(QtWarningMsg,
                                 "QPicturePaintEngine::checkFormat: Incorrect header");
        QVERIFY(!Picture.LoadFromFile(File(Name)));
        QCOMPARE(Picture.Graphic(), Before);
        QCOMPARE(BitmapOf(Picture)->Handle(), Pattern(4, 3));
        QCOMPARE(Changes, 0);
    }

private:
    QString File(const QString& Name) const { return FDirectory.filePath(Name); }
    QString File(const char* Name) const { return File(QString::fromLatin1(Name)); }

    // Deletes the directory and the sample files when the test object is destroyed, after qExec
    // has returned.
    QTemporaryDir FDirectory;
};

} // namespace

namespace VclTest {

// Keeps Test alive for the whole run, and with it the temporary directory. The result is that of
// qExec, zero when no test failed.
int RunPictureTests(int argc, char** argv) {
    PictureTest Test;
    return QTest::qExec(&Test, argc, argv);
}

} // namespace VclTest

#include "PictureTest.moc"
