// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPicture>
#include <QPoint>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Types.h"

class QPainter;
class QPaintDevice;

namespace Vcl {

class TGraphic;

enum class TBrushStyle { bsSolid, bsClear };
enum class TPenStyle { psSolid, psDash, psDot, psClear };
using enum TBrushStyle;
using enum TPenStyle;

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
    int Width = 1;
};

// A region in device coordinates, filled from a polygon by the alternate (even-odd) rule:
// an outline parallel to the axes from (x0, y0) to (x1, y1) holds pixels x0..x1-1, y0..y1-1.
class TRegion {
public:
    explicit TRegion(QRegion Region = {}) : FRegion(std::move(Region)) {}
    const QRegion& Region() const { return FRegion; }
    bool Contains(int X, int Y) const { return FRegion.contains(QPoint(X, Y)); }

private:
    QRegion FRegion;
};

enum class TPolyFillMode { ALTERNATE, WINDING };
using enum TPolyFillMode;
std::unique_ptr<TRegion> CreatePolygonRgn(const TPoint* Points, int Count, TPolyFillMode Mode);

// Drawing on a bitmap or, during painting, on a control. Coordinates are the canvas's own;
// DeviceOrigin is where the canvas's (0, 0) lies in the device coordinates of the surface
// (for a control: its Left, Top in the parent), which is what clip regions are given in.
// Every drawing call on a bitmap's canvas raises the bitmap's change notification.
class TCanvas {
public:
    TBrush Brush;
    TPen Pen;

    // Draws on Device, a painter opened and closed for each call.
    explicit TCanvas(QPaintDevice* Device, std::function<void()> Changed = {});
    // Draws with a painter that is already active (a control's paint event).
    TCanvas(QPainter* Active, QPoint DeviceOrigin);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPoint DeviceOrigin() const { return FDeviceOrigin; }

    void FillRect(const TRect& Rect);               // with the brush, no outline
    void Rectangle(int X1, int Y1, int X2, int Y2); // pen outline, brush inside
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y); // leaves out the end point, then moves there
    void Draw(int X, int Y, const TGraphic& Graphic);
    // Copies the graphic into Rect, scaling by nearest neighbour when the sizes differ, so no
    // colour is blended. A transparent bitmap leaves out the pixels of its transparent colour.
    void StretchDraw(const TRect& Rect, const TGraphic& Graphic);

    // The device context's clip state: saved and restored as a stack.
    void SaveDC();
    void RestoreDC();
    // Replaces the clipping with Region (device coordinates); nullptr removes the clipping.
    void SelectClipRgn(const TRegion* Region);
    void IntersectClipRect(int X1, int Y1, int X2, int Y2); // canvas coordinates

private:
    template <typename Operation> void WithPainter(Operation&& Do);

    QPaintDevice* FDevice = nullptr;
    QPainter* FActive = nullptr;
    QPoint FDeviceOrigin;
    QPoint FPenPosition;
    std::function<void()> FChanged;
    struct TClipState {
        bool Enabled;
        QRegion Region;
    };
    std::vector<TClipState> FSavedClips;
    TClipState FClip{false, {}};
};

class TGraphic : public TObject {
public:
    TNotifyEvent OnChange;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value); // a change raises OnChange
    virtual std::unique_ptr<TGraphic> Clone() const = 0;
    // Draws the whole graphic scaled into Rect of a painter, nearest neighbour.
    virtual void Draw(QPainter& Painter, const QRect& Rect) const = 0;

protected:
    void Changed();
    bool FTransparent = false;
};

// A copy of Raster in Format_RGB32 whose fourth byte is full in every pixel, as a surface
// with alpha must be handed a picture to show each colour unblended. A raster of blue, green,
// red, X bytes keeps its three bytes as stored, whatever its format says the fourth one is:
// the toolkit's own conversion from those bytes read as ARGB32 fills it. Another raster is
// widened to 32 bits. Null when there is no memory for the copy.
QImage WithFullFourthByte(const QImage& Raster);

enum class TPixelFormat { pfDevice, pf1bit, pf8bit, pf24bit, pf32bit };
using enum TPixelFormat;

