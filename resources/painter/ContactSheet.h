// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QList>

namespace DeckPainter {

// All pictures side by side, each blown up four times pixel for pixel, on the teal of the table,
// so that a person can judge the cards and see at once where the mask lets the table through.
QImage DrawContactSheet(const QList<QImage>& Pictures);

} // namespace DeckPainter
