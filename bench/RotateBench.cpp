// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef CARDTABLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#ifdef CARDTABLE_BENCH_PIXMAN
#include <pixman.h>
#endif

#include "BenchSummary.h"
#include "PerformancePage.h"
#include "rastercore/RotatePixels.h"
#include "rastercore/Threads.h"
#include "rastercore/Workers.h"
#include "rotimg/RotImg.h"

namespace {

constexpr std::uint32_t Felt = 0xFF008080u; // the table's teal as a pixel

QImage RandomPicture(int W, int H) {
    QImage Picture(W, H, QImage::Format_RGB32);
    std::mt19937 Random(static_cast<unsigned>(W * 31 + H));
    for (int Row = 0; Row < H; ++Row) {
        auto* Line = reinterpret_cast<std::uint32_t*>(Picture.scanLine(Row));
        for (int Column = 0; Column < W; ++Column) {
            Line[Column] = static_cast<std::uint32_t>(Random()) | 0xFF000000u;
        }
    }
    return Picture;
}

// One picture of each size for all the rows that turn it: where a picture's pages lie moves a
// turn's time by up to a fifth, and rows compared with each other should not differ by that.
std::shared_ptr<QImage> SharedPicture(int W, int H) {
    static std::map<std::pair<int, int>, std::shared_ptr<QImage>> Pictures;
    std::shared_ptr<QImage>& Picture = Pictures[{W, H}];
    if (!Picture) {
        Picture = std::make_shared<QImage>(RandomPicture(W, H));
    }
    return Picture;
}

// Rows from the bottom over a top-down image, as the control hands its bitmaps over.
RotImg::TConstRasterView PictureView(const QImage& Image) {
    return {reinterpret_cast<const std::uint32_t*>(Image.constScanLine(Image.height() - 1)),
            -static_cast<std::ptrdiff_t>(Image.bytesPerLine() / 4), Image.width(), Image.height()};
}
RotImg::TRasterView ResultView(QImage& Image) {
    return {reinterpret_cast<std::uint32_t*>(Image.scanLine(Image.height() - 1)),
            -static_cast<std::ptrdiff_t>(Image.bytesPerLine() / 4), Image.width(), Image.height()};
}

#if defined(__x86_64__) || defined(__i386__)
#define CARDTABLE_BENCH_LINES 1
// The pixel offset of a row's start within its 64-byte cache line.
int LineOffset(const void* Row) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(Row) / 4 % 16);
}

// The cache lines a quarter turn by 16 x 16 blocks reads from the picture, or writes to the
// result, in the renderer's order (tiles of 1024, a column of blocks at a time), one 16-lane
// load or store a line and nothing between them: how fast the memory lets a turn touch its
// lines at these strides, the transposing aside.
__attribute__((target("avx512f"))) void TouchQuarterTurnLines(const QImage& Picture, QImage& Out,
                                                              bool Reads) {
    constexpr int Tile = 1024;
    __m512i Sum = _mm512_set1_epi32(7);
    const int Rows = Out.height();
    const int Columns = Out.width();
    // Both images top-down: picture line Column + Line from the bottom is result column
    // Column + Line, result row Row (from the bottom) is picture column Row.
    const auto* PictureBottom =
        reinterpret_cast<const std::uint32_t*>(Picture.constScanLine(Picture.height() - 1));
    const std::ptrdiff_t PictureStep = -Picture.bytesPerLine() / 4;
    auto* ResultBottom = reinterpret_cast<std::uint32_t*>(Out.scanLine(Rows - 1));
    const std::ptrdiff_t ResultStep = -Out.bytesPerLine() / 4;
    const int FirstRow = (16 - LineOffset(PictureBottom)) % 16;
    const int FirstColumn = (16 - LineOffset(ResultBottom)) % 16;
    for (int RowTile = FirstRow; RowTile + 16 <= Rows; RowTile += Tile) {
        for (int ColumnTile = FirstColumn; ColumnTile + 16 <= Columns; ColumnTile += Tile) {
            for (int Column = ColumnTile; Column < ColumnTile + Tile && Column + 16 <= Columns;
                 Column += 16) {
                for (int Row = RowTile; Row < RowTile + Tile && Row + 16 <= Rows; Row += 16) {
                    for (int Line = 0; Line < 16; ++Line) {
                        if (Reads) {
                            Sum = _mm512_xor_si512(
                                Sum, _mm512_loadu_si512(PictureBottom +
                                                        (Column + Line) * PictureStep + Row));
                        } else {
                            _mm512_storeu_si512(ResultBottom + (Row + Line) * ResultStep + Column,
                                                Sum);
                        }
                    }
                }
            }
        }
    }
    benchmark::DoNotOptimize(Sum);
}
#endif

using TCopy = void (*)(std::uint8_t*, const std::uint8_t*, std::size_t);

#if defined(__x86_64__) || defined(__i386__)
// A copy that writes around the caches: the stores go straight to memory instead of first
// reading every destination line in, which is what a large turn's result costs at best. Each
// width has its loop in a function of its own, so that its stores are compiled for its
// instruction set; the destination's unaligned head and the tail are copied plainly.
std::size_t UnalignedHead(const std::uint8_t* To, std::size_t Bytes, std::size_t Lane) {
    return std::min(Bytes, (Lane - reinterpret_cast<std::uintptr_t>(To) % Lane) % Lane);
}

