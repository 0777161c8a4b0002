// SPDX-License-Identifier: MIT
#include "ContactSheet.h"

#include <QMap>
#include <QPainter>

#include <algorithm>

namespace DeckPainter {

// Enlarges the pictures without smoothing, groups them by their rounded device pixel ratio and
// paints one row for each group on a teal sheet. The map keeps its keys in ascending order, so the
// 1x row comes first. One pass over the rows measures the sheet and a second paints it; both
// advance by the same gaps and row heights, so they must change together.
QImage DrawContactSheet(const QList<QImage>& Pictures) {
    // Six is the least size that a picture drawn at 1x, 2x or 3x blows up to in whole pixels.
    constexpr int Size = 6;
    constexpr int Gap = 16;
    QMap<int, QList<QImage>> Rows;
    for (const QImage& Picture : Pictures) {
        // A 1x card grows from 139 to 139 * 6 = 834 pixels and its 2x drawing from 278 to 278 * 6
        // / 2 = 834, so both end up equally wide.
        QImage Blown = Picture.scaled(Picture.size() * Size / qRound(Picture.devicePixelRatio()),
                                      Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Left at 2, the ratio would make the painter draw the picture at half its size.
        Blown.setDevicePixelRatio(1);
        Rows[qRound(Picture.devicePixelRatio())].append(Blown);
    }
    int Width = 0;
    int Height = Gap;
    for (const QList<QImage>& Row : Rows) {
        int RowWidth = Gap;
        int RowHeight = 0;
        for (const QImage& Picture : Row) {
            RowWidth += Picture.width() + Gap;
            RowHeight = std::max(RowHeight, Picture.height());
        }
        Width = std::max(Width, RowWidth);
        Height += RowHeight + Gap;
    }
    // For an empty list Width is still 0, which gives a null image.
    QImage Sheet(Width, Height, QImage::Format_RGB32);
    Sheet.fill(qRgb(0, 128, 128));
    QPainter Painter(&Sheet);
    int Top = Gap;
    for (const QList<QImage>& Row : Rows) {
        int Left = Gap;
        int RowHeight = 0;
        for (const QImage& Picture : Row) {
            Painter.drawImage(Left, Top, Picture);
            Left += Picture.width() + Gap;
            RowHeight = std::max(RowHeight, Picture.height());
        }
        Top += RowHeight + Gap;
    }
    return Sheet;
}

} // namespace DeckPainter
