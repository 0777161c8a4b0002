// SPDX-License-Identifier: MIT
#include "vcl/Graphics.h"

#include <QFileInfo>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Vcl {

namespace {

// Dithering would invent colours; palettes are built exactly whenever the colours fit.
constexpr Qt::ImageConversionFlags ExactConversion = Qt::ThresholdDither | Qt::AvoidDither;

// Both hints go off so that edges and scaled pixels keep the exact colours asked for; blended
// in-between colours would also add entries to a palette rebuilt afterwards.
void PrepareCrisp(QPainter& Painter) {
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// The raster engine cannot paint on 8-bit indexed images: those are painted through a 32-bit
// copy, and the palette is rebuilt exactly afterwards.
template <typename Operation> void PaintOnImage(QImage& Image, Operation&& Do) {
    // Operation runs once in either branch, on a painter that PrepareCrisp has already set up.
    // Callers see the same Image object afterwards, though its raster may have been replaced.
    if (Image.format() == QImage::Format_Indexed8) {
        QImage Work = Image.convertToFormat(QImage::Format_RGB32);
        {
            QPainter Painter(&Work);
            PrepareCrisp(Painter);
            Do(Painter);
        }
        // The inner block has ended the painter by now, so Work holds the finished drawing when it
        // is converted back.
        Image = Work.convertToFormat(QImage::Format_Indexed8, ExactConversion);
        return;
    }
    QPainter Painter(&Image);
    PrepareCrisp(Painter);
    Do(Painter);
}

// The hint is put back afterwards because the painter may belong to a caller that goes on using
// it. Nearest-pixel scaling also keeps the border between masked and kept pixels hard.
void DrawImageCrisp(QPainter& Painter, const QRect& Rect, const QImage& Image) {
    const bool Smooth = Painter.testRenderHint(QPainter::SmoothPixmapTransform);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Painter.drawImage(Rect, Image);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
}

QPen MakePen(const TPen& Pen) {
    QPen Result(ToQColor(Pen.Color));
    // A width of 0 or less is raised to 1, since a Qt pen of width 0 is cosmetic and would ignore
    // the painter's scale.
    Result.setWidth(std::max(Pen.Width, 1));
    switch (Pen.Style) {
    case psSolid:
        Result.setStyle(Qt::SolidLine);
        break;
    case psDash:
        Result.setStyle(Qt::DashLine);
        break;
    case psDot:
        Result.setStyle(Qt::DotLine);
        break;
    case psClear:
        Result.setStyle(Qt::NoPen);
        break;
    }
    return Result;
}

// Both pfDevice and pf32bit become RGB32. PixelFormatOf goes the other way by depth alone, so a
// raster made for pfDevice reads back as pf32bit.
QImage::Format ImageFormat(TPixelFormat Format) {
    switch (Format) {
    case pf1bit:
        return QImage::Format_Mono;
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf24bit:
        return QImage::Format_BGR888;
    case pfDevice:
    case pf32bit:
        break;
    }
    return QImage::Format_RGB32;
}

TPixelFormat PixelFormatOf(const QImage& Image) {
    switch (Image.depth()) {
    case 1:
        return pf1bit;
    case 8:
        return pf8bit;
    case 24:
        return pf24bit;
    default:
        return pf32bit;
    }
}

// Rasters whose memory layout is what ScanLine promises are kept as they are; the others are
// converted to the nearest layout that is.
QImage WithKnownLayout(QImage Raster) {
    switch (Raster.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return Raster;
    default:
        break;
    }
    // Reached by layouts such as MonoLSB, whose bit order differs from Mono, or RGB888, whose red
    // and blue bytes are swapped against BGR888. Anything of another depth, Grayscale8 for
    // example, ends up with 32 bits.
    if (Raster.depth() == 1)
        return Raster.convertToFormat(QImage::Format_Mono, ExactConversion);
    if (Raster.depth() == 24)
        return Raster.convertToFormat(QImage::Format_BGR888);
    return Raster.convertToFormat(Raster.hasAlphaChannel() ? QImage::Format_ARGB32
                                                           : QImage::Format_RGB32);
}

// The fill is done in RGB32 and converted afterwards, so that for 8-bit images the conversion
// builds the colour table from the one colour present.
QImage FilledImage(int Width, int Height, TPixelFormat Format, const QColor& Color) {
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Color);
    return Image.convertToFormat(ImageFormat(Format), ExactConversion);
}

// The alternate-fill polygon region sampled at whole points, row by row: on row y an edge
// from (x0, y0) to (x1, y1) with y0 < y1 is crossed when y0 <= y < y1, at
// x0 + (x1 - x0)(y - y0) / (y1 - y0); the pixels from the ceiling of one crossing up to the
// ceiling of the next lie inside, every second gap. That is the toolkit's own rule for
// polygon regions; building the bands directly spares its general scan conversion, which
// costs several times more and runs on every turn of a card. Answers false, leaving the work
// to the toolkit, for coordinates so large that the products could overflow.
bool AlternatePolygonRegion(const QPolygon& Polygon, QRegion& Region) {
    // With coordinates up to 2^24, differences stay within 2^25, so X0 * DY + DX * Row stays below
    // 2^51 and fits a 64-bit integer. The differences themselves are taken in int, which they fit
    // as well.
    constexpr int Reach = 1 << 24;
    struct TEdge {
        std::int64_t X0, Y0, DX, DY;
    };
    std::vector<TEdge> Edges;
    Edges.reserve(static_cast<std::size_t>(Polygon.size()));
    int Top = std::numeric_limits<int>::max();
    int Bottom = std::numeric_limits<int>::min();
    for (qsizetype I = 0; I < Polygon.size(); ++I) {
        QPoint A = Polygon[I];
        QPoint B = Polygon[(I + 1) % Polygon.size()];
        // Testing A alone is enough: each vertex takes its turn as A, and the products are not
        // computed until this loop has finished.
        if (std::abs(A.x()) > Reach || std::abs(A.y()) > Reach)
            return false;
        // A horizontal edge crosses no row under the half-open rule. If all edges are horizontal,
        // Top stays above Bottom, the row loop never runs and the region is empty.
        if (A.y() == B.y())
            continue;
        // Edges are stored top to bottom, which keeps DY positive for the divisions below.
        if (A.y() > B.y())
            std::swap(A, B);
        Edges.push_back({A.x(), A.y(), B.x() - A.x(), B.y() - A.y()});
        Top = std::min(Top, A.y());
        Bottom = std::max(Bottom, B.y());
    }
    std::vector<QRect> Rects;
    std::vector<int> Crossings;
    std::vector<int> Spans; // this row's [from, to) pairs
    // Index in Rects of the first rectangle of the latest band; the band runs from there to the
    // end of Rects.
    std::size_t BandStart = 0;
    for (int Y = Top; Y < Bottom; ++Y) {
        Crossings.clear();
        for (const TEdge& Edge : Edges) {
            const std::int64_t Row = Y - Edge.Y0;
            // The bottom end is left out, so a vertex where one edge ends and the next begins is
            // counted once, and a closed outline gives an even number of crossings on a row. For
            // the triangle (0,0), (4,0), (0,4), row 1 crosses at 0 and 3, giving the three pixels
            // 0 to 2.
            if (Row < 0 || Row >= Edge.DY)
                continue;
            // The ceiling of the crossing, exactly, in integers.
            const std::int64_t Numerator = Edge.X0 * Edge.DY + Edge.DX * Row;
            // Integer division truncates toward zero, so a negative remainder needs one more step
            // down. For -3 / 2 the quotient is -1 and the remainder -1, so Floor is -2; as -2 * 2
            // is not -3, the ceiling pushed is -1.
            const std::int64_t Floor = Numerator / Edge.DY - (Numerator % Edge.DY < 0 ? 1 : 0);
            Crossings.push_back(static_cast<int>(Floor + (Floor * Edge.DY != Numerator ? 1 : 0)));
        }
        std::sort(Crossings.begin(), Crossings.end());
        Spans.clear();
        for (std::size_t K = 0; K + 1 < Crossings.size(); K += 2) {
            // Two crossings that round up to the same column hold no whole point between them, so
            // the pair adds nothing.
            if (Crossings[K] == Crossings[K + 1])
                continue;
            // Crossings 0, 3, 3, 5 give the single span [0, 5). Touching rectangles within a band
            // would break the form that setRects expects.
            if (!Spans.empty() && Spans.back() == Crossings[K])
                Spans.back() = Crossings[K + 1]; // abutting spans are one rectangle
            else
                Spans.insert(Spans.end(), {Crossings[K], Crossings[K + 1]});
        }
        // A row like the band above it makes that band one row taller.
        const std::size_t BandSize = Rects.size() - BandStart;
        // BandSize is tested before Rects[BandStart] is read, since Rects is empty until the first
        // band exists. The bottom test stops a band from growing across a row that had no spans.
        bool SameAsBand =
            BandSize * 2 == Spans.size() && BandSize > 0 && Rects[BandStart].bottom() == Y - 1;
        for (std::size_t K = 0; SameAsBand && K < BandSize; ++K) {
            const QRect& Rect = Rects[BandStart + K];
            // QRect::right() is the last column inside, while a span ends one past it, hence the +
            // 1.
            SameAsBand = Rect.left() == Spans[2 * K] && Rect.right() + 1 == Spans[2 * K + 1];
        }
        if (SameAsBand) {
            // If rows 5 and 6 both hold the span [2, 7), the rectangle made for row 5 gets bottom
            // 6 and no new one is added.
            for (std::size_t K = BandStart; K < Rects.size(); ++K)
                Rects[K].setBottom(Y);
        } else if (!Spans.empty()) {
            BandStart = Rects.size();
            for (std::size_t K = 0; K < Spans.size(); K += 2)
                Rects.emplace_back(Spans[K], Y, Spans[K + 1] - Spans[K], 1);
        }
    }
    Region = QRegion();
    // setRects takes the list as it is and relies on its order: bands from top to bottom,
    // rectangles from left to right without overlap. The row scan and the sorted crossings produce
    // that order.
    Region.setRects(Rects.data(), static_cast<int>(Rects.size()));
    return true;
}

} // namespace

