// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

namespace DeckPainter {

// The butterfly of the application icon, Size pixels square. At 32 it is the window icon: the
// sixteen-colour palette with a one-bit mask, drawn pixel for pixel; other sizes draw the same
// shapes scaled, with smooth edges above 32.
QImage DrawIcon(int Size = 32);

// The same butterfly as a scalable picture, for desktops that draw icons at any size.
QByteArray DrawIconSvg();

} // namespace DeckPainter
