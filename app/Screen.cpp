// SPDX-License-Identifier: MIT
#include "app/Screen.h"

namespace Screen {

// Turns a screen depth into the French refusal the user reads: 15 or more gives an empty string, 8
// gives a sentence naming 8 and 15.
QString UnusableReason(int Depth) {
    if (Depth >= LeastDepth) {
        return {};
    }
    return QStringLiteral("La table de cartes ne peut pas s'afficher sur cet écran de %1 bits "
                          "par pixel : il lui faut un écran d'au moins %2 bits par pixel "
                          "(des milliers de couleurs).")
        .arg(Depth)
        .arg(LeastDepth);
}

} // namespace Screen