// The caller owns the result, which is never null: a null Points or fewer than three points gives
// an empty region.
std::unique_ptr<TRegion> CreatePolygonRgn(const TPoint* Points, int Count, TPolyFillMode Mode) {
    QPolygon Polygon;
    for (int I = 0; Points && I < Count; ++I)
        Polygon << QPoint(Points[I].X, Points[I].Y);
    if (Polygon.size() < 3)
        return std::make_unique<TRegion>();
    QRegion Region;
    // The direct scan knows the alternate rule alone, so winding polygons go straight to the
    // toolkit, as do alternate ones whose coordinates the scan turned down.
    if (Mode != ALTERNATE || !AlternatePolygonRegion(Polygon, Region))
        Region = QRegion(Polygon, Mode == ALTERNATE ? Qt::OddEvenFill : Qt::WindingFill);
    return std::make_unique<TRegion>(std::move(Region));
}

// Canvas over a device: WithPainter opens a painter for each drawing call and then reports through
// Changed. The device must outlive the canvas's drawing calls.
TCanvas::TCanvas(QPaintDevice* Device, std::function<void()> Changed)
    : FDevice(Device), FChanged(std::move(Changed)) {}

// Canvas over a painter that is already running. DeviceOrigin is the place of the painter's origin
// in device coordinates, which SelectClipRgn needs to shift its regions.
TCanvas::TCanvas(QPainter* Active, QPoint DeviceOrigin)
    : FActive(Active), FDeviceOrigin(DeviceOrigin) {}