__attribute__((target("avx512f"))) void StreamCopy512(std::uint8_t* To, const std::uint8_t* From,
                                                      std::size_t Bytes) {
    std::size_t At = UnalignedHead(To, Bytes, 64);
    std::memcpy(To, From, At);
    for (; At + 256 <= Bytes; At += 256) {
        for (std::size_t Lane = 0; Lane < 256; Lane += 64) {
            _mm512_stream_si512(reinterpret_cast<__m512i*>(To + At + Lane),
                                _mm512_loadu_si512(From + At + Lane));
        }
    }
    std::memcpy(To + At, From + At, Bytes - At);
    _mm_sfence();
}

__attribute__((target("avx2"))) void StreamCopy256(std::uint8_t* To, const std::uint8_t* From,
                                                   std::size_t Bytes) {
    std::size_t At = UnalignedHead(To, Bytes, 32);
    std::memcpy(To, From, At);
    for (; At + 128 <= Bytes; At += 128) {
        for (std::size_t Lane = 0; Lane < 128; Lane += 32) {
            _mm256_stream_si256(
                reinterpret_cast<__m256i*>(To + At + Lane),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(From + At + Lane)));
        }
    }
    std::memcpy(To + At, From + At, Bytes - At);
    _mm_sfence();
}

void StreamCopy128(std::uint8_t* To, const std::uint8_t* From, std::size_t Bytes) {
    std::size_t At = UnalignedHead(To, Bytes, 16);
    std::memcpy(To, From, At);
    for (; At + 64 <= Bytes; At += 64) {
        for (std::size_t Lane = 0; Lane < 64; Lane += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(To + At + Lane),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + At + Lane)));
        }
    }
    std::memcpy(To + At, From + At, Bytes - At);
    _mm_sfence();
}

// The widest streaming store the processor has, and its name for the summary.
std::pair<TCopy, const char*> WidestStreamCopy() {
    if (__builtin_cpu_supports("avx512f")) {
        return {StreamCopy512, "AVX-512"};
    }
    if (__builtin_cpu_supports("avx2")) {
        return {StreamCopy256, "AVX2"};
    }
    return {StreamCopy128, "SSE2"};
}
#define CARDTABLE_BENCH_STREAM 1
#endif

void PlainCopy(std::uint8_t* To, const std::uint8_t* From, std::size_t Bytes) {
    std::memcpy(To, From, Bytes);
}

// The least any turn of a picture costs: every picture pixel read once and every result pixel
// written once, the picture copied into the first pixels of the result and the background into
// the rest, in step, as a turn reads and writes them, in bands shared out over the threads as the
// renderer shares out its bands, by the same workers. The background is copied from a small
// stretch that stays in the first-level cache, so that the same stores, plain or streaming, write
// both parts.
void ReadOnceWriteOnce(TCopy Copy, std::uint8_t* To, std::size_t ToBytes, const std::uint8_t* From,
                       std::size_t FromBytes, int Threads) {
    constexpr std::size_t Stretch = 16 * 1024;
    alignas(64) static const std::array<std::uint32_t, Stretch / 4> Background = [] {
        std::array<std::uint32_t, Stretch / 4> Pixels{};
        Pixels.fill(Felt);
        return Pixels;
    }();
    const auto* Fill = reinterpret_cast<const std::uint8_t*>(Background.data());
    const std::size_t FillBytes = ToBytes - FromBytes;
    // Pieces of a band: a stretch of the picture's copy, then its share of the background.
    const int Pieces = static_cast<int>(std::max<std::size_t>(1, FromBytes / (64 * 1024)));
    const int Bands = Threads <= 1 ? 1 : Threads * 3;
    const auto Edge = [](std::size_t Bytes, int At, int Of) {
        return At == Of ? Bytes : Bytes * static_cast<std::size_t>(At) / Of / 64 * 64;
    };
    const auto Band = [&](int Index) {
        for (int Piece = Index * Pieces; Piece < (Index + 1) * Pieces; ++Piece) {
            const std::size_t CopyFirst = Edge(FromBytes, Piece, Bands * Pieces);
            const std::size_t CopyEnd = Edge(FromBytes, Piece + 1, Bands * Pieces);
            Copy(To + CopyFirst, From + CopyFirst, CopyEnd - CopyFirst);
            std::size_t FillAt = FromBytes + Edge(FillBytes, Piece, Bands * Pieces);
            const std::size_t FillEnd = FromBytes + Edge(FillBytes, Piece + 1, Bands * Pieces);
            for (; FillAt < FillEnd; FillAt += Stretch) {
                Copy(To + FillAt, Fill, std::min(Stretch, FillEnd - FillAt));
            }
        }
    };
    RotImg::ShareOutBands(Bands, Threads, Band);
}

// A result bitmap laid out as the control's turned bitmaps are, every row on a cache line,
// with its pages already mapped: a fresh one leaves them unmapped, and the first turn into it
// would pay for mapping the whole bitmap (tens of milliseconds at 4096², more than the turn
// itself) in a run of a few turns. The floors copy into the same kind of memory.
QImage MappedResult(const RotImg::TRasterSize& Size) {
    QImage Out = RotImg::LineAlignedRaster(Size);
    Out.fill(0);
    return Out;
}

