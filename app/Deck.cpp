// SPDX-License-Identifier: MIT
#include "app/Deck.h"

#include <QImage>
#include <QString>

#include <array>

// The pictures live in a static library, so they are registered by hand, outside any
// namespace.
static void RegisterDeckPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace Deck {

std::unique_ptr<Vcl::TImageList> Load() {
    RegisterDeckPictures();
    auto List = std::make_unique<Vcl::TImageList>(CardWidth, CardHeight);
    for (int Index = 0;; ++Index) {
        const QImage Card(QStringLiteral(":/pictures/card%1.png").arg(Index));
        if (Card.isNull() || !List->Add(Card)) {
            break;
        }
    }
    return List;
}

QString CardName(int Index) {
    static const std::array<QString, 5> Names{
        QStringLiteral("As de pique"), QStringLiteral("Dix de cœur"),
        QStringLiteral("Valet de trèfle"), QStringLiteral("Dame de cœur"),
        QStringLiteral("Roi de cœur")};
    return Index >= 0 && Index < static_cast<int>(Names.size())
               ? Names[static_cast<std::size_t>(Index)]
               : QString();
}

} // namespace Deck