// Runs Do on a crisp painter for either kind of canvas. Whatever Do sets on it, such as a pen or
// the narrowed clip of LineTo, is gone after the call, by restore or because the painter itself
// ends.
template <typename Operation> void TCanvas::WithPainter(Operation&& Do) {
    // The clip is not applied here because SelectClipRgn and IntersectClipRect have already set it
    // on the running painter.
    if (FActive) {
        FActive->save();
        PrepareCrisp(*FActive);
        Do(*FActive);
        FActive->restore();
        return;
    }
    if (!FDevice || FDevice->width() <= 0 || FDevice->height() <= 0)
        return;
    // A painter of its own for each call: the clip state lives in the canvas between calls.
    auto Clipped = [&](QPainter& Painter) {
        if (FClip.Enabled)
            Painter.setClipRegion(FClip.Region);
        Do(Painter);
    };
    // Images take the detour through PaintOnImage because they may be 8-bit, which QPainter cannot
    // paint on.
    if (FDevice->devType() == QInternal::Image) {
        PaintOnImage(*static_cast<QImage*>(FDevice), Clipped);
    } else {
        QPainter Painter(FDevice);
        PrepareCrisp(Painter);
        Clipped(Painter);
    }
    // The painter has ended by this point, so a handler may read the image or draw on it.
    if (FChanged)
        FChanged();
}

