// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPicture>

#include <memory>

#include "vcl/Bitmap.h"
#include "vcl/Types.h"

class QPainter;

namespace Vcl {

// A graphic over one raster, held in the form its kind draws from; every such kind copies and
// draws it alike.
class TRasterGraphic : public TGraphic {
public:
    bool Empty() const override { return FImage.isNull(); }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    const QImage& Image() const { return FImage; }
    void Draw(QPainter& Painter, const QRect& Rect) const override;

protected:
    // Raster already in the kind's form.
    TRasterGraphic(QImage Raster, bool Transparent);
    template <typename TKind> std::unique_ptr<TGraphic> CloneAs() const {
        auto Copy = std::make_unique<TKind>(FImage);
        Copy->FTransparent = FTransparent;
        return Copy;
    }

private:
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

// A JPEG picture's raster, always opaque.
class TJPEGImage : public TRasterGraphic {
public:
    TJPEGImage();
    explicit TJPEGImage(QImage Image);
    std::unique_ptr<TGraphic> Clone() const override { return CloneAs<TJPEGImage>(); }
};

// Holds one graphic of any kind, owned, and tells when it changes: a graphic assigned, or
// the graphic itself changed (drawn into, assigned, its Transparent flag set).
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

private:
    void Adopt(std::unique_ptr<TGraphic> Graphic);
    std::unique_ptr<TGraphic> FGraphic;
};

} // namespace Vcl
