// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>

#include "rastercore/RotatePixels.h"
#include "rotimg/TurnedMemory.h"
#include "rotimg/TurnedOutline.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace RotImg {

// The picture turned by Angle degrees about its centre, in a new 32-bit bitmap sized to the
// turned picture's bounding box, filled with BkColor around it. Every pixel is an exact copy
// of a picture pixel or the background: no colour is ever blended. A turn the renderer cannot
// make (a non-finite angle, a turned side beyond 32767) gives an empty bitmap; when the memory
// for the turned bitmap cannot be had, there is none (nullptr) and nothing is written.
std::unique_ptr<Vcl::TBitmap> RotateBitmap(const Vcl::TBitmap& Bitmap, Vcl::TColor BkColor,
                                           long double Angle);

// A picture control that shows its picture turned by any angle, pixel for pixel. It renders
// the turned bitmap only when the picture or the angle changes, and when not transparent
// paints only inside the turned picture's outline, so what lies beneath shows around it.
class TRotateImage : public Vcl::TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(double Angle READ AngleProperty WRITE SetAngleProperty)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(QPixmap Picture READ PicturePixmap WRITE SetPicturePixmap)
    Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool UniqueSize READ UniqueSize WRITE SetUniqueSize)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(int Tag READ TagProperty WRITE SetTagProperty)
    Q_PROPERTY(int Color READ ColorProperty WRITE SetColorProperty)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
    Vcl::TNotifyEvent OnRotation;

    explicit TRotateImage(QWidget* AOwner);
    ~TRotateImage() override;

    long double Angle() const { return FAngle; }
    void SetAngle(long double Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    Vcl::TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const Vcl::TPicture* Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool UniqueSize() const { return FUniqueSize; }
    void SetUniqueSize(bool Value);

    // What painting uses, computed lazily and cached until something they depend on changes.
    const Vcl::TBitmap& RotatedBitmap() const { return *FRotated; }
    // The picture's device pixels per unit of the control: above 1 for a bitmap drawn for a
    // denser screen, whose turn is rendered and shown at that density.
    qreal PictureRatio() const { return FRatio; }
    // The turned picture's size in the control's units, whatever the picture's density.
    QSize TurnedSize() const;
    // The turned picture's outline traced at the turned bitmap's own density, in its pixels.
    const QRegion& DeviceOutline();
    int Diagonal() const { return FDiagonal; }
    Vcl::TRect GetDrawRect();
    const Vcl::TRegion* GetClipRegion(); // in the parent's coordinates; nullptr for none

    void Loaded() override;

protected:
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void Resize() override;
    void Paint() override;
    virtual void DoRotation();

    void PictureChanged(Vcl::TObject* Sender);
    void PrepareSource();
    // False, keeping the turned bitmap it had, when there is no memory for the new one.
    bool UpdateRotatedBitmap();
    void CalcDrawRect();
    void BuildClipRegion();
    // What the last paint put on the screen, in the control's coordinates.
    QRegion PaintedRegion();
    QRegion BuildPaintedRegion();
    // What a change of the turned bitmap repaints, in the control's coordinates.
    QRect RepaintedBox();
    // The turned bitmap as an opaque control paints it at its own size: its pixels inside
    // Shown (in the bitmap's pixels) and clear around them, so that one plain draw shows the
    // card and leaves the table around it, with no clip region to walk. nullptr when there is
    // no memory for it.
    const Vcl::TIcon* OutlinedBitmap(const QRegion& Shown);

private:
    static constexpr std::uint8_t DrawRectValid = 1;
    static constexpr std::uint8_t ClipRgnValid = 2;
    static constexpr std::uint8_t PaintedRgnValid = 4;

    double AngleProperty() const { return static_cast<double>(FAngle); }
    void SetAngleProperty(double Value) { SetAngle(Value); }
    QPixmap PicturePixmap() const;
    void SetPicturePixmap(const QPixmap& Value);
    int TagProperty() const { return static_cast<int>(Tag()); }
    void SetTagProperty(int Value) { SetTag(Value); }
    int ColorProperty() const { return Color(); }
    void SetColorProperty(int Value) { SetColor(Value); }

    std::unique_ptr<Vcl::TPicture> FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FTransparent = false;
    bool FProportional = false;
    long double FAngle = 0;
    bool FUniqueSize = true;
    int FDiagonal = 0;
    qreal FRatio = 1;                           // PictureRatio
    QSize FUnits;                               // the picture's size in the control's units
    Vcl::TBitmap* FSource = nullptr;            // the picture's own bitmap, or FOwnedSource
    std::unique_ptr<Vcl::TBitmap> FOwnedSource; // a 32-bit copy of a picture of another kind
    std::unique_ptr<Vcl::TBitmap> FRotated;
    std::weak_ptr<QImage> FTurnedMemory; // under FRotated's raster, while an image is over it
    Vcl::TRect FDrawRect;
    std::unique_ptr<Vcl::TRegion> FClipRgn;
    QRegion FPaintedRgn;                   // PaintedRegion, while PaintedRgnValid
    std::unique_ptr<Vcl::TIcon> FOutlined; // nullptr until painted, and after each render
    QRegion FOutlinedRegion;               // what FOutlined shows, in its own pixels
    std::optional<QRegion> FDeviceOutline; // DeviceOutline, until the next render
    std::uint8_t FCacheFlags = 0;
    bool FUpdating = false;
};

} // namespace RotImg