void TCanvas::FillRect(const TRect& Rect) {
    if (Brush.Style == bsClear || Rect.Width() <= 0 || Rect.Height() <= 0)
        return;
    WithPainter([&](QPainter& Painter) { Painter.fillRect(ToQRect(Rect), ToQColor(Brush.Color)); });
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    // The corners may come in any order: (10, 10, 5, 5) covers columns and rows 5 to 9, as (5, 5,
    // 10, 10) does.
    const QRect Area(QPoint(std::min(X1, X2), std::min(Y1, Y2)),
                     QSize(std::abs(X2 - X1), std::abs(Y2 - Y1)));
    if (Area.isEmpty())
        return;
    WithPainter([&](QPainter& Painter) {
        // The fill goes first so that the outline lies on top of it.
        if (Brush.Style != bsClear)
            Painter.fillRect(Area, ToQColor(Brush.Color));
        if (Pen.Style != psClear) {
            Painter.setPen(MakePen(Pen));
            Painter.setBrush(Qt::NoBrush);
            // A one-pixel outline of x..x+w covers w+1 pixels; the right and bottom edges are
            // the last pixels inside.
            Painter.drawRect(Area.adjusted(0, 0, -1, -1));
        }
    });
}

void TCanvas::MoveTo(int X, int Y) {
    FPenPosition = QPoint(X, Y);
}

void TCanvas::LineTo(int X, int Y) {
    const QPoint From = FPenPosition;
    const QPoint To(X, Y);
    // The position moves before the early return, so a line with a clear pen still sets the start
    // of the next one.
    FPenPosition = To;
    if (From == To || Pen.Style == psClear)
        return;
    WithPainter([&](QPainter& Painter) {
        // The end pixel belongs to the next line of a polyline, so it is clipped away here.
        const QRegion Allowed = Painter.hasClipping() ? Painter.clipRegion()
                                                      : QRegion(0, 0, Painter.device()->width(),
                                                                Painter.device()->height());
        // After MoveTo(0, 0), a one-pixel LineTo(5, 0) paints columns 0 to 4, and a following
        // LineTo starts at column 5. The existing clip is kept by taking the pixel out of it
        // rather than replacing it.
        Painter.setClipRegion(Allowed - QRegion(To.x(), To.y(), 1, 1));
        Painter.setPen(MakePen(Pen));
        Painter.drawLine(From, To);
    });
}

void TCanvas::Draw(int X, int Y, const TGraphic& Graphic) {
    if (Graphic.Empty())
        return;
    WithPainter([&](QPainter& Painter) {
        Graphic.Draw(Painter, QRect(X, Y, Graphic.Width(), Graphic.Height()));
    });
}

void TCanvas::StretchDraw(const TRect& Rect, const TGraphic& Graphic) {
    if (Graphic.Empty() || Rect.Width() <= 0 || Rect.Height() <= 0)
        return;
    WithPainter([&](QPainter& Painter) { Graphic.Draw(Painter, ToQRect(Rect)); });
}

// What goes on the canvas's stack is the clip; Pen, Brush and the pen position are not saved. A
// running painter is saved in step, so that both stacks keep the same depth.
void TCanvas::SaveDC() {
    FSavedClips.push_back(FClip);
    if (FActive)
        FActive->save();
}

void TCanvas::RestoreDC() {
    // A restore without a matching save does nothing, which also keeps the running painter from
    // being restored past the caller's own state.
    if (FSavedClips.empty())
        return;
    FClip = std::move(FSavedClips.back());
    FSavedClips.pop_back();
    if (FActive)
        FActive->restore();
}

void TCanvas::SelectClipRgn(const TRegion* Region) {
    // Region is in device coordinates, the painter's are relative to its origin: with the origin
    // at (100, 50), a region starting at (120, 60) is stored starting at (20, 10). A null Region
    // lifts the clip.
    if (Region)
        FClip = {true, Region->Region().translated(-FDeviceOrigin)};
    else
        FClip = {false, {}};
    if (!FActive)
        return;
    if (FClip.Enabled)
        FActive->setClipRegion(FClip.Region, Qt::ReplaceClip);
    else
        FActive->setClipping(false);
}

