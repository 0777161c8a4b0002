// SPDX-License-Identifier: MIT
#include "app/Deck.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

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
        // The first number without a picture ends the deck, as does a picture the list refuses.
        // Files must therefore be numbered from 0 without a gap, and a picture's place in the list
        // equals its number.
        if (Card.isNull() || !List->Add(Card)) {
            break;
        }
    }
    return List;
}

// Which of From pixels the I-th of To comes from: the first and the last of To fall exactly on
// the first and the last of From, the rest evenly between, to the nearest.
int SourceOf(int I, int To, int From) {
    if (To < 2) {
        return 0;
    }
    const long long Span = 2LL * (To - 1);
    return static_cast<int>((2LL * I * (From - 1) + (To - 1)) / Span);
}

} // namespace

QImage CopiedToGrid(const QImage& Drawing, QSize Grid) {
    // Only copies: every pixel is one the drawing holds, so colours keyed in it stay keyed.
    // Both outermost rows and columns are kept, so a card's outline shows on all four sides
    // whatever the ratio.
    const QImage Source = Drawing.convertToFormat(QImage::Format_RGB32);
    QImage Copied(Grid, QImage::Format_RGB32);
    if (Copied.isNull() || Source.isNull()) {
        return Copied;
    }
    std::vector<int> Columns(static_cast<std::size_t>(Grid.width()));
    for (int X = 0; X < Grid.width(); ++X) {
        Columns[static_cast<std::size_t>(X)] = SourceOf(X, Grid.width(), Source.width());
    }
    for (int Y = 0; Y < Grid.height(); ++Y) {
        const auto* From = reinterpret_cast<const QRgb*>(
            Source.constScanLine(SourceOf(Y, Grid.height(), Source.height())));
        auto* To = reinterpret_cast<QRgb*>(Copied.scanLine(Y));
        for (int X = 0; X < Grid.width(); ++X) {
            To[X] = From[Columns[static_cast<std::size_t>(X)]];
        }
    }
    return Copied;
}

std::unique_ptr<Vcl::TImageList> Load() {
    return LoadPictures(1, QString());
}

std::vector<TFinerDeck> LoadFiner() {
    std::vector<TFinerDeck> Finer;
    for (const int Scale : {2, 3}) {
        auto Pictures = LoadPictures(Scale, QStringLiteral("@%1x").arg(Scale));
        // A scale with no pictures is dropped, but one with only some is kept, since GetBitmap
        // checks each list's count.
        if (Pictures->Count() > 0) {
            Finer.push_back({Scale, std::move(Pictures)});
        }
    }
    return Finer;
}

QString CardName(int Index) {
    // The order must follow the picture numbers: name 0 is the one given for card0.png.
    static const std::array<QString, 5> Names{
        QStringLiteral("As de pique"), QStringLiteral("Dix de cœur"),
        QStringLiteral("Valet de trèfle"), QStringLiteral("Dame de cœur"),
        QStringLiteral("Roi de cœur")};
    return Index >= 0 && Index < static_cast<int>(Names.size())
               ? Names[static_cast<std::size_t>(Index)]
               : QString();
}

namespace {

// An icon that only ever gives a size as it was drawn, never rescaled, so never softened
// between whole scales. At a whole scale the size asked for in device pixels comes first, so a
// screen of twice the density shows the drawing twice as large; between whole scales the size
// asked for in units comes first, so a window manager, which asks for each drawn size at the
// screen's scale, is offered the drawn sizes themselves. Failing both, the largest drawn size
// within the one asked for. The program shows its icon in no other state than the normal one,
// which every mode gives.
class TDrawnSizesIconEngine : public QIconEngine {
public:
    explicit TDrawnSizesIconEngine(std::map<int, QPixmap> Drawn) : FDrawn(std::move(Drawn)) {}

    QPixmap pixmap(const QSize& Size, QIcon::Mode, QIcon::State) override {
        return Drawing(Size, 1);
    }

