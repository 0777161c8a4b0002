// SPDX-License-Identifier: MIT
#include "rotimg/RotatedImage.h"

#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QtDebug>

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>

#include "rastercore/RotatePixels.h"
#include "rotimg/TurnedImage.h"
#include "rotimg/TurnedMemory.h"
#include "vcl/AccessibleFactory.h"
#include "vcl/DevicePainting.h"

namespace RotImg {

namespace {

// A failure that escapes a handler is told, and goes no further: it must not unwind through
// the toolkit's frames, which are not built to be unwound.
template <typename Handler> void Guarded(Handler&& Call) {
    try {
        Call();
    } catch (const std::exception& Failure) {
        qWarning("RotImg::RotatedImage: a handler failed: %s", Failure.what());
    }
}

// A picture to a screen reader, named and described by the widget's user.
class Q_DECL_HIDDEN RotatedImageAccessible : public QAccessibleWidget {
public:
    explicit RotatedImageAccessible(RotatedImage* Widget)
        : QAccessibleWidget(Widget, QAccessible::Graphic) {}
};

int FloorHalf(int Value) {
    return Value >= 0 ? Value / 2 : -((1 - Value) / 2);
}

// The picture's size in device-independent pixels, whatever density it was drawn for.
QSize UnitsOf(const QImage& Image) {
    const qreal Ratio = Image.devicePixelRatio() > 0 ? Image.devicePixelRatio() : 1;
    if (Ratio == 1) {
        return Image.size();
    }
    return {static_cast<int>(std::lround(Image.width() / Ratio)),
            static_cast<int>(std::lround(Image.height() / Ratio))};
}

} // namespace

// Hidden like everything else inside the library, the kinds its members make included.
struct Q_DECL_HIDDEN RotatedImage::Private {
    QImage Image;
    qreal Angle = 0;
    bool AutoSize = false;
    // What painting shows, made for one device pixel ratio; 0 while nothing is made.
    qreal Ratio = 0;
    QImage Source; // the picture on that ratio's grid, premultiplied
    // Its turn, rendered into memory kept from one turn to the next. Clear where the turned
    // picture does not reach, so that drawn source-over it shows the picture's own pixels
    // alone, the opaque ones exactly, and leaves what lies beneath everywhere else.
    QImage Turned;
    std::weak_ptr<QImage> Memory;

    void Forget() {
        Ratio = 0;
        Source = QImage();
        Turned = QImage();
    }