void TCanvas::IntersectClipRect(int X1, int Y1, int X2, int Y2) {
    // An empty or reversed rectangle gives an empty region while Enabled is set, so nothing is
    // drawn afterwards; it does not lift the clip. Unlike SelectClipRgn, the coordinates are
    // already the painter's.
    const QRegion Area = X2 > X1 && Y2 > Y1 ? QRegion(X1, Y1, X2 - X1, Y2 - Y1) : QRegion();
    FClip = {true, FClip.Enabled ? FClip.Region.intersected(Area) : Area};
    if (FActive)
        FActive->setClipRegion(Area, Qt::IntersectClip);
}

void TGraphic::SetTransparent(bool Value) {
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    Changed();
}

void TGraphic::Changed() {
    if (OnChange)
        OnChange(this);
}

// The canvas holds the address of FImage, so the methods below assign new rasters to FImage and
// the canvas goes on drawing on the current one.
TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>(&FImage, [this] { Changed(); })) {}

// The copy needs a canvas of its own, since Source's points at Source's raster and reports to
// Source. Brush and Pen are carried over, but OnChange is not.
TBitmap::TBitmap(const TBitmap& Source)
    : TGraphic(), FImage(Source.FImage), FWidth(Source.FWidth), FHeight(Source.FHeight),
      FPixelFormat(Source.FPixelFormat), FHasTransparentColor(Source.FHasTransparentColor),
      FTransparentColor(Source.FTransparentColor),
      FCanvas(std::make_unique<TCanvas>(&FImage, [this] { Changed(); })) {
    FTransparent = Source.FTransparent;
    FCanvas->Brush = Source.FCanvas->Brush;
    FCanvas->Pen = Source.FCanvas->Pen;
}

TBitmap::~TBitmap() = default;

bool TBitmap::Empty() const {
    return FImage.isNull();
}

// The size is kept apart from the raster because one side can be set before the other:
// SetWidth(40) on an empty bitmap leaves FImage null but remembers 40, and SetHeight(30) then
// creates 40 by 30 pixels.
int TBitmap::Width() const {
    return FWidth;
}

int TBitmap::Height() const {
    return FHeight;
}

void TBitmap::SetWidth(int Value) {
    SetSize(Value, FHeight);
}

void TBitmap::SetHeight(int Value) {
    SetSize(FWidth, Value);
}

void TBitmap::SetSize(int NewWidth, int NewHeight) {
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == FWidth && NewHeight == FHeight)
        return;
    FWidth = NewWidth;
    FHeight = NewHeight;
    const QColor Fill = ToQColor(FCanvas->Brush.Color);
    // A zero side drops the raster, so growing again starts from a filled image and not from the
    // old pixels.
    if (NewWidth == 0 || NewHeight == 0) {
        FImage = QImage();
    } else if (FImage.isNull()) {
        FImage = FilledImage(NewWidth, NewHeight, FPixelFormat, Fill);
    } else {
        const QRegion Kept(FImage.rect());
        QImage Resized = FImage.copy(0, 0, NewWidth, NewHeight);
        // Growing from 10x10 to 15x10 leaves columns 10 to 14 to be filled with the brush colour;
        // shrinking leaves nothing fresh and just crops.
        const QRegion Fresh = QRegion(Resized.rect()) - Kept;
        if (!Fresh.isEmpty()) {
            PaintOnImage(Resized, [&](QPainter& Painter) {
                // Source mode writes the fill colour as it is instead of blending it with what
                // copy left there.
                Painter.setCompositionMode(QPainter::CompositionMode_Source);
                for (const QRect& Part : Fresh)
                    Painter.fillRect(Part, Fill);
            });
        }
        FImage = std::move(Resized);
    }
    Changed();
}

TPixelFormat TBitmap::PixelFormat() const {
    return FPixelFormat;
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == FPixelFormat)
        return;
    // With no raster yet, the format is just remembered, and SetSize uses it when it creates one.
    FPixelFormat = Value;
    const QImage::Format Target = ImageFormat(Value);
    if (!FImage.isNull() && FImage.format() != Target)
        FImage = FImage.convertToFormat(Target, ExactConversion);
    Changed();
}

