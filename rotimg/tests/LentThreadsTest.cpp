// SPDX-License-Identifier: MIT
// A host lends the renderer its own threads: the turns of a large picture run on a QThreadPool
// the host owns, give the same pixels as on one thread, and go back to the renderer's own
// workers once the host takes its runner back.
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "rastercore/RotatePixels.h"
#include "rastercore/Workers.h"

namespace {

constexpr std::uint32_t Felt = 0xFF008080u;

// The pool's threads run bands beside the caller, as many as the pool will start at once; the
// caller runs bands too, so that a pool with no thread free still ends the job.
void RunOnPool(QThreadPool& Pool, int Bands, int Threads, RotImg::TBandRoutine Routine,
               void* Context) {
    std::atomic<int> Next{0};
    const auto RunBands = [&] {
        for (int Band = Next++; Band < Bands; Band = Next++) {
            Routine(Context, Band);
        }
    };
    QSemaphore Ended;
    int Helpers = 0;
    while (Helpers < Threads - 1 && Pool.tryStart([&] {
        RunBands();
        Ended.release();
    })) {
        ++Helpers;
    }
    RunBands();
    Ended.acquire(Helpers);
}

std::vector<std::uint32_t> Turn(const std::vector<std::uint32_t>& Picture, int W, int H,
                                long double Angle, int Threads) {
    const RotImg::TRasterSize Size = RotImg::RotatedSize(W, H, Angle);
    std::vector<std::uint32_t> Result(static_cast<std::size_t>(Size.Width) * Size.Height);
    RotImg::TRenderPaths Paths;
    Paths.Threads = Threads;
    RotImg::RotatePixels({Picture.data(), W, W, H}, Angle, Felt,
                         {Result.data(), Size.Width, Size.Width, Size.Height}, Paths);
    return Result;
}

} // namespace

class LentThreadsTest : public QObject {
    Q_OBJECT
private slots:
    void turnsRunOnTheHostsPoolUntilItIsTakenBack() {
        constexpr int W = 2200;
        constexpr int H = 2000;
        std::vector<std::uint32_t> Picture(static_cast<std::size_t>(W) * H);
        for (std::size_t At = 0; At < Picture.size(); ++At) {
            Picture[At] = static_cast<std::uint32_t>(At * 2654435761u) | 0xFF000000u;
        }
        QThreadPool Pool;
        Pool.setMaxThreadCount(3);
        std::mutex Lock;
        QSet<QThread*> PoolThreads;
        int Jobs = 0;
        int MostThreadsAsked = 0;
        RotImg::LendBandRunner(
            [&](int Bands, int Threads, RotImg::TBandRoutine Routine, void* Context) {
                {
                    const std::lock_guard Guard(Lock);
                    ++Jobs;
                    MostThreadsAsked = std::max(MostThreadsAsked, Threads);
                }
                struct TSeen {
                    RotImg::TBandRoutine Routine;
                    void* Context;
                    std::mutex& Lock;
                    QSet<QThread*>& Threads;
                    QThread* Caller;
                } Seen{Routine, Context, Lock, PoolThreads, QThread::currentThread()};
                RunOnPool(
                    Pool, Bands, Threads,
                    [](void* Of, int Band) {
                        auto& See = *static_cast<TSeen*>(Of);
                        if (QThread::currentThread() != See.Caller) {
                            const std::lock_guard Guard(See.Lock);
                            See.Threads.insert(QThread::currentThread());
                        }
                        See.Routine(See.Context, Band);
                    },
                    &Seen);
            });
        for (const long double Angle : {30.0L, 90.0L}) {
            const std::vector<std::uint32_t> Alone = Turn(Picture, W, H, Angle, 1);
            QCOMPARE(Jobs, Angle == 30.0L ? 0 : 1);
            QVERIFY2(Turn(Picture, W, H, Angle, 4) == Alone,
                     "a turn on the host's threads differs from the turn on one thread");
        }
        QCOMPARE(Jobs, 2);
        QCOMPARE(MostThreadsAsked, 4);
        QVERIFY2(!PoolThreads.isEmpty(), "no band ran on the host's pool");
        QVERIFY(PoolThreads.size() <= 3);

        RotImg::LendBandRunner({});
        QVERIFY(Turn(Picture, W, H, 30.0L, 4) == Turn(Picture, W, H, 30.0L, 1));
        QCOMPARE(Jobs, 2);
    }
};

QTEST_GUILESS_MAIN(LentThreadsTest)
#include "LentThreadsTest.moc"
