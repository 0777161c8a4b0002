// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchSummary.h"

// docs/performance.md, written from one run of the renderer's bench: the turns against their
// floor, quarter turns against general turns per picture pixel, the peers, and the tuned figures
// of rastercore/Tuning.h measured again against the paths they rule out.
namespace PerformancePage {

// Holds areas, not sides: a 1000 x 1000 picture is stored as 1000000. They are doubles, so
// dividing one case's count by another's keeps its fraction.
struct TCaseSize {
    double PicturePixels;
    double ResultPixels;
};

// A figure's row: the way that forces what the figure rules out, against the automatic turn.
struct TFigureRow {
    // Case and Way together must equal the strings a result carries, since TunedFigures looks the
    // forced row up by exactly this pair.
    std::string Figure;
    std::string Case;
    std::string Way;
};

// Sizes is keyed by the case's name with its angle, such as "picture_1000x1000/30deg", the same
// text that results carry in Case. As a map it is sorted by that text, which sets the order of the
// rows in every table but that of the tuned figures.
struct TRun {
    std::string Command;
    std::string Machine;
    std::map<std::string, TCaseSize> Sizes;
    std::vector<TFigureRow> Figures;
};

using TResult = BenchSummary::TCollectingReporter::TResult;

// Keeps a reference to the results but takes the run over as its own, so the vector of results
// must outlive the page and stay unchanged while it is written.
class TPage {
public:
    TPage(const std::vector<TResult>& Results, TRun Run)
        : FResults(Results), FRun(std::move(Run)) {}

    // Replaces whatever stood at Path. It gives false when the file cannot be opened or when
    // closing it fails.
    bool Write(const std::string& Path) const {
        std::FILE* Out = std::fopen(Path.c_str(), "w");
        if (Out == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", Path.c_str());
            return false;
        }
        Intro(Out);
        Floors(Out);
        PerPicturePixel(Out);
        Peers(Out);
        TunedFigures(Out);
        // Closing flushes the text still buffered, so a write that fails only at that point is
        // still reported to the caller.
        return std::fclose(Out) == 0;
    }

private:
    // Matches both names exactly and takes the first hit. A null result is ordinary, not an error:
    // a filtered run or a build without one of the peer libraries lacks those rows, and Rate and
    // Ratio print "-" for them.
    const TResult* Find(const std::string& Case, const std::string& Way) const {
        for (const TResult& Result : FResults) {
            if (Result.Case == Case && Result.Way == Way) {
                return &Result;
            }
        }
        return nullptr;
    }

    // The faster of the case's floors on as many threads.
    const TResult* FloorOf(const std::string& Case, const std::string& Suffix) const {
        const TResult* Plain = Find(Case, "floor" + Suffix);
        const TResult* Streamed = Find(Case, "floor_streamed" + Suffix);
        // Without a plain floor the streamed one is returned, which may itself be null. On equal
        // rates the plain floor wins; with 900 plain and 1200 streamed the streamed one is taken.
        if (Plain == nullptr || (Streamed != nullptr && Streamed->Rate > Plain->Rate)) {
            return Streamed;
        }
        return Plain;
    }

    // The cases this run measured, by name.
    std::vector<std::string> Cases() const {
        std::vector<std::string> Names;
        // Goes through the noted sizes rather than the results, so cases that main never notes,
        // such as the "control_" ones, stay off the page even though they have a RotatePixels row.
        for (const auto& [Name, Size] : FRun.Sizes) {
            if (Find(Name, "RotatePixels") != nullptr) {
                Names.push_back(Name);
            }
        }
        return Names;
    }

    static std::string Rate(const TResult* Result) {
        char Text[32] = "-";
        if (Result != nullptr) {
            std::snprintf(Text, sizeof Text, "%.0f", Result->Rate);
        }
        return Text;
    }

    // Scale multiplies the upper rate before the division: 1500 over 1200 gives "1.25", and with a
    // Scale of 2 "2.50". A missing row or a rate of zero below the line leaves "-".
    static std::string Ratio(const TResult* Of, const TResult* To, double Scale = 1) {
        char Text[32] = "-";
        if (Of != nullptr && To != nullptr && To->Rate > 0) {
            std::snprintf(Text, sizeof Text, "%.2f", Of->Rate * Scale / To->Rate);
        }
        return Text;
    }

    void Intro(std::FILE* Out) const {
        std::fprintf(Out,
                     "# Performance of the turned bitmap\n\n"
                     "Written by `make bench` from its own run; edit the bench "
                     "(bench/PerformancePage.h), not this page.\n\n"
                     "- Run: `%s`\n- Machine: %s\n\n"
                     "Rates are Mpixel/s of the turned bitmap, each the median of the run's "
                     "repetitions. The floor of a case reads the picture once and writes the "
                     "result once, in step (`floor` with plain stores, `floor_streamed` with "
                     "streaming ones); a ratio is to the faster of the two on as many threads, "
                     "named beside it.\n",
                     FRun.Command.c_str(), FRun.Machine.c_str());
    }

