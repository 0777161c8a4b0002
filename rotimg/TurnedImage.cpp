// SPDX-License-Identifier: MIT
#include "rotimg/TurnedImage.h"

#include <cstddef>

namespace RotImg {

bool HoldsBlueGreenRedX(QImage::Format Format) {
    return Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32 ||
           Format == QImage::Format_ARGB32_Premultiplied;
}

QImage FourBytesAPixel(const QImage& Picture) {
    if (Picture.isNull() || HoldsBlueGreenRedX(Picture.format())) {
        return Picture;
    }
    return Picture.convertToFormat(Picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
}

std::optional<QImage> TurnPixels(const QImage& Picture, long double Angle, std::uint32_t Background,
                                 const TRasterFor& RasterFor) {
    const int W = Picture.width();
    const int H = Picture.height();
    const TRasterSize Size = RotatedSize(W, H, Angle);
    if (Size.Width <= 0 || Size.Height <= 0 || Picture.isNull()) {
        return QImage();
    }
    QImage Turned = RasterFor(Size);
    if (Turned.isNull()) {
        return std::nullopt; // no memory for the raster: nothing written
    }
    // QImage rows run top-down; the renderer counts rows from the bottom.
    const TConstRasterView From{
        reinterpret_cast<const std::uint32_t*>(Picture.constScanLine(H - 1)),
        -static_cast<std::ptrdiff_t>(Picture.bytesPerLine() / 4), W, H};
    // The turn of a picture drawn for a denser screen is shown on that screen too.
    Turned.setDevicePixelRatio(Picture.devicePixelRatio());
    const TRasterView Out{reinterpret_cast<std::uint32_t*>(Turned.scanLine(Size.Height - 1)),
                          -static_cast<std::ptrdiff_t>(Turned.bytesPerLine() / 4), Size.Width,
                          Size.Height};
    if (!RotatePixels(From, Angle, Background, Out)) {
        return QImage();
    }
    return Turned;
}

} // namespace RotImg