    QSize actualSize(const QSize& Size, QIcon::Mode, QIcon::State) override {
        return Drawing(Size, 1).size();
    }

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode, QIcon::State) override {
        if (Rect.isEmpty()) {
            return;
        }
        const qreal Ratio =
            Painter->device() != nullptr ? Painter->device()->devicePixelRatio() : 1;
        QPixmap Shown = Drawing(Rect.size() * Ratio, Ratio);
        Shown.setDevicePixelRatio(static_cast<qreal>(Shown.width()) / Rect.width());
        Painter->drawPixmap(Rect.topLeft(), Shown);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> Sizes;
        for (const auto& [Side, Picture] : FDrawn) {
            Sizes.append(Picture.size());
        }
        return Sizes;
    }

    QIconEngine* clone() const override { return new TDrawnSizesIconEngine(FDrawn); }

    void virtual_hook(int Id, void* Data) override {
        if (Id == QIconEngine::ScaledPixmapHook) {
            auto* Asked = static_cast<QIconEngine::ScaledPixmapArgument*>(Data);
            Asked->pixmap = Drawing(Asked->size, Asked->scale);
            return;
        }
        QIconEngine::virtual_hook(Id, Data);
    }

private:
    QPixmap Drawing(const QSize& Device, qreal Scale) const {
        if (FDrawn.empty()) {
            return {};
        }
        const int Side = std::max(Device.width(), Device.height());
        const int Units = static_cast<int>(std::lround(Side / std::max<qreal>(Scale, 1)));
        const bool Whole = Scale == std::floor(Scale);
        for (const int Asked : {Whole ? Side : Units, Whole ? Units : Side}) {
            if (const auto Drawn = FDrawn.find(Asked); Drawn != FDrawn.end()) {
                return Drawn->second;
            }
        }
        auto Within = FDrawn.upper_bound(Side);
        return Within == FDrawn.begin() ? Within->second : std::prev(Within)->second;
    }

    std::map<int, QPixmap> FDrawn; // by side, in pixels
};

} // namespace

QIcon ProgramIcon() {
    RegisterDeckPictures();
    std::map<int, QPixmap> Drawn;
    for (const int Size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QPixmap Picture(QStringLiteral(":/icons/cardtable-%1.png").arg(Size));
        if (!Picture.isNull()) {
            Drawn.emplace(Size, Picture);
        }
    }
    return QIcon(new TDrawnSizesIconEngine(std::move(Drawn)));
}

QPixmap HelpGlyphAt(qreal Ratio) {
    RegisterDeckPictures();
    const QImage Plain(QStringLiteral(":/pictures/help.png"));
    if (Plain.isNull() || !(Ratio > 1)) {
        return {};
    }
    // As for the cards: the drawing of the smallest scale that reaches the ratio, else the
    // finest, copied to the screen's grid.
    QImage Drawing;
    for (const int Scale : {2, 3}) {
        const QImage Finer(QStringLiteral(":/pictures/help@%1x.png").arg(Scale));
        if (!Finer.isNull()) {
            Drawing = Finer;
            if (Scale >= Ratio) {
                break;
            }
        }
    }
    const QSize Grid(static_cast<int>(std::lround(Plain.width() * Ratio)),
                     static_cast<int>(std::lround(Plain.height() * Ratio)));
    if (Drawing.isNull() || Drawing.size() == Grid) {
        return {};
    }
    QPixmap Glyph = QPixmap::fromImage(CopiedToGrid(Drawing, Grid));
    Glyph.setDevicePixelRatio(Ratio);
    return Glyph;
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
        Picture = CopiedToGrid(Picture.convertToFormat(QImage::Format_RGB32), Grid);
    }
    Picture.setDevicePixelRatio(Ratio);
    Bitmap.SetHandle(std::move(Picture));
}

} // namespace Deck
