// SPDX-License-Identifier: MIT
// How the card table's control paints its turned bitmap inside the outline.
#include "rotimg/RotImg.h"

#include <cmath>

#include "rotimg/TurnedOutline.h"

namespace RotImg {
namespace {

// A paint surface holds its device pixel ratio in steps of 1/65536, so a ratio such as 1.1 comes
// back from it a few millionths short.
bool AtTheSameDensity(qreal Surface, qreal Picture) {
    return std::abs(Surface - Picture) <= 2.0 / 65536;
}

// Restores the canvas's clip state however drawing ends.
class TSavedClip {
public:
    explicit TSavedClip(Vcl::TCanvas& Canvas) : FCanvas(Canvas) { FCanvas.SaveDC(); }
    ~TSavedClip() { FCanvas.RestoreDC(); }
    TSavedClip(const TSavedClip&) = delete;
    TSavedClip& operator=(const TSavedClip&) = delete;

private:
    Vcl::TCanvas& FCanvas;
};

} // namespace

const Vcl::TIcon* TRotateImage::OutlinedBitmap(const QRegion& Shown) {
    if (FOutlined != nullptr && FOutlinedRegion == Shown) {
        return FOutlined.get(); // a slide of the card moves its outline, not its pixels
    }
    // The renderer's own raster: 32-bit, its X bytes whatever the picture had, shown opaque.
    QImage Outlined = OutlinedImage(FRotated->Handle(), Shown);
    if (Outlined.isNull()) {
        return nullptr; // no memory for it: the card is painted through its outline instead
    }
    FOutlined = std::make_unique<Vcl::TIcon>(std::move(Outlined));
    FOutlinedRegion = Shown;
    return FOutlined.get();
}

void TRotateImage::Paint() {
    Vcl::TCanvas& Canvas = this->Canvas();
    const Vcl::TRect R = FRotated->Empty() ? Vcl::TRect{} : GetDrawRect();
    const bool AtTheScreensDensity = FRatio > 1 && !FRotated->Empty() && !FRotated->Transparent() &&
                                     R.Width() == TurnedSize().width() &&
                                     R.Height() == TurnedSize().height() &&
                                     AtTheSameDensity(Canvas.DeviceScale(), FRatio);
    // On a screen of the picture's own density, every pixel of the turned bitmap on one pixel
    // of the screen, inside the outline traced at that density.
    const Vcl::TIcon* Dense = AtTheScreensDensity ? OutlinedBitmap(DeviceOutline()) : nullptr;
    if (Dense != nullptr) {
        // A picture whose size at the screen's density falls between whole pixels shows within
        // the pixels its rectangle covers, never over what lies beside it; at rest it shows
        // whole, its outermost rows and columns too, where its rectangle covers one pixel less
        // than it has, still within the control.
        const QPoint At = Canvas.DevicePixel(R.Left, R.Top);
        QRect Within = Canvas.DevicePixelsInside(R);
        if (FAngle == 0) {
            Within = (Within | QRect(At, Dense->Image().size())) &
                     Canvas.DevicePixelsInside(Vcl::TRect{0, 0, Width(), Height()});
        }
        Canvas.DrawDevicePixels(At, Dense->Image(), Within);
    } else if (!FRotated->Empty()) {
        const bool AtItsOwnSize =
            R.Width() == FRotated->Width() && R.Height() == FRotated->Height();
        const Vcl::TIcon* Outlined =
            !FRotated->Transparent() && AtItsOwnSize
                ? OutlinedBitmap(PaintedRegion().translated(-R.Left, -R.Top))
                : nullptr;
        if (FRotated->Transparent()) {
            Canvas.StretchDraw(R, *FRotated);
        } else if (Outlined != nullptr) {
            Canvas.Draw(R.Left, R.Top, *Outlined);
        } else {
            TSavedClip Saved(Canvas);
            Canvas.SelectClipRgn(GetClipRegion());
            Canvas.IntersectClipRect(0, 0, Width(), Height());
            Canvas.StretchDraw(R, *FRotated);
        }
    }
    if (ComponentStateHas(Vcl::csDesigning)) {
        Canvas.Pen.Style = Vcl::psDash;
        Canvas.Brush.Style = Vcl::bsClear;
        Canvas.Rectangle(0, 0, Width(), Height());
    }
}

} // namespace RotImg