// Calling this gives the raster a new cache key, which makes Masked and Opaque rebuild their
// copies. The key changes at the call and not at the later writes, so ask for the pointer again
// after a draw or a resize. Changed is not called for those writes.
std::uint8_t* TBitmap::ScanLine(int Row) {
    if (Row < 0 || Row >= FImage.height())
        throw std::out_of_range("TBitmap::ScanLine: row outside the bitmap");
    return FImage.scanLine(Row);
}

const std::uint8_t* TBitmap::ScanLine(int Row) const {
    if (Row < 0 || Row >= FImage.height())
        throw std::out_of_range("TBitmap::ScanLine: row outside the bitmap");
    // constScanLine neither detaches the raster nor changes its cache key, so the cached copies
    // stay in use.
    return FImage.constScanLine(Row);
}

// Without a colour set explicitly, the key is the pixel in the bottom-left corner, so it follows
// the picture's content. Empty and one-bit bitmaps use white.
TColor TBitmap::TransparentColor() const {
    constexpr TColor Flag = 0x02000000;
    if (FHasTransparentColor)
        return ColorToRGB(FTransparentColor) | Flag;
    if (FImage.isNull() || FImage.depth() == 1)
        return clWhite | Flag;
    // A 32-bit pixel's colour is its three bytes as stored, whatever its fourth byte says.
    const QRgb BottomLeft =
        FImage.depth() == 32
            ? reinterpret_cast<const QRgb*>(FImage.constScanLine(FImage.height() - 1))[0]
            : FImage.pixel(0, FImage.height() - 1);
    return RGB(qRed(BottomLeft), qGreen(BottomLeft), qBlue(BottomLeft)) | Flag;
}

void TBitmap::SetTransparentColor(TColor Value) {
    // The flag is part of the test so that a first call takes effect even when Value equals the
    // colour already stored.
    if (FHasTransparentColor && FTransparentColor == Value)
        return;
    FHasTransparentColor = true;
    FTransparentColor = Value;
    Changed();
}

TCanvas& TBitmap::Canvas() {
    return *FCanvas;
}

void TBitmap::SetHandle(QImage Raster) {
    FImage = WithKnownLayout(std::move(Raster));
    FWidth = FImage.width();
    FHeight = FImage.height();
    // A null raster sets the size to zero but keeps the pixel format for the next image SetSize
    // creates.
    if (!FImage.isNull())
        FPixelFormat = PixelFormatOf(FImage);
    Changed();
}

// This bitmap keeps its own canvas, brush, pen and OnChange; the raster and the settings that
// describe it are taken over.
void TBitmap::Assign(const TBitmap& Source) {
    if (&Source == this)
        return;
    FImage = Source.FImage;
    FWidth = Source.FWidth;
    FHeight = Source.FHeight;
    FPixelFormat = Source.FPixelFormat;
    FTransparent = Source.FTransparent;
    FHasTransparentColor = Source.FHasTransparentColor;
    FTransparentColor = Source.FTransparentColor;
    Changed();
}

bool TBitmap::LoadFromFile(const QString& FileName) {
    QImage Loaded;
    // Loading goes into a local image, so a failure leaves the bitmap unchanged and sends no
    // notification.
    if (!Loaded.load(FileName))
        return false;
    SetHandle(Loaded.convertToFormat(Loaded.depth() == 24 ? QImage::Format_BGR888
                                                          : QImage::Format_RGB32));
    return true;
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
    return std::make_unique<TBitmap>(*this);
}

// Turns a stored pixel 0x00112233 into 0xFF112233. Converting an RGB32 raster to RGB32 would
// change nothing, hence the detour through a second view of the same bytes.
QImage WithFullFourthByte(const QImage& Raster) {
    const QImage::Format Format = Raster.format();
    if (Format != QImage::Format_RGB32 && Format != QImage::Format_ARGB32 &&
        Format != QImage::Format_ARGB32_Premultiplied)
        return Raster.convertToFormat(QImage::Format_RGB32);
    // Read as ARGB32 the fourth byte is alpha, and the conversion to RGB32 fills it,
    // leaving the three colour bytes as they are.
    const QImage AsStored(Raster.constBits(), Raster.width(), Raster.height(),
                          Raster.bytesPerLine(), QImage::Format_ARGB32);
    return AsStored.convertToFormat(QImage::Format_RGB32);
}

