// SPDX-License-Identifier: MIT
// The turned bitmap's memory refused for real: the test lowers the process's own limit on its
// address space until a new turned bitmap of a large card cannot be had. (Under the address
// sanitizer it runs with allocator_may_return_null, so that a refused allocation answers null
// there as it does without it; any write out of bounds would still be reported.)
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "rotimg/RotImg.h"
#include "rastercore/RotatePixels.h"

using namespace RotImg;

namespace {

constexpr QRgb TealRgb = 0xFF008080;
constexpr Vcl::TColor TransparentColorFlag = 0x02000000;

// A large card: 4000 x 1000 is 16 MB upright and 50 MB turned by 45 degrees.
constexpr int LargeWidth = 4000;
constexpr int LargeHeight = 1000;
// Room for what painting and small cards need, not for a large turned bitmap.
constexpr std::uint64_t Headroom = std::uint64_t{24} << 20;

// Every pixel its own opaque colour, never teal, so that a misplaced or missing pixel shows.
Vcl::TBitmap PatternBitmap(int W, int H, std::uint32_t Seed) {
    QImage Image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const std::uint32_t Mixed = (static_cast<std::uint32_t>(x) * 2654435761u) ^
                                        (static_cast<std::uint32_t>(y) * 40503u) ^ Seed;
            const QRgb Pixel = 0xFF000000u | (Mixed & 0xFFFFFFu);
            Line[x] = Pixel == TealRgb ? Pixel ^ 1 : Pixel;
        }
    }
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Image);
    return Bitmap;
}

class TealTable : public QWidget {
public:
    TealTable() {
        resize(700, 500);
        setAutoFillBackground(true);
        QPalette Colours = palette();
        Colours.setColor(QPalette::Window, QColor(TealRgb));
        setPalette(Colours);
    }
};

// A card as the card table makes it, its centre at the table's centre.
std::unique_ptr<TRotateImage> CardControl(QWidget& Table, const Vcl::TBitmap& Picture) {
    auto Card = std::make_unique<TRotateImage>(&Table);
    Card->SetCenter(true);
    Card->SetUniqueSize(true);
    Card->SetAutoSize(true);
    Card->Picture()->SetGraphic(&Picture);
    Card->SetBounds(Table.width() / 2 - Card->Width() / 2, Table.height() / 2 - Card->Height() / 2,
                    Card->Width(), Card->Height());
    return Card;
}