// One result of each size for the rows that are weighed against each other (the floors, the
// turn on one and on all threads, the automatic choice, the tuned paths, pixman): where a
// result's pages lie moves a turn on all threads by a tenth or more, as the picture's do, and a
// result mapped afresh for every run of a row gave each run pages of its own. The image handed
// out draws on the kept one's pixels without owning them, so writing to it copies nothing.
QImage SharedResult(const RotImg::TRasterSize& Size) {
    static std::map<std::pair<int, int>, QImage> Results;
    QImage& Kept = Results[{Size.Width, Size.Height}];
    if (Kept.isNull()) {
        Kept = MappedResult(Size);
    }
    return QImage(Kept.bits(), Kept.width(), Kept.height(), Kept.bytesPerLine(), Kept.format());
}

struct TCase {
    std::string Name;
    int W;
    int H;
    double Angle;
};

// Every way is counted on the output pixels of our turn, so the rates compare the same work.
// Every row also says how many threads it asked for.
void CountPixels(benchmark::State& State, const RotImg::TRasterSize& Size, int Threads) {
    State.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(State.iterations()) * Size.Width * Size.Height / 1e6,
                           benchmark::Counter::kIsRate);
    State.counters["threads"] = Threads;
}

// The rows that share their bands out to the renderer's workers also say how many threads a
// turn ran on, on average: a worker the system wakes late may find every band taken.
class TThreadsRanOn {
public:
    explicit TThreadsRanOn(benchmark::State& State)
        : FState(State), FJoinsBefore(RotImg::WorkerJoins()) {}
    ~TThreadsRanOn() {
        const auto Joins = static_cast<double>(RotImg::WorkerJoins() - FJoinsBefore);
        FState.counters["ran_on"] =
            1.0 + Joins / static_cast<double>(
                              std::max<benchmark::IterationCount>(FState.iterations(), 1));
    }
    TThreadsRanOn(const TThreadsRanOn&) = delete;
    TThreadsRanOn& operator=(const TThreadsRanOn&) = delete;

private:
    benchmark::State& FState;
    std::uint64_t FJoinsBefore;
};

