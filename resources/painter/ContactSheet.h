// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QList>

namespace DeckPainter {

// All pictures on the teal of the table, so that a person can judge the cards and see at once
// where the mask lets the table through: a row for each scale they are drawn at, in the order
// given, each picture blown up pixel for pixel to six times its size at 1x, so that the rows show
// the same pictures alike large and only the fineness of their pixels differs.
QImage DrawContactSheet(const QList<QImage>& Pictures);

} // namespace DeckPainter