QImage Shown(QWidget& Table) {
    return Table.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Inside each card's outline the table shows that card's turned bitmap, the upper card's where
// they overlap, and teal elsewhere.
bool ShowsTheCards(const QImage& Table, std::initializer_list<TRotateImage*> BottomToTop) {
    for (int y = 0; y < Table.height(); ++y) {
        for (int x = 0; x < Table.width(); ++x) {
            QRgb Want = TealRgb;
            for (TRotateImage* Card : BottomToTop) {
                const QImage& Turned = Card->RotatedBitmap().Handle();
                const Vcl::TRegion* Outline = Card->GetClipRegion();
                const Vcl::TRect Drawn = Card->GetDrawRect();
                const QPoint At(x - Card->Left() - Drawn.Left, y - Card->Top() - Drawn.Top);
                if (Outline != nullptr && Outline->Contains(x, y) && Turned.rect().contains(At))
                    Want = Turned.pixel(At) | 0xFF000000u;
            }
            if (Table.pixel(x, y) != Want) {
                qWarning("(%d, %d) shows %08x instead of %08x", x, y, Table.pixel(x, y), Want);
                return false;
            }
        }
    }
    return true;
}

std::uint64_t AddressSpaceBytes() {
    std::ifstream Statm("/proc/self/statm");
    std::uint64_t Pages = 0;
    Statm >> Pages;
    return Pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Lowers the limit on the address space to what is mapped now and Headroom more, for as long
// as it lives.
class TAddressSpaceLimit {
public:
    TAddressSpaceLimit() {
        FApplied = getrlimit(RLIMIT_AS, &FSaved) == 0;
        rlimit Lowered = FSaved;
        Lowered.rlim_cur = AddressSpaceBytes() + Headroom;
        FApplied =
            FApplied && (FSaved.rlim_max == RLIM_INFINITY || Lowered.rlim_cur <= FSaved.rlim_max);
        FApplied = FApplied && setrlimit(RLIMIT_AS, &Lowered) == 0;
    }
    ~TAddressSpaceLimit() {
        if (FApplied)
            setrlimit(RLIMIT_AS, &FSaved);
    }
    TAddressSpaceLimit(const TAddressSpaceLimit&) = delete;
    TAddressSpaceLimit& operator=(const TAddressSpaceLimit&) = delete;

    // The limit holds and really refuses a raster of Size.
    bool Refuses(TRasterSize Size) const {
        return FApplied && QImage(Size.Width, Size.Height, QImage::Format_RGB32).isNull();
    }

private:
    rlimit FSaved{};
    bool FApplied = false;
};

} // namespace

class TestTurnWithoutMemory : public QObject {
    Q_OBJECT

private slots:
    void aTurnWithoutMemoryKeepsTheCardAsItIs();
    void aNewPictureWithoutMemoryShowsNone();
    void aCardIsPaintedWithoutMemoryForItsOutlinedBitmap();
};

// The card stays where the user sees it, at the angle it shows, found by its colours; the other
// cards and the table go on; the next turn, with memory again, renders.
void TestTurnWithoutMemory::aTurnWithoutMemoryKeepsTheCardAsItIs() {
    TealTable Table;
    const Vcl::TBitmap Large = PatternBitmap(LargeWidth, LargeHeight, 1);
    const Vcl::TBitmap Small = PatternBitmap(139, 213, 2);
    auto Card = CardControl(Table, Large);
    auto Other = CardControl(Table, Small);
    Other->SetAngle(30);
    Table.show();
    const QImage Before = Shown(Table);
    QVERIFY(ShowsTheCards(Before, {Card.get(), Other.get()}));
    const qint64 CardRaster = Card->RotatedBitmap().Handle().cacheKey();
    const QImage OtherRaster = Other->RotatedBitmap().Handle();
    {
        TAddressSpaceLimit Limit;
        QVERIFY2(Limit.Refuses(RotatedSize(LargeWidth, LargeHeight, 45)),
                 "the address-space limit leaves room for the large turned bitmap");
        Card->SetAngle(45);
        QCOMPARE(static_cast<double>(Card->Angle()), 0.0);
        QCOMPARE(Card->RotatedBitmap().Handle().cacheKey(), CardRaster);
        QCOMPARE(Shown(Table), Before);
        QCOMPARE(Other->RotatedBitmap().Handle(), OtherRaster);
        // Small turns still have their memory.
        Other->SetAngle(60);
        QCOMPARE(Other->RotatedBitmap().Width(), RotatedSize(139, 213, 60).Width);
        QVERIFY(ShowsTheCards(Shown(Table), {Card.get(), Other.get()}));
    }
    Card->SetAngle(45);
    QCOMPARE(static_cast<double>(Card->Angle()), 45.0);
    const Vcl::TColor Background = Large.TransparentColor() & ~TransparentColorFlag;
    const std::unique_ptr<Vcl::TBitmap> Want = RotateBitmap(Large, Background, 45);
    QVERIFY(Want != nullptr);
    QCOMPARE(Card->RotatedBitmap().Handle(), Want->Handle());
    QVERIFY(ShowsTheCards(Shown(Table), {Card.get(), Other.get()}));
}

// The turned bitmap it had belongs to the old picture: the card shows none rather than a
// card it no longer is, and shows the new picture at its next turn.
void TestTurnWithoutMemory::aNewPictureWithoutMemoryShowsNone() {
    TealTable Table;
    const Vcl::TBitmap Small = PatternBitmap(139, 213, 3);
    const Vcl::TBitmap Large = PatternBitmap(LargeWidth, LargeHeight, 4);
    auto Card = CardControl(Table, Small);
    Card->SetAngle(45);
    Table.show();
    QVERIFY(ShowsTheCards(Shown(Table), {Card.get()}));
    {
        TAddressSpaceLimit Limit;
        QVERIFY2(Limit.Refuses(RotatedSize(LargeWidth, LargeHeight, 45)),
                 "the address-space limit leaves room for the large turned bitmap");
        Card->Picture()->SetGraphic(&Large);
        QVERIFY(Card->RotatedBitmap().Empty());
        QVERIFY(Card->GetClipRegion() == nullptr);
        QCOMPARE(Card->Diagonal(), DiagonalSize(LargeWidth, LargeHeight));
        const QImage Now = Shown(Table);
        QCOMPARE(Now.pixel(Table.width() / 2, Table.height() / 2), TealRgb);
        QVERIFY(ShowsTheCards(Now, {Card.get()}));
    }
    Card->SetAngle(46);
    QCOMPARE(Card->RotatedBitmap().Width(), RotatedSize(LargeWidth, LargeHeight, 46).Width);
    QVERIFY(ShowsTheCards(Shown(Table), {Card.get()}));
}

// A turned bitmap that was had, painted when its outlined copy cannot be: the card is drawn
// through its outline instead, pixel for pixel the same.
void TestTurnWithoutMemory::aCardIsPaintedWithoutMemoryForItsOutlinedBitmap() {
    TealTable Table;
    const Vcl::TBitmap Large = PatternBitmap(LargeWidth, LargeHeight, 5);
    auto Card = CardControl(Table, Large);
    Card->SetAngle(45);
    Table.show();
    TAddressSpaceLimit Limit;
    const QImage& Turned = Card->RotatedBitmap().Handle();
    QVERIFY2(Limit.Refuses({Turned.width(), Turned.height()}),
             "the address-space limit leaves room for the outlined bitmap");
    QVERIFY(ShowsTheCards(Shown(Table), {Card.get()}));
}

// Before any thread starts: rasters of a megabyte and more get address space of their own and
// give it back when freed, and every thread shares the one heap, so that a large allocation
// under the limit needs new address space and is refused, rather than taking space the
// allocator kept from an earlier one or reserved for a thread's heap of its own.
int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_ARENA_MAX, 1);
    QApplication Application(argc, argv);
    TestTurnWithoutMemory Tests;
    return QTest::qExec(&Tests, argc, argv);
}
#include "TurnWithoutMemoryTest.moc"