// A bitmap over QImage. pf24bit rows hold blue, green, red bytes; pf32bit rows hold blue,
// green, red, X. Rows are stored top-down; ScanLine gives each row's address.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(const TBitmap& Source);
    TBitmap& operator=(const TBitmap&) = delete;
    ~TBitmap() override;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    // A new size keeps the content in its top-left part and fills the rest with the brush.
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetSize(int NewWidth, int NewHeight);
    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat Value); // keeps every colour
    std::uint8_t* ScanLine(int Row);
    const std::uint8_t* ScanLine(int Row) const;

    // The transparent colour with the flag bit 0x02000000: the colour set, or white for a
    // monochrome bitmap, or the bottom-left pixel's colour.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value);

    TCanvas& Canvas();
    // The raster itself. Setting it hands the bitmap ownership of a new raster.
    const QImage& Handle() const { return FImage; }
    void SetHandle(QImage Raster);
    void Assign(const TBitmap& Source);
    bool LoadFromFile(const QString& FileName);

    std::unique_ptr<TGraphic> Clone() const override;
    void Draw(QPainter& Painter, const QRect& Rect) const override;

private:
    const QImage& Masked() const;
    const QImage& Opaque() const;

    QImage FImage;
    // The size and format asked for, kept while the bitmap is empty (a zero width or height).
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    bool FHasTransparentColor = false;
    TColor FTransparentColor = clNone;
    std::unique_ptr<TCanvas> FCanvas;
    // The raster with its transparent colour cleared, for as long as raster and colour last.
    mutable QImage FMasked;
    mutable qint64 FMaskedKey = 0;
    mutable QRgb FMaskedColor = 0;
    // The raster with its X bytes full, while the raster lasts; null when they already are.
    mutable QImage FOpaque;
    mutable qint64 FOpaqueKey = 0;
};

// A graphic over one raster, held in the form its kind draws from; every such kind loads,
// copies and draws it alike.
class TRasterGraphic : public TGraphic {
public:
    bool Empty() const override { return FImage.isNull(); }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    const QImage& Image() const { return FImage; }
    // Answers false, keeping the raster it had, when the file cannot be read.
    bool LoadFromFile(const QString& FileName);
    void Draw(QPainter& Painter, const QRect& Rect) const override;

protected:
    // Prepare turns any raster into the kind's form; FileFormat is the one file format the
    // kind reads, or nullptr for any the toolkit knows.
    using TPrepare = QImage (*)(QImage Raster);
    TRasterGraphic(TPrepare Prepare, const char* FileFormat, QImage Raster, bool Transparent);
    template <typename TKind> std::unique_ptr<TGraphic> CloneAs() const {
        auto Copy = std::make_unique<TKind>(FImage);
        Copy->FTransparent = FTransparent;
        return Copy;
    }

private:
    TPrepare FPrepare;
    const char* FFileFormat;
    QImage FImage;
};

// An icon: an image with its transparency mask. Icons are always drawn transparently.
class TIcon : public TRasterGraphic {
public:
    TIcon();
    explicit TIcon(QImage Image);
    std::unique_ptr<TGraphic> Clone() const override { return CloneAs<TIcon>(); }
};

// A metafile: recorded drawing commands, replayed scaled into the target rectangle.
class TMetafile : public TGraphic {
public:
    TMetafile();
    explicit TMetafile(QPicture Picture, int Width = -1, int Height = -1);
    bool Empty() const override { return Width() <= 0 || Height() <= 0; }
    int Width() const override;
    int Height() const override;
    const QPicture& Picture() const { return FPicture; }
    std::unique_ptr<TGraphic> Clone() const override;
    void Draw(QPainter& Painter, const QRect& Rect) const override;

private:
    QPicture FPicture;
    int FWidth = -1;
    int FHeight = -1;
};

// A JPEG picture, opaque: read from JPEG files only.
class TJPEGImage : public TRasterGraphic {
public:
    TJPEGImage();
    explicit TJPEGImage(QImage Image);
    std::unique_ptr<TGraphic> Clone() const override { return CloneAs<TJPEGImage>(); }
};

// Holds one graphic of any kind, owned, and tells when it changes: a graphic assigned or
// loaded, or the graphic itself changed (drawn into, assigned, its Transparent flag set).
class TPicture : public TObject {
public:
    TNotifyEvent OnChange;

    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    ~TPicture() override;

    TGraphic* Graphic() const { return FGraphic.get(); }
    void SetGraphic(const TGraphic* Value); // takes a copy; nullptr empties the picture
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    void Assign(const TPicture* Source);
    void Assign(const TGraphic* Source) { SetGraphic(Source); }
    // Chooses the kind by content: .ico icons, .jpg/.jpeg JPEG images, .pic metafiles
    // (QPicture data), any other image format a bitmap. Answers false, leaving the picture
    // unchanged, when the file cannot be read.
    bool LoadFromFile(const QString& FileName);

private:
    void Adopt(std::unique_ptr<TGraphic> Graphic);
    std::unique_ptr<TGraphic> FGraphic;
};

} // namespace Vcl
