// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#ifdef CARDTABLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "BenchSummary.h"
#include "rastercore/RotatePixels.h"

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

// A result bitmap with its pages already mapped, as the memcpy floor's buffers are: a fresh
// QImage leaves them unmapped, and the first turn into it would pay for mapping the whole
// bitmap (tens of milliseconds at 4096², more than the turn itself) in a run of a few turns.
QImage MappedResult(const RotImg::TRasterSize& Size) {
    QImage Out(Size.Width, Size.Height, QImage::Format_RGB32);
    Out.fill(0);
    return Out;
}

struct TCase {
    std::string Name;
    int W;
    int H;
    double Angle;
};

// Every way is counted on the output pixels of our turn, so the rates compare the same work.
void CountPixels(benchmark::State& State, const RotImg::TRasterSize& Size) {
    State.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(State.iterations()) * Size.Width * Size.Height / 1e6,
                           benchmark::Counter::kIsRate);
}

void Register(const TCase& Case, const std::string& Way,
              std::function<void(benchmark::State&)> Body) {
    benchmark::RegisterBenchmark((Case.Name + "/" + Way).c_str(), std::move(Body))
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

void RegisterCase(const TCase& Case) {
    auto Picture = std::make_shared<QImage>(RandomPicture(Case.W, Case.H));
    const RotImg::TRasterSize Size = RotImg::RotatedSize(Case.W, Case.H, Case.Angle);
    const bool Large = static_cast<long long>(Size.Width) * Size.Height > (1 << 20);

    Register(Case, "memcpy", [Size](benchmark::State& State) {
        const std::size_t Bytes = static_cast<std::size_t>(Size.Width) * Size.Height * 4;
        std::vector<std::uint8_t> From(Bytes, 7);
        std::vector<std::uint8_t> To(Bytes);
        for (auto _ : State) {
            std::memcpy(To.data(), From.data(), Bytes);
            benchmark::DoNotOptimize(To.data());
            benchmark::ClobberMemory();
        }
        CountPixels(State, Size);
    });
    // Beyond four million pixels the renderer splits a turn over the cores by itself.
    const bool Split = static_cast<long long>(Size.Width) * Size.Height > (1 << 22);
    if (Split) {
        // The floor of the all-cores rows: the same copy in one band a core, on fresh threads
        // as the renderer starts them.
        Register(Case, "memcpy_all_cores", [Size](benchmark::State& State) {
            const std::size_t Bytes = static_cast<std::size_t>(Size.Width) * Size.Height * 4;
            std::vector<std::uint8_t> From(Bytes, 7);
            std::vector<std::uint8_t> To(Bytes);
            const std::size_t Bands = std::max(1u, std::thread::hardware_concurrency());
            for (auto _ : State) {
                std::vector<std::thread> Workers;
                for (std::size_t Band = 0; Band < Bands; ++Band) {
                    Workers.emplace_back([&, Band] {
                        const std::size_t First = Bytes * Band / Bands;
                        const std::size_t End = Bytes * (Band + 1) / Bands;
                        std::memcpy(To.data() + First, From.data() + First, End - First);
                    });
                }
                for (std::thread& Worker : Workers) {
                    Worker.join();
                }
                benchmark::DoNotOptimize(To.data());
                benchmark::ClobberMemory();
            }
            CountPixels(State, Size);
        });
    }
    Register(Case, "RotatePixels", [Picture, Size, Case](benchmark::State& State) {
        QImage Out = MappedResult(Size);
        RotImg::TRenderPaths OneCore;
        OneCore.Threads = 1;
        for (auto _ : State) {
            RotImg::RotatePixels(PictureView(*Picture), Case.Angle, Felt, ResultView(Out), OneCore);
            benchmark::DoNotOptimize(Out.constBits());
            benchmark::ClobberMemory();
        }
        CountPixels(State, Size);
    });
    if (Large) {
        Register(Case, "RotatePixels_all_cores", [Picture, Size, Case](benchmark::State& State) {
            QImage Out = MappedResult(Size);
            for (auto _ : State) {
                RotImg::RotatePixels(PictureView(*Picture), Case.Angle, Felt, ResultView(Out));
                benchmark::DoNotOptimize(Out.constBits());
                benchmark::ClobberMemory();
            }
            CountPixels(State, Size);
        });
    }
#ifdef CARDTABLE_BENCH_LINES
    if (Case.Angle == 90 && Case.W >= 1000 && __builtin_cpu_supports("avx512f")) {
        for (const bool Reads : {true, false}) {
            Register(Case, Reads ? "line_reads_only" : "line_writes_only",
                     [Picture, Size, Reads](benchmark::State& State) {
                         QImage Out = MappedResult(Size);
                         for (auto _ : State) {
                             TouchQuarterTurnLines(*Picture, Out, Reads);
                             benchmark::ClobberMemory();
                         }
                         CountPixels(State, Size);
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
        CountPixels(State, Size);
    });
    Register(Case, "QImage_transformed", [Picture, Size, Case](benchmark::State& State) {
        for (auto _ : State) {
            QImage Turned =
                Picture->transformed(QTransform().rotate(-Case.Angle), Qt::FastTransformation);
            benchmark::DoNotOptimize(Turned.constBits());
            benchmark::ClobberMemory();
        }
        CountPixels(State, Size);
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
        CountPixels(State, Size);
    });
#ifdef CARDTABLE_BENCH_OPENCV
    for (const bool AllCores : {false, true}) {
        if (AllCores && !Large) {
            continue;
        }
        Register(Case, AllCores ? "OpenCV_warpAffine_all_cores" : "OpenCV_warpAffine",
                 [Picture, Size, Case, AllCores](benchmark::State& State) {
                     cv::setNumThreads(AllCores ? cv::getNumberOfCPUs() : 1);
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
                     CountPixels(State, Size);
                 });
    }
#endif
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
    // The toolkit's raster engine needs an application object for its painters, not a screen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Sides that are powers of two next to sides that are not: rows of 4 KiB and 16 KiB put
    // the rows a quarter turn reads together into the same cache sets.
    for (const auto& [Name, W, H] :
         {std::tuple{"card_139x213", 139, 213}, std::tuple{"picture_1000x1000", 1000, 1000},
          std::tuple{"picture_1024x1024", 1024, 1024}, std::tuple{"picture_4000x4000", 4000, 4000},
          std::tuple{"picture_4096x4096", 4096, 4096}}) {
        for (const double Angle : {30.0, 90.0}) {
            RegisterCase({std::string(Name) + "/" + std::to_string(static_cast<int>(Angle)) + "deg",
                          W, H, Angle});
        }
    }
    BenchSummary::TCollectingReporter Reporter("Mpixel/s");
    Reporter.ListWaysInOrder({"memcpy", "RotatePixels", "memcpy_all_cores",
                              "RotatePixels_all_cores", "line_reads_only", "line_writes_only",
                              "per_pixel_loop", "QImage_transformed", "QPainter_rotated",
                              "OpenCV_warpAffine", "OpenCV_warpAffine_all_cores"});
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    std::printf("\nprocessor: %s, threads: %u, vector gathers: %s, 16-lane vectors: %s\n",
                ProcessorName().c_str(), std::thread::hardware_concurrency(),
                RotImg::VectorSamplingAvailable() ? "yes" : "no", WideVectors() ? "yes" : "no");
    Reporter.PrintRatios("memcpy", "Output Mpixel/s and ratio to memcpy of the same size");
    std::printf("\nAll cores against the all-cores memcpy of the same size\n");
    Reporter.PrintVersus("RotatePixels_all_cores", "memcpy_all_cores");
    Reporter.PrintVersus("OpenCV_warpAffine_all_cores", "memcpy_all_cores");
    std::printf("\nRotatePixels against its peers\n");
    Reporter.PrintVersus("RotatePixels", "QImage_transformed");
    Reporter.PrintVersus("RotatePixels", "per_pixel_loop");
    Reporter.PrintVersus("RotatePixels_all_cores", "OpenCV_warpAffine_all_cores");
    Reporter.PrintVersus("RotatePixels", "OpenCV_warpAffine");
    return 0;
}
