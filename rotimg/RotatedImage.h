// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// The rotating image widget and the exact turn of a picture.

#include <QImage>
#include <QSize>
#include <QWidget>

#include <memory>

#include "rotimg/RotImgGlobal.h"

/// The rotating image library.
namespace RotImg {

/// @brief A widget that shows a picture turned by any angle, pixel for pixel.
///
/// The picture is turned about its centre by exact nearest-neighbour copying: every pixel
/// shown is a copy of one pixel of the picture, so the turn blends no colour and makes none
/// up on the way to the screen. The turn is made at the device pixel ratio the widget is painted
/// at, and painted one turned pixel to one device pixel, centred in the widget. Only the turned
/// picture's own pixels are painted: around it, whatever lies beneath the widget (its parent's
/// background, a pattern, other widgets) shows through.
///
/// A picture drawn for another device pixel ratio than the one painted at is first brought to
/// that ratio's grid by a nearest-neighbour step, which only copies pixels.
///
/// @par Alpha
/// Opaque pixels (of a picture without alpha, or of full alpha) reach the screen exactly.
/// Pixels with alpha, of an @c ARGB32 or premultiplied picture (or any format with alpha), are
/// composited source-over onto what lies beneath.
///
/// @par Geometry
/// The widget's geometry is Qt's: sizeHint() is the turned picture's size at the current
/// angle, and layouts, move() and resize() place it. With #autoSize on, the widget keeps
/// exactly that size.
///
/// @par Accessibility
/// A screen reader meets the widget as a picture (@c QAccessible::Graphic) with the
/// accessible name and description it is given, setAccessibleName() and
/// setAccessibleDescription().
///
/// @par Failures in handlers
/// A slot connected to the widget's signals, or an event handler of a subclass, that throws a
/// @c std::exception does not take the program down: the failure is reported with qWarning()
/// and that notification or event ends there.
class ROTIMG_EXPORT RotatedImage : public QWidget {
    Q_OBJECT
    /// The angle in degrees, counter-clockwise. Any finite value; it is kept as written (450
    /// stays 450) and turns the picture as its remainder of a whole turn does.
    Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY angleChanged)
    /// The picture shown, in any format and at any device pixel ratio.
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    /// Whether the widget sizes itself to the turned picture at every change.
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize NOTIFY autoSizeChanged)

public:
    /// An empty widget at angle 0.
    explicit RotatedImage(QWidget* parent = nullptr);
    /// A widget showing @p image at angle 0.
    explicit RotatedImage(const QImage& image, QWidget* parent = nullptr);
    ~RotatedImage() override;

    /// The angle as last written, in degrees, counter-clockwise.
    qreal angle() const;
    /// The picture as last written.
    QImage image() const;
    /// Whether the widget sizes itself to the turned picture.
    bool autoSize() const;

    /// The turned picture's size in device-independent pixels at the current angle; 0 x 0
    /// without a picture.
    QSize sizeHint() const override;
    /// The same as sizeHint(): less would cut the picture.
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    /// Turns the picture to @p degrees. A value equal to the current one, or one that is not
    /// finite, changes nothing and emits nothing.
    void setAngle(qreal degrees);
    /// Shows @p image. A picture equal to the current one changes nothing and emits nothing.
    void setImage(const QImage& image);
    /// Switches the automatic size on or off.
    void setAutoSize(bool on);

Q_SIGNALS:
    /// Emitted once for every effective change of the angle.
    void angleChanged(qreal degrees);
    /// Emitted once for every effective change of the picture.
    void imageChanged(const QImage& image);
    /// Emitted when the automatic size is switched.
    void autoSizeChanged(bool on);

protected:
    /// Ends an event whose handler threw, reporting the failure.
    bool event(QEvent* event) override;
    /// Paints the turned picture's pixels, centred, one to one on the device's pixels.
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// @brief The picture turned by @p degrees counter-clockwise, alone.
///
/// The result is the turned picture's bounding box: every pixel is an exact copy of one
/// pixel of @p image, or @p background where the turned picture does not reach. A picture of
/// four bytes a pixel keeps its format (RGB32, ARGB32 or premultiplied, @p background then
/// premultiplied too); another is widened to ARGB32 when it has alpha and to RGB32 when not.
/// In an RGB32 result the background is opaque. The result keeps the picture's device pixel
/// ratio. A null image for a null picture, an angle that is not finite, a turned side beyond
/// 32767 pixels, or when the memory for the result cannot be had.
ROTIMG_EXPORT QImage rotatedExactly(const QImage& image, qreal degrees, QRgb background);

} // namespace RotImg
