// SPDX-License-Identifier: MIT
#include "app/Deck.h"

#include <QImage>
#include <QString>

#include <array>
#include <cmath>

// The pictures live in a static library, so they are registered by hand, outside any
// namespace.
static void RegisterDeckPictures() {
    Q_INIT_RESOURCE(pictures);
    Q_INIT_RESOURCE(icons);
}

namespace Deck {
namespace {

std::unique_ptr<Vcl::TImageList> LoadPictures(int Scale, const QString& Suffix) {
    RegisterDeckPictures();
    auto List = std::make_unique<Vcl::TImageList>(CardWidth * Scale, CardHeight * Scale);
    for (int Index = 0;; ++Index) {
        const QImage Card(QStringLiteral(":/pictures/card%1%2.png").arg(Index).arg(Suffix));
        if (Card.isNull() || !List->Add(Card)) {
            break;
        }
    }
    return List;
}

} // namespace

std::unique_ptr<Vcl::TImageList> Load() {
    return LoadPictures(1, QString());
}

std::vector<TFinerDeck> LoadFiner(qreal UpTo) {
    std::vector<TFinerDeck> Finer;
    for (const int Scale : {2, 3}) {
        if (!(UpTo > 1) || (!Finer.empty() && Finer.back().Scale >= UpTo)) {
            break;
        }
        auto Pictures = LoadPictures(Scale, QStringLiteral("@%1x").arg(Scale));
        if (Pictures->Count() > 0) {
            Finer.push_back({Scale, std::move(Pictures)});
        }
    }
    return Finer;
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

QIcon ProgramIcon() {
    RegisterDeckPictures();
    QIcon Icon;
    for (const int Size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        Icon.addFile(QStringLiteral(":/icons/cardtable-%1.png").arg(Size), QSize(Size, Size));
    }
    return Icon;
}

std::vector<QPixmap> FinerHelpGlyphs() {
    RegisterDeckPictures();
    std::vector<QPixmap> Glyphs;
    for (const int Scale : {2, 3}) {
        const QPixmap Glyph(QStringLiteral(":/pictures/help@%1x.png").arg(Scale));
        if (!Glyph.isNull()) {
            Glyphs.push_back(Glyph);
        }
    }
    return Glyphs;
}

void GetBitmap(const Vcl::TImageList& Plain, const std::vector<TFinerDeck>& Finer, int Index,
               qreal Ratio, Vcl::TBitmap& Bitmap) {
    if (!(Ratio > 1)) {
        Plain.GetBitmap(Index, Bitmap);
        return;
    }
    // Copying pixels down from a finer drawing keeps detail; copying them up from a coarser
    // one only repeats it.
    const Vcl::TImageList* Drawing = &Plain;
    for (const TFinerDeck& Deck : Finer) {
        if (Index < Deck.Pictures->Count()) {
            Drawing = Deck.Pictures.get();
            if (Deck.Scale >= Ratio) {
                break;
            }
        }
    }
    Drawing->GetBitmap(Index, Bitmap);
    const QSize Grid(static_cast<int>(std::lround(Plain.Width() * Ratio)),
                     static_cast<int>(std::lround(Plain.Height() * Ratio)));
    QImage Picture = Bitmap.Handle();
    if (Picture.size() != Grid) {
        Picture = Picture.convertToFormat(QImage::Format_RGB32)
                      .scaled(Grid, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    Picture.setDevicePixelRatio(Ratio);
    Bitmap.SetHandle(std::move(Picture));
}

} // namespace Deck