void Register(const TCase& Case, const std::string& Way,
              std::function<void(benchmark::State&)> Body) {
    benchmark::RegisterBenchmark((Case.Name + "/" + Way).c_str(), std::move(Body))
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

#ifdef CARDTABLE_BENCH_OPENCV
// The right-angle turn of OpenCV that gives our turn of Angle, or -1 for another angle.
int OpenCvRotateCode(double Angle) {
    switch (static_cast<int>(Angle)) {
    case 90:
        return cv::ROTATE_90_COUNTERCLOCKWISE;
    case 180:
        return cv::ROTATE_180;
    case 270:
        return cv::ROTATE_90_CLOCKWISE;
    default:
        return -1;
    }
}
#endif

// The floor of each case on as many threads as its turn rows: reading the picture once and
// writing the result once, with plain stores and with streaming ones.
void RegisterFloors(const TCase& Case, const RotImg::TRasterSize& Size,
                    const std::vector<int>& ThreadCounts) {
    std::vector<std::pair<std::string, TCopy>> Copies = {{"floor", PlainCopy}};
#ifdef CARDTABLE_BENCH_STREAM
    Copies.emplace_back("floor_streamed", WidestStreamCopy().first);
#endif
    for (const int Threads : ThreadCounts) {
        for (const auto& [Name, Copy] : Copies) {
            // The copy is captured by a name of its own: clang 14 captures no structured binding.
            Register(Case, Name + (Threads > 1 ? "_all_cores" : ""),
                     [Case, Size, Threads, Copy = Copy](benchmark::State& State) {
                         const std::size_t FromBytes =
                             static_cast<std::size_t>(Case.W) * Case.H * 4;
                         const std::size_t ToBytes =
                             static_cast<std::size_t>(Size.Width) * Size.Height * 4;
                         // The picture's bytes lie where Qt puts a bitmap's, as the turn's do.
                         std::vector<std::uint8_t> From(FromBytes, 7);
                         QImage To = SharedResult(Size);
                         const TThreadsRanOn RanOn(State);
                         for (auto _ : State) {
                             ReadOnceWriteOnce(Copy, To.bits(), ToBytes, From.data(), FromBytes,
                                               Threads);
                             benchmark::DoNotOptimize(To.constBits());
                             benchmark::ClobberMemory();
                         }
                         // A floor that lost bytes would flatter every row measured against it.
                         const auto* Pixels =
                             reinterpret_cast<const std::uint32_t*>(To.constBits());
                         if (To.sizeInBytes() < static_cast<qsizetype>(ToBytes) ||
                             std::memcmp(To.constBits(), From.data(), FromBytes) != 0 ||
                             std::any_of(Pixels + FromBytes / 4, Pixels + ToBytes / 4,
                                         [](std::uint32_t Pixel) { return Pixel != Felt; })) {
                             State.SkipWithError("the floor does not write what it read");
                         }
                         CountPixels(State, Size, Threads);
                     });
        }
    }
}

#ifdef CARDTABLE_BENCH_PIXMAN
// The same turn by pixman's transformed composite with its nearest-neighbour filter, into a
// result of the same size: every result pixel sampled from the picture or left transparent
// outside it. It turns on one thread.
void RegisterPixman(const TCase& Case, const std::shared_ptr<QImage>& Picture,
                    const RotImg::TRasterSize& Size) {
    Register(Case, "pixman_nearest", [Picture, Size, Case](benchmark::State& State) {
        QImage Out = SharedResult(Size);
        const auto Image = [](QImage& Of) {
            return pixman_image_create_bits(PIXMAN_x8r8g8b8, Of.width(), Of.height(),
                                            reinterpret_cast<std::uint32_t*>(Of.bits()),
                                            static_cast<int>(Of.bytesPerLine()));
        };
        QImage In = *Picture;
        pixman_image_t* Source = Image(In);
        pixman_image_t* Target = Image(Out);
        // Result pixel centres back into the picture: about the result's centre, turned back,
        // then about the picture's.
        pixman_f_transform Back;
        pixman_f_transform_init_translate(&Back, -Size.Width / 2.0, -Size.Height / 2.0);
        const double Radians = Case.Angle * 3.14159265358979323846 / 180.0;
        pixman_f_transform_rotate(&Back, nullptr, std::cos(Radians), std::sin(Radians));
        pixman_f_transform_translate(&Back, nullptr, Case.W / 2.0, Case.H / 2.0);
        pixman_transform_t Fixed;
        pixman_transform_from_pixman_f_transform(&Fixed, &Back);
        pixman_image_set_transform(Source, &Fixed);
        pixman_image_set_filter(Source, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(Source, PIXMAN_REPEAT_NONE);
        for (auto _ : State) {
            pixman_image_composite32(PIXMAN_OP_SRC, Source, nullptr, Target, 0, 0, 0, 0, 0, 0,
                                     Size.Width, Size.Height);
            benchmark::DoNotOptimize(Out.constBits());
            benchmark::ClobberMemory();
        }
        pixman_image_unref(Target);
        pixman_image_unref(Source);
        // A transform that put the picture beside the result would leave pixman nothing to do:
        // the picture's pixels must cover about as much of the result as they cover of ours (on a
        // card, the edges where the two samplings differ are up to an eighth of its pixels).
        const auto* Pixels = reinterpret_cast<const std::uint32_t*>(Out.constBits());
        const auto Covered =
            static_cast<double>(std::count_if(Pixels, Pixels + Out.sizeInBytes() / 4,
                                              [](std::uint32_t Pixel) { return Pixel != 0; }));
        const double Expected = static_cast<double>(Case.W) * Case.H;
        if (Covered < 0.75 * Expected || Covered > 1.25 * Expected) {
            State.SkipWithError("pixman's transform does not cover the result as the turn does");
        }
        CountPixels(State, Size, 1);
    });
}
#endif

// The tuned figures of the renderer measured again: where one decides a case's path, the case
// also runs with the path the figure rules out, on one thread. Each row is named after what it
// forces; the page of measurements sets it beside the automatic choice.
struct TTuningRow {
    const char* Figure; // the figure in rastercore/Tuning.h
    const char* Way;    // the row's name
    int Side;           // the square pictures it applies to
    double Angle;
    RotImg::TRenderPaths Paths;
};

std::vector<TTuningRow> TuningRows() {
    using RotImg::TChoice;
    const auto With = [](auto Change) {
        RotImg::TRenderPaths Paths;
        Paths.Threads = 1;
        Change(Paths);
        return Paths;
    };
    const auto Tiles = [&](int Side) { return With([=](auto& Paths) { Paths.TileSide = Side; }); };
    const auto Streaming = [&](TChoice Choice) {
        return With([=](auto& Paths) { Paths.StreamingStores = Choice; });
    };
    const auto Staging = [&](TChoice Choice) {
        return With([=](auto& Paths) { Paths.StagedRows = Choice; });
    };
    std::vector<TTuningRow> Rows;
    for (const int Side : {1000, 4000}) {
        Rows.push_back({"AutomaticTileSide", "tiles_512", Side, 30, Tiles(512)});
        Rows.push_back({"AutomaticTileSide", "tiles_2048", Side, 30, Tiles(2048)});
        Rows.push_back({"AutomaticTileSide", "whole_rows", Side, 30, Tiles(-1)});
    }
    Rows.push_back({"LastCacheBytes", "streamed", 1024, 30, Streaming(TChoice::Always)});
    Rows.push_back({"LastCacheBytes", "not_streamed", 2000, 30, Streaming(TChoice::Never)});
    Rows.push_back(
        {"ResultBytesBeyondSharedSets", "streamed", 1024, 90, Streaming(TChoice::Always)});
    Rows.push_back(
        {"ResultBytesBeyondSharedSets", "not_streamed", 2048, 90, Streaming(TChoice::Never)});
    Rows.push_back({"StageBand", "not_staged", 1024, 90, Staging(TChoice::Never)});
    for (const int Side : {2048, 4096}) {
        Rows.push_back({"DeepStageBand", "not_staged", Side, 90, Staging(TChoice::Never)});
    }
    return Rows;
}

void RegisterTuning(const TCase& Case, const std::shared_ptr<QImage>& Picture,
                    const RotImg::TRasterSize& Size) {
    for (const TTuningRow& Row : TuningRows()) {
        if (Row.Side != Case.W || Row.Side != Case.H || Row.Angle != Case.Angle) {
            continue;
        }
        Register(Case, Row.Way, [Picture, Size, Case, Paths = Row.Paths](benchmark::State& State) {
            QImage Out = SharedResult(Size);
            for (auto _ : State) {
                RotImg::RotatePixels(PictureView(*Picture), Case.Angle, Felt, ResultView(Out),
                                     Paths);
                benchmark::DoNotOptimize(Out.constBits());
                benchmark::ClobberMemory();
            }
            CountPixels(State, Size, 1);
        });
    }
}

void RegisterCase(const TCase& Case) {
    auto Picture = SharedPicture(Case.W, Case.H);
    const RotImg::TRasterSize Size = RotImg::RotatedSize(Case.W, Case.H, Case.Angle);
    // A card is turned in less time than the threads take to start: it has no all-cores rows.
    const bool Picturesque = Case.W >= 1000;
    const int AllCores = RotImg::AllowedThreads();
    std::vector<int> ThreadCounts = {1};
    if (Picturesque && AllCores > 1) {
        ThreadCounts.push_back(AllCores);
    }
    const auto Suffix = [](int Threads) { return Threads > 1 ? "_all_cores" : ""; };
    RegisterFloors(Case, Size, ThreadCounts);

    for (const int Threads : ThreadCounts) {
        Register(Case, "RotatePixels" + std::string(Suffix(Threads)),
                 [Picture, Size, Case, Threads](benchmark::State& State) {
                     QImage Out = SharedResult(Size);
                     RotImg::TRenderPaths Paths;
                     Paths.Threads = Threads;
                     const TThreadsRanOn RanOn(State);
                     for (auto _ : State) {
                         RotImg::RotatePixels(PictureView(*Picture), Case.Angle, Felt,
                                              ResultView(Out), Paths);
                         benchmark::DoNotOptimize(Out.constBits());
                         benchmark::ClobberMemory();
                     }
                     CountPixels(State, Size, Threads);
                 });
    }
#ifdef CARDTABLE_BENCH_LINES
    if (Case.Angle == 90 && Picturesque && __builtin_cpu_supports("avx512f")) {
        for (const bool Reads : {true, false}) {
            Register(Case, Reads ? "line_reads_only" : "line_writes_only",
                     [Picture, Size, Reads](benchmark::State& State) {
                         QImage Out = MappedResult(Size);
                         for (auto _ : State) {
                             TouchQuarterTurnLines(*Picture, Out, Reads);
                             benchmark::ClobberMemory();
                         }
                         CountPixels(State, Size, 1);
                     });
        }
    }
#endif
    Register(Case, "per_pixel_loop", [Picture, Size, Case](benchmark::State& State) {
        QImage Out = MappedResult(Size);
        for (auto _ : State) {
            RotImg::RotatePixelsReference(PictureView(*Picture), Case.Angle, Felt, ResultView(Out));
            benchmark::DoNotOptimize(Out.constBits());
            benchmark::ClobberMemory();
        }
        CountPixels(State, Size, 1);
    });
    Register(Case, "QImage_transformed", [Picture, Size, Case](benchmark::State& State) {
        for (auto _ : State) {
            QImage Turned =
                Picture->transformed(QTransform().rotate(-Case.Angle), Qt::FastTransformation);
            benchmark::DoNotOptimize(Turned.constBits());
            benchmark::ClobberMemory();
        }
        CountPixels(State, Size, 1);
    });
    Register(Case, "QPainter_rotated", [Picture, Size, Case](benchmark::State& State) {
        QImage Out = MappedResult(Size);
        for (auto _ : State) {
            QPainter Painter(&Out);
            Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            Painter.fillRect(Out.rect(), QColor::fromRgb(Felt));
            Painter.translate(Size.Width / 2.0, Size.Height / 2.0);
            Painter.rotate(-Case.Angle);
            Painter.drawImage(QPointF(-Case.W / 2.0, -Case.H / 2.0), *Picture);
            Painter.end();
            benchmark::DoNotOptimize(Out.constBits());
            benchmark::ClobberMemory();
        }
        CountPixels(State, Size, 1);
    });
    RegisterTuning(Case, Picture, Size);
#ifdef CARDTABLE_BENCH_PIXMAN
    RegisterPixman(Case, Picture, Size);
#endif
#ifdef CARDTABLE_BENCH_OPENCV
    const int RotateCode = OpenCvRotateCode(Case.Angle);
    if (RotateCode >= 0) {
        // A right angle: the peer is what a user of OpenCV calls for it. It turns on one thread.
        Register(Case, "OpenCV_rotate", [Picture, Size, Case, RotateCode](benchmark::State& State) {
            const cv::Mat In(Case.H, Case.W, CV_8UC4, const_cast<uchar*>(Picture->constBits()),
                             static_cast<std::size_t>(Picture->bytesPerLine()));
            QImage Ours = MappedResult(Size);
            RotImg::RotatePixels(PictureView(*Picture), Case.Angle, Felt, ResultView(Ours));
            cv::Mat Out(Size.Height, Size.Width, CV_8UC4);
            cv::rotate(In, Out, RotateCode);
            const cv::Mat OursAsMat(Size.Height, Size.Width, CV_8UC4, Ours.bits(),
                                    static_cast<std::size_t>(Ours.bytesPerLine()));
            if (cv::norm(Out, OursAsMat, cv::NORM_INF) != 0) {
                State.SkipWithError("cv::rotate turns the other way than RotatePixels");
                return;
            }
            for (auto _ : State) {
                cv::rotate(In, Out, RotateCode);
                benchmark::DoNotOptimize(Out.data);
                benchmark::ClobberMemory();
            }
            CountPixels(State, Size, 1);
        });
    } else {
        for (const int Threads : ThreadCounts) {
            Register(Case, "OpenCV_warpAffine" + std::string(Suffix(Threads)),
                     [Picture, Size, Case, Threads](benchmark::State& State) {
                         cv::setNumThreads(Threads);
                         const cv::Mat In(Case.H, Case.W, CV_8UC4,
                                          const_cast<uchar*>(Picture->constBits()),
                                          static_cast<std::size_t>(Picture->bytesPerLine()));
                         cv::Mat Out(Size.Height, Size.Width, CV_8UC4);
                         cv::Mat Turn = cv::getRotationMatrix2D(
                             cv::Point2f(Case.W / 2.0f, Case.H / 2.0f), Case.Angle, 1.0);
                         Turn.at<double>(0, 2) += Size.Width / 2.0 - Case.W / 2.0;
                         Turn.at<double>(1, 2) += Size.Height / 2.0 - Case.H / 2.0;
                         const cv::Scalar Background(0x80, 0x80, 0x00, 0xFF);
                         for (auto _ : State) {
                             cv::warpAffine(In, Out, Turn, Out.size(), cv::INTER_NEAREST,
                                            cv::BORDER_CONSTANT, Background);
                             benchmark::DoNotOptimize(Out.data);
                             benchmark::ClobberMemory();
                         }
                         cv::setNumThreads(-1);
                         CountPixels(State, Size, Threads);
                     });
        }
    }
#endif
}

// The control leaves the renderer the choice of threads; a picture as large as the control's
// case is turned on every CPU allowed, so its rows are compared with floors on as many threads.
int AutomaticThreads(const RotImg::TRasterSize&) {
    return RotImg::AllowedThreads();
}

// The renderer's own choice of threads against one thread and all allowed, at every size and
// angle: the automatic row, and the all-threads row the cases below a picture's size have not
// had yet. An all-threads row asks for every CPU allowed; the renderer may take fewer where
// the bands are not worth a thread's wake.
void RegisterThreadChoiceCase(const TCase& Case) {
    auto Picture = SharedPicture(Case.W, Case.H);
    const RotImg::TRasterSize Size = RotImg::RotatedSize(Case.W, Case.H, Case.Angle);
    std::vector<std::pair<std::string, int>> Ways = {{"RotatePixels_automatic", 0}};
    if (Case.W < 1000) {
        Ways.emplace_back("RotatePixels_all_cores", RotImg::AllowedThreads());
    }
    for (const auto& [Way, Threads] : Ways) {
        Register(Case, Way, [Picture, Size, Case, Threads = Threads](benchmark::State& State) {
            QImage Out = SharedResult(Size);
            RotImg::TRenderPaths Paths;
            Paths.Threads = Threads;
            const TThreadsRanOn RanOn(State);
            for (auto _ : State) {
                RotImg::RotatePixels(PictureView(*Picture), Case.Angle, Felt, ResultView(Out),
                                     Paths);
                benchmark::DoNotOptimize(Out.constBits());
                benchmark::ClobberMemory();
            }
            CountPixels(State, Size, Threads);
        });
    }
}

// Per case, the automatic row's rate over the faster of the one-thread and all-threads rows,
// and the least of them: the choice of threads should cost no case more than a tenth.
void PrintThreadChoice(const BenchSummary::TCollectingReporter& Reporter) {
    std::printf(
        "\nThe automatic choice of threads against the faster of 1 and all allowed threads\n");
    double Least = 0;
    std::string LeastCase = "-";
    for (const auto& Automatic : Reporter.Results()) {
        if (Automatic.Way != "RotatePixels_automatic") {
            continue;
        }
        double One = 0;
        double All = 0;
        for (const auto& Other : Reporter.Results()) {
            if (Other.Case == Automatic.Case && Other.Way == "RotatePixels") {
                One = Other.Rate;
            } else if (Other.Case == Automatic.Case && Other.Way == "RotatePixels_all_cores") {
                All = Other.Rate;
            }
        }
        const double Best = std::max(One, All);
        if (Best <= 0) {
            continue;
        }
        const double Ratio = Automatic.Rate / Best;
        std::printf("%-28s automatic %9.1f  1 thread %9.1f  all %9.1f  ran on %4.1f  ratio %.3f\n",
                    Automatic.Case.c_str(), Automatic.Rate, One, All, Automatic.RanOn, Ratio);
        if (LeastCase == "-" || Ratio < Least) {
            Least = Ratio;
            LeastCase = Automatic.Case;
        }
    }
    std::printf("automatic threads: least ratio %.3f (%s), at least 0.9 wanted\n", Least,
                LeastCase.c_str());
}

// Four callers turning pictures at the same time, each on every CPU allowed, against one caller
// turning the same four one after another: callers that share the workers fairly get through
// four turns at once about as fast as one after another, where callers queued behind each other,
// or each left alone, would not.
void RegisterCallersAtOnce(int Side, double Angle) {
    constexpr int Callers = 4;
    const TCase Case{"callers_4_" + std::to_string(Side) + "x" + std::to_string(Side) + "/" +
                         std::to_string(static_cast<int>(Angle)) + "deg",
                     Side, Side, Angle};
    auto Picture = std::make_shared<QImage>(RandomPicture(Side, Side));
    const RotImg::TRasterSize Size = RotImg::RotatedSize(Side, Side, Angle);
    const int Threads = RotImg::AllowedThreads();
    for (const bool AtOnce : {true, false}) {
        Register(Case, AtOnce ? "RotatePixels_four_at_once" : "RotatePixels_one_after_another",
                 [Picture, Size, Case, Threads, AtOnce](benchmark::State& State) {
                     std::vector<QImage> Outs;
                     for (int Caller = 0; Caller < Callers; ++Caller) {
                         Outs.push_back(MappedResult(Size));
                     }
                     RotImg::TRenderPaths Paths;
                     Paths.Threads = Threads;
                     const auto Turn = [&](int Caller) {
                         RotImg::RotatePixels(PictureView(*Picture), Case.Angle, Felt,
                                              ResultView(Outs[static_cast<std::size_t>(Caller)]),
                                              Paths);
                     };
                     for (auto _ : State) {
                         if (AtOnce) {
                             std::vector<std::thread> Others;
                             for (int Caller = 1; Caller < Callers; ++Caller) {
                                 Others.emplace_back(Turn, Caller);
                             }
                             Turn(0);
                             for (std::thread& Other : Others) {
                                 Other.join();
                             }
                         } else {
                             for (int Caller = 0; Caller < Callers; ++Caller) {
                                 Turn(Caller);
                             }
                         }
                         benchmark::ClobberMemory();
                     }
                     CountPixels(State, {Size.Width * Callers, Size.Height}, Threads);
                 });
    }
}

// What the count of CPUs allowed costs a turn that asks for it.
void RegisterAllowedThreadsCost() {
    benchmark::RegisterBenchmark("threads/AllowedThreads", [](benchmark::State& State) {
        for (auto _ : State) {
            benchmark::DoNotOptimize(RotImg::AllowedThreads());
        }
    })->Unit(benchmark::kMicrosecond);
}

// The control's own turn of a large picture, turned back and forth as a drag turns a card,
// against the renderer's same turns of the same picture into a result already mapped, and
// against the same turns into a fresh bitmap every time.
void RegisterControlCase(int Side, double Angle) {
    const TCase Case{"control_" + std::to_string(Side) + "x" + std::to_string(Side) + "/" +
                         std::to_string(static_cast<int>(Angle)) + "deg",
                     Side, Side, Angle};
    auto Picture = std::make_shared<Vcl::TBitmap>();
    Picture->SetHandle(RandomPicture(Side, Side));
    const RotImg::TRasterSize Size = RotImg::RotatedSize(Side, Side, Angle);
    const int Threads = AutomaticThreads(Size);
    const Vcl::TColor Background = Picture->TransparentColor() & 0xFFFFFF;
    Register(Case, "RotatePixels", [Picture, Size, Case, Threads](benchmark::State& State) {
        QImage Out = MappedResult(Size);
        double Next = -Case.Angle;
        for (auto _ : State) {
            RotImg::RotatePixels(PictureView(Picture->Handle()), Next, Felt, ResultView(Out));
            Next = -Next;
            benchmark::DoNotOptimize(Out.constBits());
            benchmark::ClobberMemory();
        }
        CountPixels(State, Size, Threads);
    });
    Register(Case, "TRotateImage_SetAngle",
             [Picture, Size, Case, Threads](benchmark::State& State) {
                 RotImg::TRotateImage Control(nullptr);
                 Control.SetAutoSize(true);
                 Control.Picture()->SetGraphic(Picture.get());
                 // Its first turn maps the memory; the timed ones go back and forth between two
                 // angles of the same turned size.
                 Control.SetAngle(Case.Angle);
                 double Next = -Case.Angle;
                 for (auto _ : State) {
                     Control.SetAngle(Next);
                     Next = -Next;
                     benchmark::DoNotOptimize(Control.RotatedBitmap().Handle().constBits());
                     benchmark::ClobberMemory();
                 }
                 CountPixels(State, Size, Threads);
             });
    Register(Case, "RotateBitmap_fresh",
             [Picture, Size, Case, Threads, Background](benchmark::State& State) {
                 double Next = -Case.Angle;
                 for (auto _ : State) {
                     const std::unique_ptr<Vcl::TBitmap> Turned =
                         RotImg::RotateBitmap(*Picture, Background, Next);
                     Next = -Next;
                     benchmark::DoNotOptimize(Turned->Handle().constBits());
                     benchmark::ClobberMemory();
                 }
                 CountPixels(State, Size, Threads);
             });
}

// The processor's name as the system reports it, so that a table says where it was measured.
std::string ProcessorName() {
    std::ifstream Info("/proc/cpuinfo");
    for (std::string Line; std::getline(Info, Line);) {
        const std::size_t Colon = Line.find(':');
        const std::size_t Name =
            Colon == std::string::npos ? Colon : Line.find_first_not_of(" \t", Colon + 1);
        if (Line.rfind("model name", 0) == 0 && Name != std::string::npos) {
            return Line.substr(Name);
        }
    }
    return "unknown";
}

bool WideVectors() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

} // namespace

int main(int argc, char** argv) {
    // The toolkit's raster engine and the control need an application object, not a screen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication Application(argc, argv);
    // The page of measurements this run writes, if asked for; the library rejects no option but
    // would take this one for a benchmark's.
    std::string PagePath;
    std::string Command = "rotimg_bench";
    for (int Index = 1; Index < argc; ++Index) {
        const std::string Option = argv[Index];
        const std::string Page = "--performance_page=";
        if (Option.rfind(Page, 0) == 0) {
            PagePath = Option.substr(Page.size());
            std::copy(argv + Index + 1, argv + argc + 1, argv + Index);
            --argc;
            --Index;
        } else {
            Command += " " + Option;
        }
    }
    benchmark::Initialize(&argc, argv);
    PerformancePage::TRun Run;
    Run.Command = Command;
    const auto Note = [&Run](const TCase& Case) {
        const RotImg::TRasterSize Size = RotImg::RotatedSize(Case.W, Case.H, Case.Angle);
        Run.Sizes[Case.Name] = {static_cast<double>(Case.W) * Case.H,
                                static_cast<double>(Size.Width) * Size.Height};
        for (const TTuningRow& Row : TuningRows()) {
            if (Row.Side == Case.W && Row.Side == Case.H && Row.Angle == Case.Angle) {
                Run.Figures.push_back({Row.Figure, Case.Name, Row.Way});
            }
        }
    };
    // Sides that are powers of two next to sides that are not: rows of 4 KiB, 8 KiB and 16 KiB
    // put the rows a quarter turn reads together into the same cache sets.
    for (const int Side : {1000, 1024, 2000, 2048, 4000, 4096, 4100}) {
        for (const double Angle : {30.0, 90.0}) {
            const std::string Name = "picture_" + std::to_string(Side) + "x" + std::to_string(Side);
            const TCase Case{Name + "/" + std::to_string(static_cast<int>(Angle)) + "deg", Side,
                             Side, Angle};
            RegisterCase(Case);
            RegisterThreadChoiceCase(Case);
            Note(Case);
        }
    }
    for (const double Angle : {30.0, 90.0}) {
        const TCase Case{"card_139x213/" + std::to_string(static_cast<int>(Angle)) + "deg", 139,
                         213, Angle};
        RegisterCase(Case);
        RegisterThreadChoiceCase(Case);
        Note(Case);
    }
    RegisterCallersAtOnce(3000, 33.3);
    RegisterAllowedThreadsCost();
    for (const double Angle : {30.0, 90.0}) {
        RegisterControlCase(4096, Angle);
    }
    BenchSummary::TCollectingReporter Reporter("Mpixel/s");
    Reporter.ListWaysInOrder({"floor",
                              "floor_streamed",
                              "RotatePixels",
                              "floor_all_cores",
                              "floor_streamed_all_cores",
                              "RotatePixels_all_cores",
                              "RotatePixels_automatic",
                              "RotatePixels_four_at_once",
                              "RotatePixels_one_after_another",
                              "line_reads_only",
                              "line_writes_only",
                              "per_pixel_loop",
                              "QImage_transformed",
                              "QPainter_rotated",
                              "pixman_nearest",
                              "OpenCV_rotate",
                              "OpenCV_warpAffine",
                              "OpenCV_warpAffine_all_cores",
                              "TRotateImage_SetAngle",
                              "RotateBitmap_fresh"});
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
#ifdef CARDTABLE_BENCH_STREAM
    const char* StreamStores = WidestStreamCopy().second;
#else
    const char* StreamStores = "none";
#endif
    char Machine[512];
    std::snprintf(Machine, sizeof Machine,
                  "processor: %s, CPUs allowed: %d of %u, vector gathers: %s, 16-lane vectors: %s, "
                  "streaming stores: %s",
                  ProcessorName().c_str(), RotImg::AllowedThreads(),
                  std::thread::hardware_concurrency(),
                  RotImg::VectorSamplingAvailable() ? "yes" : "no", WideVectors() ? "yes" : "no",
                  StreamStores);
    Run.Machine = Machine;
    std::printf("\n%s\n", Machine);
    Reporter.PrintRatios(
        {"floor", "floor_streamed", "floor_all_cores", "floor_streamed_all_cores"},
        "Output Mpixel/s and ratio to the floor: the faster of reading the picture "
        "once and writing the result once, with plain or streaming stores, on as "
        "many threads");
    PrintThreadChoice(Reporter);
    std::printf("\nFour callers at once against the same four turns one after another\n");
    Reporter.PrintVersus("RotatePixels_four_at_once", "RotatePixels_one_after_another");
    std::printf("\nRotatePixels against its peers\n");
    Reporter.PrintVersus("RotatePixels", "QImage_transformed");
    Reporter.PrintVersus("RotatePixels", "per_pixel_loop");
    Reporter.PrintVersus("RotatePixels", "pixman_nearest");
    Reporter.PrintVersus("RotatePixels", "OpenCV_rotate");
    Reporter.PrintVersus("RotatePixels", "OpenCV_warpAffine");
    Reporter.PrintVersus("RotatePixels_all_cores", "OpenCV_warpAffine_all_cores");
    std::printf("\nThe control's own turns against the renderer's turn of the same picture\n");
    Reporter.PrintVersus("TRotateImage_SetAngle", "RotatePixels");
    Reporter.PrintVersus("RotateBitmap_fresh", "RotatePixels");
    if (!PagePath.empty() &&
        !PerformancePage::TPage(Reporter.Results(), std::move(Run)).Write(PagePath)) {
        return 1;
    }
    return 0;
}
