// SPDX-License-Identifier: MIT
// The card table's control: its properties, its picture and the turned bitmap it keeps.
#include "rotimg/RotImg.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>

#include "rastercore/RotatePixels.h"
#include "rotimg/RotImgAccessible.h"
#include "rotimg/TurnedBitmap.h"

namespace RotImg {
namespace {

// The flag bit a bitmap adds to the transparent colour it reports.
constexpr Vcl::TColor TransparentColorFlag = 0x02000000;

// A bitmap drawn for a denser screen carries its device pixels per unit; anything else is at 1.
qreal DevicePixelRatioOf(const Vcl::TBitmap& Source) {
    return std::max<qreal>(Source.Handle().devicePixelRatio(), 1);
}

bool DrawsItselfTransparently(const Vcl::TGraphic* Graphic) {
    return dynamic_cast<const Vcl::TMetafile*>(Graphic) != nullptr ||
           dynamic_cast<const Vcl::TIcon*>(Graphic) != nullptr;
}

// Clears the re-entrancy flag however the picture change ends.
class TUpdatingGuard {
public:
    explicit TUpdatingGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TUpdatingGuard() { FFlag = false; }
    TUpdatingGuard(const TUpdatingGuard&) = delete;
    TUpdatingGuard& operator=(const TUpdatingGuard&) = delete;

private:
    bool& FFlag;
};

} // namespace

TRotateImage::TRotateImage(QWidget* AOwner) : Vcl::TGraphicControl(AOwner) {
    InstallAccessibleFactory();
    FPicture = std::make_unique<Vcl::TPicture>();
    FPicture->OnChange = [this](Vcl::TObject* Sender) { PictureChanged(Sender); };
    FRotated = std::make_unique<Vcl::TBitmap>();
    FUniqueSize = true;
    SetHeight(105);
    SetWidth(105);
}

TRotateImage::~TRotateImage() {
    // The members go in reverse order, the picture last; it must not call back into a
    // half-destroyed control.
    FPicture->OnChange = nullptr;
}

void TRotateImage::Loaded() {
    Vcl::TGraphicControl::Loaded();
    PictureChanged(this);
}

void TRotateImage::Resize() {
    FCacheFlags = 0;
    Vcl::TGraphicControl::Resize();
}

void TRotateImage::PictureChanged(Vcl::TObject*) {
    if (ComponentStateHas(Vcl::csLoading) || FUpdating) {
        return;
    }
    {
        TUpdatingGuard Updating(FUpdating);
        Vcl::TGraphic* Graphic = FPicture->Graphic();
        if (Graphic != nullptr) {
            if (!DrawsItselfTransparently(Graphic)) {
                Graphic->SetTransparent(FTransparent); // its change notice returns at once
            }
        }
        PrepareSource();
        FDiagonal = Graphic != nullptr ? DiagonalSize(FUnits.width(), FUnits.height()) : 0;
        if (!UpdateRotatedBitmap()) {
            // The turned bitmap it had shows another picture: with no memory to turn the new
            // one, the card shows none until its next change.
            FRotated->SetWidth(0);
            FRotated->SetHeight(0);
            FOutlined.reset();
            FDeviceOutline.reset();
        }
        FCacheFlags = 0;
        if (AutoSize() && FDiagonal != 0) {
            if (FUniqueSize) {
                SetBounds(Left(), Top(), FDiagonal, FDiagonal);
            } else {
                SetBounds(Left(), Top(), TurnedSize().width(), TurnedSize().height());
            }
        }
    }
    Invalidate();
    DoRotation();
}

void TRotateImage::PrepareSource() {
    Vcl::TGraphic* Graphic = FPicture->Graphic();
    Vcl::TBitmap* NewSource = nullptr;
    std::unique_ptr<Vcl::TBitmap> NewOwned;
    if (Graphic != nullptr && !Graphic->Empty()) {
        if (auto* Bitmap = dynamic_cast<Vcl::TBitmap*>(Graphic)) {
            NewSource = Bitmap; // used as it is, without a copy
        } else {
            NewOwned = std::make_unique<Vcl::TBitmap>();
            Vcl::TCanvas& Canvas = NewOwned->Canvas();
            Canvas.Brush.Color = Color();
            NewOwned->SetWidth(Graphic->Width());
            NewOwned->SetHeight(Graphic->Height());
            NewOwned->SetPixelFormat(Vcl::pf32bit);
            Canvas.Draw(0, 0, *Graphic);
            NewOwned->SetTransparentColor(Canvas.Brush.Color);
            NewOwned->SetTransparent(Graphic->Transparent());
            NewSource = NewOwned.get();
        }
    }
    FOwnedSource = std::move(NewOwned);
    FSource = NewSource;
    // Every figure of the control is in units of a screen of ratio 1: a picture drawn for a
    // denser one counts its pixels over the ratio, to the nearest unit.
    FRatio = FSource != nullptr ? DevicePixelRatioOf(*FSource) : 1;
    if (FSource == nullptr) {
        FUnits = {Graphic != nullptr ? Graphic->Width() : 0,
                  Graphic != nullptr ? Graphic->Height() : 0};
    } else if (FRatio == 1) {
        FUnits = {FSource->Width(), FSource->Height()};
    } else {
        FUnits = {static_cast<int>(std::lround(FSource->Width() / FRatio)),
                  static_cast<int>(std::lround(FSource->Height() / FRatio))};
    }
}

bool TRotateImage::UpdateRotatedBitmap() {
    if (FSource == nullptr) {
        FRotated->SetWidth(0);
        FRotated->SetHeight(0);
        return true;
    }
    const Vcl::TColor Background = FSource->TransparentColor() & ~TransparentColorFlag;
    std::unique_ptr<Vcl::TBitmap> Turned =
        TurnedBitmap(*FSource, Background, FAngle, [this](const TRasterSize& Size) {
            return TurnedRaster(Size, QImage::Format_RGB32, FRotated->Handle(), FTurnedMemory);
        });
    if (Turned == nullptr) {
        return false;
    }
    Turned->SetTransparentColor(Background);
    Turned->SetTransparent(FSource->Transparent());
    FRotated = std::move(Turned);
    FOutlined.reset();
    FDeviceOutline.reset();
    return true;
}

void TRotateImage::SetAngle(long double Value) {
    // NaN compares unordered and counts as no change; an infinite angle has no turn at all
    // and is refused the same way, so the control keeps showing its picture.
    if (Value == FAngle || !std::isfinite(Value)) {
        return;
    }
    const long double Shown = FAngle;
    FAngle = Value;
    if (FPicture->Graphic() == nullptr || ComponentStateHas(Vcl::csLoading)) {
        return;
    }
    // Only the old and the new turned picture need painting again: a drag turns a card on
    // every move, and the rest of its square shows what lies beneath. Their bounding box is
    // cheaper to repaint than the two outlines themselves, whose regions are a rectangle a row.
    const QRect Before = RepaintedBox();
    if (!UpdateRotatedBitmap()) {
        // No memory for the new turn: the card keeps the picture it shows, at the angle it
        // shows it, still found by its colours, and the next change of angle tries again.
        FAngle = Shown;
        return;
    }
    FCacheFlags = 0;
    if (AutoSize() && !FUniqueSize) {
        AdjustSize();
    }
    update(Before | RepaintedBox());
    DoRotation();
}

void TRotateImage::SetCenter(bool Value) {
    if (Value == FCenter) {
        return;
    }
    FCenter = Value;
    FCacheFlags = 0;
    Invalidate();
}

void TRotateImage::SetStretch(bool Value) {
    if (Value == FStretch) {
        return;
    }
    FStretch = Value;
    FCacheFlags = 0;
    Invalidate();
}

void TRotateImage::SetProportional(bool Value) {
    if (Value == FProportional) {
        return;
    }
    FProportional = Value;
    FCacheFlags = 0;
    Invalidate();
}

void TRotateImage::SetUniqueSize(bool Value) {
    if (Value == FUniqueSize) {
        return;
    }
    FUniqueSize = Value;
    FCacheFlags = 0;
    if (AutoSize()) {
        AdjustSize();
    }
    Invalidate();
}

void TRotateImage::SetTransparent(bool Value) {
    if (Value == FTransparent) {
        return;
    }
    FTransparent = Value;
    if (Vcl::TGraphic* Graphic = FPicture->Graphic()) {
        // Rebuilds everything through the picture's change notice when the flag changes.
        Graphic->SetTransparent(DrawsItselfTransparently(Graphic) ? true : Value);
        if (FSource != nullptr) {
            FSource->SetTransparent(Graphic->Transparent());
        }
        FRotated->SetTransparent(Graphic->Transparent());
    }
    Invalidate();
}

void TRotateImage::SetPicture(const Vcl::TPicture* Value) {
    FPicture->Assign(Value);
}

QPixmap TRotateImage::PicturePixmap() const {
    if (auto* Bitmap = dynamic_cast<const Vcl::TBitmap*>(FPicture->Graphic())) {
        return QPixmap::fromImage(Bitmap->Handle());
    }
    return {};
}

void TRotateImage::SetPicturePixmap(const QPixmap& Value) {
    if (Value.isNull()) {
        FPicture->SetGraphic(nullptr);
        return;
    }
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Value.toImage().convertToFormat(QImage::Format_RGB32));
    FPicture->SetGraphic(&Bitmap);
}

void TRotateImage::DoRotation() {
    if (OnRotation) {
        OnRotation(this);
    }
}
} // namespace RotImg
