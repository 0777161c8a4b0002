// SPDX-License-Identifier: MIT
#include "vcl/Pictures.h"

#include <QPainter>

#include "vcl/DevicePainting.h"

namespace Vcl {

namespace {

// An image already in one of the two 32-bit alpha formats passes through unconverted, so cloning
// an icon, which runs its constructor again, keeps the same pixels.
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

TRasterGraphic::TRasterGraphic(QImage Raster, bool Transparent) : FImage(std::move(Raster)) {
    FTransparent = Transparent;
}

void TRasterGraphic::Draw(QPainter& Painter, const QRect& Rect) const {
    if (Empty() || Rect.isEmpty())
        return;
    DrawImageCrisp(Painter, Rect, FImage);
}

TIcon::TIcon() : TIcon(QImage()) {}

TIcon::TIcon(QImage Image) : TRasterGraphic(WithAlpha(std::move(Image)), true) {}

TMetafile::TMetafile() {
    FTransparent = true;
}

TMetafile::TMetafile(QPicture Picture, int Width, int Height)
    : FPicture(std::move(Picture)), FWidth(Width), FHeight(Height) {
    FTransparent = true;
}

int TMetafile::Width() const {
    // Zero counts as a given size and makes the metafile empty; only a negative one is measured
    // from the recording.
    if (FWidth >= 0)
        return FWidth;
    const QRect Bounds = FPicture.boundingRect();
    // Measured from the origin, not from the leftmost mark: drawing on x 10 to 19 gives 20, so the
    // blank margin survives scaling.
    return Bounds.isEmpty() ? 0 : Bounds.right() + 1;
}

int TMetafile::Height() const {
    if (FHeight >= 0)
        return FHeight;
    const QRect Bounds = FPicture.boundingRect();
    return Bounds.isEmpty() ? 0 : Bounds.bottom() + 1;
}

std::unique_ptr<TGraphic> TMetafile::Clone() const {
    auto Copy = std::make_unique<TMetafile>(FPicture, FWidth, FHeight);
    // The constructor has just set the flag to true, so the source's own value must be put back.
    Copy->FTransparent = FTransparent;
    return Copy;
}

void TMetafile::Draw(QPainter& Painter, const QRect& Rect) const {
    // The empty test also keeps the divisions below from meeting a zero size.
    if (Empty() || Rect.isEmpty())
        return;
    Painter.save();
    PrepareCrisp(Painter);
    // Moving before scaling keeps the offset in the caller's units: 50 wide into 100 at x = 10, a
    // recorded x of 5 lands at 20.
    Painter.translate(Rect.topLeft());
    Painter.scale(static_cast<qreal>(Rect.width()) / Width(),
                  static_cast<qreal>(Rect.height()) / Height());
    Painter.drawPicture(0, 0, FPicture);
    Painter.restore();
}

TJPEGImage::TJPEGImage() : TJPEGImage(QImage()) {}

TJPEGImage::TJPEGImage(QImage Image) : TRasterGraphic(Opaque32Bit(std::move(Image)), false) {}

TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* Value) {
    // The copy is made before Adopt releases the old graphic, so passing the picture's own graphic
    // works.
    Adopt(Value ? Value->Clone() : nullptr);
}

void TPicture::Assign(const TPicture* Source) {
    SetGraphic(Source ? Source->Graphic() : nullptr);
}

void TPicture::Adopt(std::unique_ptr<TGraphic> Graphic) {
    FGraphic = std::move(Graphic);
    if (FGraphic) {
        // OnChange is looked up at each call, so a handler set later still hears the graphic, with
        // the picture as sender.
        FGraphic->OnChange = [this](TObject*) {
            if (OnChange)
                OnChange(this);
        };
    }
    if (OnChange)
        OnChange(this);
}

} // namespace Vcl
