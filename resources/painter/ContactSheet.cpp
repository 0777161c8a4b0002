// SPDX-License-Identifier: MIT
#include "ContactSheet.h"

#include <QPainter>

#include <algorithm>

namespace DeckPainter {

QImage DrawContactSheet(const QList<QImage>& Pictures) {
    constexpr int Scale = 4;
    constexpr int Gap = 16;
    int Width = Gap;
    int Height = 0;
    for (const QImage& Picture : Pictures) {
        Width += Picture.width() * Scale + Gap;
        Height = std::max(Height, Picture.height() * Scale);
    }
    QImage Sheet(Width, Height + 2 * Gap, QImage::Format_RGB32);
    Sheet.fill(qRgb(0, 128, 128));
    QPainter Painter(&Sheet);
    int Left = Gap;
    for (const QImage& Picture : Pictures) {
        Painter.drawImage(
            Left, Gap,
            Picture.scaled(Picture.size() * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        Left += Picture.width() * Scale + Gap;
    }
    return Sheet;
}

} // namespace DeckPainter
