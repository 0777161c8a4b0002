// SPDX-License-Identifier: MIT
#include "Butterfly.h"
#include "CardFaces.h"
#include "ContactSheet.h"
#include "SmallPictures.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

using namespace DeckPainter;

struct Picture {
    QString FileName;
    std::function<QImage()> Draw;
};

// The finer grids the deck is drawn on besides its own, for screens of that many device pixels to
// a picture pixel; the file of each is named as Qt looks for it, card0@2x.png beside card0.png.
constexpr int FinerScales[] = {2, 3};

QString AtScale(const QString& FileName, int Scale) {
    return Scale == 1 ? FileName
                      : QString(FileName).insert(FileName.lastIndexOf(QLatin1Char('.')),
                                                 QStringLiteral("@%1x").arg(Scale));
}

// Every picture the table ships, under the name the table loads it by.
QList<Picture> AllPictures() {
    QList<Picture> Pictures;
    QList<std::pair<QString, std::function<QImage(int)>>> Scalable;
    for (const CardDesign& Design : Cards()) {
        Scalable.append({Design.FileName, [Design](int Scale) { return DrawCard(Design, Scale); }});
    }
    Scalable.append({QStringLiteral("template.png"), DrawTemplate});
    Scalable.append({QStringLiteral("help.png"), DrawHelpGlyph});
    // Named, not bound: a lambda may capture a structured binding only from C++20's later
    // compilers, and Debian's clang is not one of them.
    for (const auto& Entry : Scalable) {
        const QString& FileName = Entry.first;
        const auto& Draw = Entry.second;
        Pictures.append({FileName, [Draw] { return Draw(1); }});
        for (const int Scale : FinerScales) {
            Pictures.append({AtScale(FileName, Scale), [Draw, Scale] { return Draw(Scale); }});
        }
    }
    Pictures.append({QStringLiteral("icon.png"), [] { return DrawIcon(); }});
    return Pictures;
}

int WritePictures(const QString& Folder) {
    const QDir Target(Folder);
    if (!Target.exists()) {
        std::fprintf(stderr, "deck_painter: no folder %s\n", qPrintable(Folder));
        return 1;
    }
    for (const Picture& Each : AllPictures()) {
        // Written aside and moved into place, so a failed run never leaves a half-written card.
        const QString Path = Target.filePath(Each.FileName);
        QSaveFile File(Path);
        if (!File.open(QIODevice::WriteOnly) || !Each.Draw().save(&File, "PNG") || !File.commit()) {
            std::fprintf(stderr, "deck_painter: cannot write %s\n", qPrintable(Path));
            return 1;
        }
    }
    return 0;
}

// The application icon at the sizes desktops look for, and as a scalable picture.
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool WriteFile(const QString& Path, const QByteArray& Contents) {
    QSaveFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Contents) == Contents.size() &&
           File.commit();
}

int WriteIcons(const QString& Folder) {
    const QDir Target(Folder);
    if (!Target.exists()) {
        std::fprintf(stderr, "deck_painter: no folder %s\n", qPrintable(Folder));
        return 1;
    }
    for (const int Size : IconSizes) {
        const QString Path = Target.filePath(QStringLiteral("cardtable-%1.png").arg(Size));
        QSaveFile File(Path);
        if (!File.open(QIODevice::WriteOnly) || !DrawIcon(Size).save(&File, "PNG") ||
            !File.commit()) {
            std::fprintf(stderr, "deck_painter: cannot write %s\n", qPrintable(Path));
            return 1;
        }
    }
    const QString Scalable = Target.filePath(QStringLiteral("cardtable.svg"));
    if (!WriteFile(Scalable, DrawIconSvg())) {
        std::fprintf(stderr, "deck_painter: cannot write %s\n", qPrintable(Scalable));
        return 1;
    }
    return 0;
}

// The sheet shows the pictures as they lie in Folder, so it judges what will be committed.
int WriteContactSheet(const QString& SheetPath, const QString& Folder) {
    const QDir Source(Folder);
    QList<QImage> Pictures;
    for (const Picture& Each : AllPictures()) {
        const QString Path = Source.filePath(Each.FileName);
        const QImage Loaded(Path);
        if (Loaded.isNull()) {
            std::fprintf(stderr, "deck_painter: cannot read %s\n", qPrintable(Path));
            return 1;
        }
        Pictures.append(Loaded);
    }
    if (!DrawContactSheet(Pictures).save(SheetPath, "PNG")) {
        std::fprintf(stderr, "deck_painter: cannot write %s\n", qPrintable(SheetPath));
        return 1;
    }
    return 0;
}

} // namespace

int main(int ArgumentCount, char** Arguments) {
    if (ArgumentCount == 2) {
        return WritePictures(QString::fromLocal8Bit(Arguments[1]));
    }
    if (ArgumentCount == 3 && QString::fromLatin1(Arguments[1]) == QLatin1String("--icons")) {
        return WriteIcons(QString::fromLocal8Bit(Arguments[2]));
    }
    if (ArgumentCount == 4 &&
        QString::fromLatin1(Arguments[1]) == QLatin1String("--contact-sheet")) {
        return WriteContactSheet(QString::fromLocal8Bit(Arguments[2]),
                                 QString::fromLocal8Bit(Arguments[3]));
    }
    std::fprintf(stderr, "usage: deck_painter PICTURES_FOLDER\n"
                         "       deck_painter --icons ICONS_FOLDER\n"
                         "       deck_painter --contact-sheet SHEET.png PICTURES_FOLDER\n");
    return 2;
}