    // The picture brought to the grid of Ratio device pixels a unit by a step that only copies
    // pixels, with alpha premultiplied as the painter composites it.
    void PrepareSource(qreal NewRatio) {
        const QSize Units = UnitsOf(Image);
        const QSize Device(static_cast<int>(std::lround(Units.width() * NewRatio)),
                           static_cast<int>(std::lround(Units.height() * NewRatio)));
        QImage OnGrid = Image.size() == Device
                            ? Image
                            : Image.scaled(Device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        Source = OnGrid.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Source.setDevicePixelRatio(NewRatio);
        Ratio = NewRatio;
    }

    void Turn() {
        const std::optional<QImage> Made =
            TurnPixels(Source, Angle, 0, [this](const TRasterSize& Size) {
                return TurnedRaster(Size, QImage::Format_ARGB32_Premultiplied, Turned, Memory);
            });
        // Without memory for the turn nothing shows until the next change.
        Turned = Made.value_or(QImage());
    }

    // Everything painting at NewRatio needs, made when it is not at hand.
    void MakeFor(qreal NewRatio) {
        if (Image.isNull() || NewRatio == Ratio) {
            return;
        }
        PrepareSource(NewRatio);
        Turn();
    }
};

RotatedImage::RotatedImage(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    Vcl::InstallAccessibleFactoryFor<RotatedImage, RotatedImageAccessible>();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

RotatedImage::RotatedImage(const QImage& image, QWidget* parent) : RotatedImage(parent) {
    setImage(image);
}

RotatedImage::~RotatedImage() = default;

qreal RotatedImage::angle() const {
    return d->Angle;
}

QImage RotatedImage::image() const {
    return d->Image;
}

bool RotatedImage::autoSize() const {
    return d->AutoSize;
}

QSize RotatedImage::sizeHint() const {
    if (d->Image.isNull()) {
        return {0, 0};
    }
    const QSize Units = UnitsOf(d->Image);
    const TRasterSize Turned = RotatedSize(Units.width(), Units.height(), d->Angle);
    return {Turned.Width, Turned.Height};
}

QSize RotatedImage::minimumSizeHint() const {
    return sizeHint();
}

void RotatedImage::setAngle(qreal degrees) {
    if (!std::isfinite(degrees) || degrees == d->Angle) {
        return;
    }
    d->Angle = degrees;
    if (!d->Image.isNull()) {
        // Turned at once for the density last painted at, so painting only copies.
        if (d->Ratio == 0) {
            d->MakeFor(devicePixelRatioF());
        } else {
            d->Turn();
        }
        updateGeometry();
        if (d->AutoSize) {
            resize(sizeHint());
        }
        update();
    }
    Guarded([&] { Q_EMIT angleChanged(d->Angle); });
}

void RotatedImage::setImage(const QImage& image) {
    if (image == d->Image && image.devicePixelRatio() == d->Image.devicePixelRatio()) {
        return;
    }
    d->Image = image;
    d->Forget();
    d->MakeFor(devicePixelRatioF());
    updateGeometry();
    if (d->AutoSize) {
        resize(sizeHint());
    }
    update();
    Guarded([&] { Q_EMIT imageChanged(d->Image); });
}

void RotatedImage::setAutoSize(bool on) {
    if (on == d->AutoSize) {
        return;
    }
    d->AutoSize = on;
    // Fixed, a layout gives the widget its hint and nothing else.
    if (on) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        resize(sizeHint());
    } else {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    Guarded([&] { Q_EMIT autoSizeChanged(on); });
}

bool RotatedImage::event(QEvent* event) {
    try {
        return QWidget::event(event);
    } catch (const std::exception& Failure) {
        qWarning("RotImg::RotatedImage: a handler failed: %s", Failure.what());
        return true;
    }
}

void RotatedImage::paintEvent(QPaintEvent*) {
    if (d->Image.isNull()) {
        return;
    }
    QPainter Painter(this);
    Vcl::PrepareCrisp(Painter);
    const qreal Scale = Vcl::DeviceScale(Painter);
    if (Scale <= 0) {
        // Turned or sheared by whoever paints the widget: no pixel can land on one pixel, so
        // the turn made for the widget's own screen is drawn where it belongs.
        d->MakeFor(devicePixelRatioF());
        const QSizeF Shown = QSizeF(d->Turned.size()) / d->Ratio;
        Painter.drawImage(
            QRectF(QPointF((width() - Shown.width()) / 2, (height() - Shown.height()) / 2), Shown),
            d->Turned);
        return;
    }
    d->MakeFor(Scale);
    if (d->Turned.isNull()) {
        return;
    }
    // Centred in the device pixels the toolkit gives the widget: from its edges at the painter's
    // density, each rounded half up, as the toolkit clips a widget's painting.
    const QRectF Edges = Painter.deviceTransform().mapRect(QRectF(rect()));
    const QRect Covered(QPoint(qRound(Edges.left()), qRound(Edges.top())),
                        QPoint(qRound(Edges.right()) - 1, qRound(Edges.bottom()) - 1));
    const QPoint At = Covered.topLeft() + QPoint(FloorHalf(Covered.width() - d->Turned.width()),
                                                 FloorHalf(Covered.height() - d->Turned.height()));
    Vcl::DrawDevicePixels(Painter, At, d->Turned, Covered);
}

QImage rotatedExactly(const QImage& image, qreal degrees, QRgb background) {
    const QImage Picture = FourBytesAPixel(image);
    if (Picture.isNull()) {
        return {};
    }
    std::uint32_t Background = background;
    if (Picture.format() == QImage::Format_ARGB32_Premultiplied) {
        Background = qPremultiply(background);
    } else if (Picture.format() == QImage::Format_RGB32) {
        Background = background | 0xFF000000U;
    }
    const std::optional<QImage> Turned =
        TurnPixels(Picture, degrees, Background, [&](const TRasterSize& Size) {
            return LineAlignedRaster(Size, Picture.format());
        });
    return Turned.value_or(QImage());
}

} // namespace RotImg