const QImage& TBitmap::Masked() const {
    const TColor Key = TransparentColor();
    // Both sides of the comparison below have the fourth byte cleared, so just the three colour
    // bytes decide a match.
    const QRgb KeyRgb = qRgb(GetRValue(Key), GetGValue(Key), GetBValue(Key)) & RGB_MASK;
    // Any write to the raster, even through ScanLine, gives it a new cache key.
    if (!FMasked.isNull() && FMaskedKey == FImage.cacheKey() && FMaskedColor == KeyRgb)
        return FMasked;
    FMasked = WithFullFourthByte(FImage);
    // The full fourth bytes now count as alpha, making each pixel opaque; those that match the key
    // are then set to 0, fully transparent.
    FMasked.reinterpretAsFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < FMasked.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(FMasked.scanLine(Y));
        for (int X = 0; X < FMasked.width(); ++X) {
            if ((Line[X] & RGB_MASK) == KeyRgb)
                Line[X] = 0;
        }
    }
    FMaskedKey = FImage.cacheKey();
    FMaskedColor = KeyRgb;
    return FMasked;
}

const QImage& TBitmap::Opaque() const {
    // The toolkit copies a 32-bit raster's fourth byte onto a surface with alpha as its
    // transparency; here it is X, so a raster whose X bytes are not all full is drawn
    // through a copy in which they are. Any write to the raster gives it a new cache key.
    if (FImage.format() != QImage::Format_RGB32)
        return FImage;
    if (FOpaqueKey != FImage.cacheKey()) {
        // The key is stored even when no copy turns out to be needed; a null FOpaque then means
        // that FImage can be drawn directly, and the scan is not repeated until the raster
        // changes.
        FOpaqueKey = FImage.cacheKey();
        FOpaque = QImage();
        // The scan stops after the first row holding a byte that is not full, since the copy made
        // there covers the whole raster.
        for (int Y = 0; Y < FImage.height() && FOpaque.isNull(); ++Y) {
            const auto* Line = reinterpret_cast<const QRgb*>(FImage.constScanLine(Y));
            if (std::any_of(Line, Line + FImage.width(),
                            [](QRgb Pixel) { return qAlpha(Pixel) != 0xFF; }))
                FOpaque = WithFullFourthByte(FImage);
        }
    }
    return FOpaque.isNull() ? FImage : FOpaque;
}

void TBitmap::Draw(QPainter& Painter, const QRect& Rect) const {
    if (Empty() || Rect.isEmpty())
        return;
    DrawImageCrisp(Painter, Rect, FTransparent ? Masked() : Opaque());
}

