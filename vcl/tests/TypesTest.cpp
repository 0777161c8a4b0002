// SPDX-License-Identifier: MIT
#include <QGuiApplication>
#include <QPalette>
#include <QRect>
#include <QTest>

#include <climits>

#include "TestSupport.h"
#include "vcl/Types.h"

using namespace Vcl;

namespace {

// Expects different answers for the same system colours than TypesTest: clBtnFace is RGB(240, 240,
// 240) here but RGB(7, 8, 9) there. The presence of an application decides between them, so the
// two classes cannot share one run.
class ClassicColourTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row. Column names and types must match its QFETCH calls.
    void systemColoursWithoutApplication_data() {
        QTest::addColumn<TColor>("Color");
        QTest::addColumn<TColor>("Expected");
        QTest::newRow("window is white") << clWindow << clWhite;
        QTest::newRow("window text is black") << clWindowText << clBlack;
        QTest::newRow("button face is light grey") << clBtnFace << RGB(240, 240, 240);
        QTest::newRow("button text is black") << clBtnText << clBlack;
        QTest::newRow("tooltip text is black") << clInfoText << clBlack;
        QTest::newRow("a plain colour stays") << clTeal << clTeal;
    }
    void systemColoursWithoutApplication() {
        QFETCH(TColor, Color);
        QFETCH(TColor, Expected);
        // Checks the precondition for every row. QVERIFY leaves the slot on failure, so a wrong
        // run order is reported as such and not as a colour mismatch.
        QVERIFY(!QCoreApplication::instance());
        QCOMPARE(ColorToRGB(Color), Expected);
    }
};

class TypesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. Each role gets its own colour, so a system colour read
    // from the wrong role fails its row.
    void initTestCase() {
        FSaved = QGuiApplication::palette();
        QPalette Palette;
        Palette.setColor(QPalette::Base, QColor(1, 2, 3));
        Palette.setColor(QPalette::Text, QColor(4, 5, 6));
        Palette.setColor(QPalette::Button, QColor(7, 8, 9));
        Palette.setColor(QPalette::ButtonText, QColor(10, 11, 12));
        Palette.setColor(QPalette::Highlight, QColor(13, 14, 15));
        Palette.setColor(QPalette::HighlightedText, QColor(16, 17, 18));
        Palette.setColor(QPalette::ToolTipBase, QColor(19, 20, 21));
        Palette.setColor(QPalette::ToolTipText, QColor(22, 23, 24));
        // Must follow the plain Text call above, which sets all colour groups and would overwrite
        // this disabled entry.
        Palette.setColor(QPalette::Disabled, QPalette::Text, QColor(25, 26, 27));
        QGuiApplication::setPalette(Palette);
    }
    // The palette belongs to the whole application, and main runs further suites in the same
    // process.
    void cleanupTestCase() { QGuiApplication::setPalette(FSaved); }

    void colorToRGB_data() {
        QTest::addColumn<TColor>("Color");
        QTest::addColumn<TColor>("Expected");
        QTest::newRow("window from base") << clWindow << RGB(1, 2, 3);
        QTest::newRow("window text from text") << clWindowText << RGB(4, 5, 6);
        QTest::newRow("button face from button") << clBtnFace << RGB(7, 8, 9);
        QTest::newRow("button text") << clBtnText << RGB(10, 11, 12);
        QTest::newRow("highlight") << clHighlight << RGB(13, 14, 15);
        QTest::newRow("highlight text") << clHighlightText << RGB(16, 17, 18);
        QTest::newRow("tooltip background") << clInfoBk << RGB(19, 20, 21);
        QTest::newRow("tooltip text") << clInfoText << RGB(22, 23, 24);
        QTest::newRow("grey text from disabled text") << clGrayText << RGB(25, 26, 27);
        QTest::newRow("plain colour unchanged") << RGB(200, 100, 50) << RGB(200, 100, 50);
        // The top byte 0x02 must survive, so masking the value to 24 bits would fail here.
        QTest::newRow("top byte kept") << TColor(0x02123456) << TColor(0x02123456);
        QTest::newRow("no colour unchanged") << clNone << clNone;
    }
    void colorToRGB() {
        QFETCH(TColor, Color);
        QFETCH(TColor, Expected);
        QCOMPARE(ColorToRGB(Color), Expected);
    }

    void qtColoursPutRedInTheLowByte() {
        QCOMPARE(ToQColor(RGB(200, 100, 50)), QColor(200, 100, 50));
        // A system colour is resolved through the palette from initTestCase before conversion.
        QCOMPARE(ToQColor(clBtnFace), QColor(7, 8, 9));
        QCOMPARE(ToQColor(clBlue).alpha(), 255);
        // The alpha of 10 is dropped.
        QCOMPARE(FromQColor(QColor(200, 100, 50, 10)), RGB(200, 100, 50));
        QCOMPARE(FromQColor(ToQColor(clTeal)), clTeal);
    }

    void rectanglesExcludeRightAndBottom() {
        const TRect Rect{1, 2, 5, 9};
        // Width is 5 - 1 = 4 and height 9 - 2 = 7. QRect::right() would give 4, not 5, because Qt
        // counts the last column as inside.
        QCOMPARE(ToQRect(Rect), QRect(1, 2, 4, 7));
        QVERIFY(FromQRect(QRect(1, 2, 4, 7)) == Rect);
        // A default QRect has right and bottom at -1, yet must become all zeros. The extra
        // parentheses keep the macro from splitting at the commas.
        QVERIFY(FromQRect(QRect()) == (TRect{0, 0, 0, 0}));
        TRect Moved = Rect;
        OffsetRect(Moved, -3, 4);
        QVERIFY(Moved == (TRect{-2, 6, 2, 13}));
    }

    void mulDiv_data() {
        QTest::addColumn<int>("A");
        QTest::addColumn<int>("B");
        QTest::addColumn<int>("C");
        QTest::addColumn<int>("Expected");
        QTest::newRow("exact") << 10 << 20 << 5 << 40;
        QTest::newRow("half rounds up") << 3 << 1 << 2 << 2;
        QTest::newRow("below half rounds down") << 5 << 1 << 4 << 1;
        // -0.5 becomes -1, which equals the error result, so callers cannot tell the two apart by
        // value.
        QTest::newRow("negative half away from zero") << -1 << 1 << 2 << -1;
        QTest::newRow("negative one and a half") << -3 << 1 << 2 << -2;
        QTest::newRow("negative divisor") << 7 << 1 << -2 << -4;
        QTest::newRow("both negative") << -3 << 1 << -2 << 2;
        // The product is 10,000,000,000, so it needs a wider intermediate than int.
        QTest::newRow("product beyond 32 bits") << 100000 << 100000 << 1000 << 10000000;
        QTest::newRow("zero divisor") << 5 << 5 << 0 << -1;
        QTest::newRow("result too large") << INT_MAX << 2 << 1 << -1;
        QTest::newRow("most negative kept") << INT_MIN << 1 << 1 << INT_MIN;
        // The result would be 2147483648, one above INT_MAX.
        QTest::newRow("most negative negated overflows") << INT_MIN << -1 << 1 << -1;
        QTest::newRow("most negative by most negative") << INT_MIN << INT_MIN << INT_MIN << INT_MIN;
        // The divisor's magnitude does not fit in an int, so negating it as one would overflow.
        QTest::newRow("most negative divisor") << INT_MIN << 1 << INT_MIN << 1;
        QTest::newRow("largest squared back") << INT_MAX << INT_MAX << INT_MAX << INT_MAX;
    }
    void mulDiv() {
        QFETCH(int, A);
        QFETCH(int, B);
        QFETCH(int, C);
        QFETCH(int, Expected);
        QCOMPARE(MulDiv(A, B, C), Expected);
    }

private:
    QPalette FSaved;
};

} // namespace

namespace VclTest {

int RunClassicColourTests(int argc, char** argv) {
    ClassicColourTest Test;
    // qExec returns the number of failed tests, which main adds up for its exit code.
    return QTest::qExec(&Test, argc, argv);
}

// Needs a live application, since the expected colours come from its palette.
int RunTypesTests(int argc, char** argv) {
    TypesTest Test;
    return QTest::qExec(&Test, argc, argv);
}

} // namespace VclTest

#include "TypesTest.moc"