    void Floors(std::FILE* Out) const {
        std::fprintf(Out, "\n## Turns against their floor\n\n"
                          "| case | 1 thread | ratio | floor | all threads (ran on) | ratio | "
                          "floor |\n|---|---:|---:|---|---:|---:|---|\n");
        for (const std::string& Case : Cases()) {
            const TResult* One = Find(Case, "RotatePixels");
            const TResult* All = Find(Case, "RotatePixels_all_cores");
            const TResult* OneFloor = FloorOf(Case, "");
            const TResult* AllFloor = FloorOf(Case, "_all_cores");
            // Stays empty without an all-threads row, so that cell reads just "-"; otherwise it
            // adds, for example, " (16, 14.2)" after the rate.
            char Threads[48] = "";
            if (All != nullptr) {
                std::snprintf(Threads, sizeof Threads, " (%d, %.1f)", All->Threads, All->RanOn);
            }
            // A card has an all-threads turn but floors on one thread only, so its last two cells
            // are "-" beside a real rate.
            std::fprintf(Out, "| %s | %s | %s | %s | %s%s | %s | %s |\n", Case.c_str(),
                         Rate(One).c_str(), Ratio(One, OneFloor).c_str(),
                         OneFloor != nullptr ? OneFloor->Way.c_str() : "-", Rate(All).c_str(),
                         Threads, Ratio(All, AllFloor).c_str(),
                         AllFloor != nullptr ? AllFloor->Way.c_str() : "-");
        }
    }

    // Both turns place every picture pixel once; the quarter turn's result is the picture's
    // size, the general turn's larger. Per picture pixel, rate x picture / result.
    void PerPicturePixel(std::FILE* Out) const {
        std::fprintf(Out, "\n## Quarter turns against 30° turns, per picture pixel\n\n"
                          "| picture | 90° / 30°, 1 thread | 90° / 30°, all threads |\n"
                          "|---|---:|---:|\n");
        for (const std::string& Case : Cases()) {
            // Only the 30° cases start a row, which gives one row per picture; the 90° partner is
            // found by swapping the end of the name.
            const std::size_t Slash = Case.rfind("/30deg");
            if (Slash == std::string::npos) {
                continue;
            }
            const std::string Picture = Case.substr(0, Slash);
            const std::string Quarter = Picture + "/90deg";
            // Checked first because at() below throws on a missing key.
            if (FRun.Sizes.count(Quarter) == 0) {
                continue;
            }
            // (90° rate / its result) / (30° rate / its result), for the same picture.
            const double Scale =
                FRun.Sizes.at(Case).ResultPixels / FRun.Sizes.at(Quarter).ResultPixels;
            // With 1000000 result pixels at 90° and 1870000 at 30°, Scale is 1.87. Equal rates
            // then print 1.87, as the quarter turn gets through the same picture in that much less
            // time.
            std::fprintf(
                Out, "| %s | %s | %s |\n", Picture.c_str(),
                Ratio(Find(Quarter, "RotatePixels"), Find(Case, "RotatePixels"), Scale).c_str(),
                Ratio(Find(Quarter, "RotatePixels_all_cores"), Find(Case, "RotatePixels_all_cores"),
                      Scale)
                    .c_str());
        }
    }

    void Peers(std::FILE* Out) const {
        // These must be the way names given at registration, or a column holds nothing but "-".
        // OpenCV_rotate is registered for right angles and OpenCV_warpAffine for the others, so
        // each row fills at most one of the two.
        const std::vector<std::string> Peers = {"QImage_transformed", "QPainter_rotated",
                                                "pixman_nearest",     "OpenCV_rotate",
                                                "OpenCV_warpAffine",  "per_pixel_loop"};
        std::fprintf(Out, "\n## RotatePixels over its peers, one thread\n\n| case |");
        for (const std::string& Peer : Peers) {
            std::fprintf(Out, " %s |", Peer.c_str());
        }
        std::fprintf(Out, "\n|---|");
        // Counted from the same list as the header and the cells, so a peer added there keeps the
        // table's columns in step.
        for (std::size_t Index = 0; Index < Peers.size(); ++Index) {
            std::fprintf(Out, "---:|");
        }
        std::fprintf(Out, "\n");
        for (const std::string& Case : Cases()) {
            std::fprintf(Out, "| %s |", Case.c_str());
            for (const std::string& Peer : Peers) {
                std::fprintf(Out, " %s |",
                             Ratio(Find(Case, "RotatePixels"), Find(Case, Peer)).c_str());
            }
            std::fprintf(Out, "\n");
        }
    }

    void TunedFigures(std::FILE* Out) const {
        std::fprintf(Out, "\n## The tuned figures measured again\n\n"
                          "Each figure of rastercore/Tuning.h that decides a case's path, against "
                          "the path it rules out, forced on one thread.\n\n"
                          "| figure | case | forced | Mpixel/s | automatic | automatic / forced |\n"
                          "|---|---|---|---:|---:|---:|\n");
        // Rows come in the order main noted them. Both sides ran on one thread, so a last column
        // above 1 means the automatic path beat the forced one.
        for (const TFigureRow& Row : FRun.Figures) {
            const TResult* Forced = Find(Row.Case, Row.Way);
            const TResult* Automatic = Find(Row.Case, "RotatePixels");
            // Drops the row only when neither side ran; with one of them present it is printed
            // with "-" for the other.
            if (Forced == nullptr && Automatic == nullptr) {
                continue;
            }
            std::fprintf(Out, "| %s | %s | %s | %s | %s | %s |\n", Row.Figure.c_str(),
                         Row.Case.c_str(), Row.Way.c_str(), Rate(Forced).c_str(),
                         Rate(Automatic).c_str(), Ratio(Automatic, Forced).c_str());
        }
    }

    const std::vector<TResult>& FResults;
    TRun FRun;
};

} // namespace PerformancePage