namespace {

QImage WithAlpha(QImage Image) {
    if (Image.isNull() || Image.format() == QImage::Format_ARGB32 ||
        Image.format() == QImage::Format_ARGB32_Premultiplied)
        return Image;
    return Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Opaque32Bit(QImage Image) {
    return Image.isNull() ? Image : Image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The raster passes through Prepare here and again in LoadFromFile, so Draw can rely on the layout
// that the derived class chose.
TRasterGraphic::TRasterGraphic(TPrepare Prepare, const char* FileFormat, QImage Raster,
                               bool Transparent)
    : FPrepare(Prepare), FFileFormat(FileFormat), FImage(Prepare(std::move(Raster))) {
    FTransparent = Transparent;
}

bool TRasterGraphic::LoadFromFile(const QString& FileName) {
    QImage Loaded;
    if (!Loaded.load(FileName, FFileFormat))
        return false;
    FImage = FPrepare(std::move(Loaded));
    Changed();
    return true;
}

void TRasterGraphic::Draw(QPainter& Painter, const QRect& Rect) const {
    if (Empty() || Rect.isEmpty())
        return;
    // Transparency comes from the raster's own alpha; FTransparent is not consulted here.
    DrawImageCrisp(Painter, Rect, FImage);
}

TIcon::TIcon() : TIcon(QImage()) {}

// WithAlpha keeps the icon's alpha for drawing, and the null format name leaves it to the toolkit
// to find the file's format.
TIcon::TIcon(QImage Image) : TRasterGraphic(WithAlpha, nullptr, std::move(Image), true) {}

TMetafile::TMetafile() {
    FTransparent = true;
}

TMetafile::TMetafile(QPicture Picture, int Width, int Height)
    : FPicture(std::move(Picture)), FWidth(Width), FHeight(Height) {
    FTransparent = true;
}

int TMetafile::Width() const {
    if (FWidth >= 0)
        return FWidth;
    const QRect Bounds = FPicture.boundingRect();
    // A negative stored width means none was given, so the extent is measured from the origin:
    // bounds covering columns 10 to 29 give 30, which keeps the empty margin on the left.
    return Bounds.isEmpty() ? 0 : Bounds.right() + 1;
}

int TMetafile::Height() const {
    if (FHeight >= 0)
        return FHeight;
    const QRect Bounds = FPicture.boundingRect();
    return Bounds.isEmpty() ? 0 : Bounds.bottom() + 1;
}

std::unique_ptr<TGraphic> TMetafile::Clone() const {
    // The stored sizes are passed on rather than the measured ones, so a size not given stays that
    // way in the copy.
    auto Copy = std::make_unique<TMetafile>(FPicture, FWidth, FHeight);
    Copy->FTransparent = FTransparent;
    return Copy;
}

void TMetafile::Draw(QPainter& Painter, const QRect& Rect) const {
    if (Empty() || Rect.isEmpty())
        return;
    Painter.save();
    PrepareCrisp(Painter);
    // Moving before scaling keeps the target's corner unscaled. A picture 50 wide drawn into a
    // rectangle 100 wide is then scaled by 2 from that corner.
    Painter.translate(Rect.topLeft());
    Painter.scale(static_cast<qreal>(Rect.width()) / Width(),
                  static_cast<qreal>(Rect.height()) / Height());
    Painter.drawPicture(0, 0, FPicture);
    Painter.restore();
}

TJPEGImage::TJPEGImage() : TJPEGImage(QImage()) {}

TJPEGImage::TJPEGImage(QImage Image)
    : TRasterGraphic(Opaque32Bit, "JPEG", std::move(Image), false) {}

TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* Value) {
    // The picture keeps a clone, and Value stays with the caller. The clone is made before Adopt
    // drops the old graphic, so passing the picture's current graphic works; null empties the
    // picture.
    Adopt(Value ? Value->Clone() : nullptr);
}

void TPicture::Assign(const TPicture* Source) {
    SetGraphic(Source ? Source->Graphic() : nullptr);
}

bool TPicture::LoadFromFile(const QString& FileName) {
    // The file's suffix chooses the class, without regard to case; an unknown or missing suffix is
    // tried as a bitmap. The current graphic is replaced only after a successful load.
    const QString Suffix = QFileInfo(FileName).suffix().toLower();
    std::unique_ptr<TGraphic> Loaded;
    if (Suffix == QLatin1String("ico")) {
        auto Icon = std::make_unique<TIcon>();
        if (!Icon->LoadFromFile(FileName))
            return false;
        Loaded = std::move(Icon);
    } else if (Suffix == QLatin1String("jpg") || Suffix == QLatin1String("jpeg")) {
        auto Jpeg = std::make_unique<TJPEGImage>();
        if (!Jpeg->LoadFromFile(FileName))
            return false;
        Loaded = std::move(Jpeg);
    } else if (Suffix == QLatin1String("pic")) {
        QPicture Recorded;
        if (!Recorded.load(FileName))
            return false;
        Loaded = std::make_unique<TMetafile>(std::move(Recorded));
    } else {
        auto Bitmap = std::make_unique<TBitmap>();
        if (!Bitmap->LoadFromFile(FileName))
            return false;
        Loaded = std::move(Bitmap);
    }
    Adopt(std::move(Loaded));
    return true;
}

void TPicture::Adopt(std::unique_ptr<TGraphic> Graphic) {
    FGraphic = std::move(Graphic);
    if (FGraphic) {
        // Set after loading, so a load gives one notification, the one below. The handler captures
        // this picture and passes it as Sender in place of the graphic.
        FGraphic->OnChange = [this](TObject*) {
            if (OnChange)
                OnChange(this);
        };
    }
    // Also reached with a null graphic, so listeners hear of a picture being emptied.
    if (OnChange)
        OnChange(this);
}

} // namespace Vcl
