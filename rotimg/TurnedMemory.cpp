// SPDX-License-Identifier: MIT
#include "rotimg/TurnedMemory.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace RotImg {
namespace {

constexpr std::size_t CacheLine = 64;

void FreeLineAligned(void* Memory) {
    ::operator delete (Memory, std::align_val_t{CacheLine});
}

} // namespace

qsizetype LineAlignedBytesPerLine(int Width) {
    const auto Line = static_cast<qsizetype>(CacheLine);
    return (qsizetype{std::max(Width, 0)} * 4 + Line - 1) / Line * Line;
}

QImage LineAlignedRaster(const TRasterSize& Size, QImage::Format Format) {
    if (Size.Width <= 0 || Size.Height <= 0) {
        return {};
    }
    qsizetype Bytes = 0;
    if (__builtin_mul_overflow(LineAlignedBytesPerLine(Size.Width), qsizetype{Size.Height},
                               &Bytes)) {
        return {};
    }
    // Refused memory answers null here, as a QImage's own allocation does.
    void* Memory =
        ::operator new (static_cast<std::size_t>(Bytes), std::align_val_t{CacheLine}, std::nothrow);
    if (Memory == nullptr) {
        return {};
    }
    QImage Raster(static_cast<uchar*>(Memory), Size.Width, Size.Height,
                  LineAlignedBytesPerLine(Size.Width), Format, FreeLineAligned, Memory);
    if (Raster.isNull()) {
        FreeLineAligned(Memory); // an image that was not made never frees what it was given
    }
    return Raster;
}

QImage TurnedRaster(const TRasterSize& Size, QImage::Format Format, const QImage& Shown,
                    std::weak_ptr<QImage>& Memory) {
    std::shared_ptr<QImage> Block = Memory.lock();
    // Held here and by the shown image alone, and that image shared with no one.
    const bool OnlyShown = Block != nullptr && !Shown.isNull() &&
                           Shown.constBits() == Block->constBits() && Shown.isDetached() &&
                           Block.use_count() == 2;
    // The memory starts on a cache line and every pitch is whole lines: a turn of another width
    // into it keeps its rows on the lines too.
    const qsizetype BytesPerLine = LineAlignedBytesPerLine(Size.Width);
    if (!OnlyShown || BytesPerLine * Size.Height > Block->sizeInBytes()) {
        QImage Fresh = LineAlignedRaster(Size, Format);
        if (Fresh.isNull()) {
            return {};
        }
        Block = std::make_shared<QImage>(std::move(Fresh));
        Memory = Block;
    }
    auto* Holder = new std::shared_ptr<QImage>(Block);
    QImage Over(
        Block->bits(), Size.Width, Size.Height, BytesPerLine, Format,
        [](void* Held) { delete static_cast<std::shared_ptr<QImage>*>(Held); }, Holder);
    if (Over.isNull()) {
        delete Holder; // an image that was not made never lets go of what it would hold
    }
    return Over;
}

} // namespace RotImg
