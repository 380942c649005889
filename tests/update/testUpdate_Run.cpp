// TUpdateRun against the bench server in the same process: the run's own lifetime rules (a run
// deleted in mid-package, a run whose receiver deletes it at its end, a second start while
// running). The protocol cases run against the server binary in testUpdate_Server.cpp.
#include "unitUpdate_Run.h"
#include "unitUpdateServer.h"

#include "unitTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

struct Bench {
    QString root;
    std::unique_ptr<updsrv::TUpdateServer> server;
    TUpdateRunOptions options;

    explicit Bench(const QString& name, const updsrv::TServerMode& mode = {})
    {
        root = testsupport::scratchDir(name);
        QString error;
        std::vector<updsrv::TServedPackage> packages;
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow; a failure is recorded and the construction goes on.
        EXPECT_TRUE(updsrv::WriteSampleFolder(root + "/served", &error)) << error.toStdString();
        EXPECT_TRUE(updsrv::LoadPackages(root + "/served", &packages, &error)) << error.toStdString();
        server = std::make_unique<updsrv::TUpdateServer>(std::move(packages), mode, QString());
        // Port 0 lets the system choose a free port; the options take the port that Listen
        // returns.
        options.port = server->Listen(0);
        options.updateDirectory = root + "/Update";
    }
};

// Reports nothing when the limit passes, so the caller has to check the condition again
// afterwards.
void waitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

TEST(UpdateRun, ListsAndFetchesAndRefusesASecondStart)
{
    Bench bench("run-list");
    ASSERT_NE(bench.options.port, 0);
    TUpdateRun run;
    ASSERT_TRUE(run.StartList(bench.options));
    // The test processes no events between the two starts, so the first run is still under way
    // however quick the server is.
    EXPECT_FALSE(run.StartList(bench.options));
    waitUntil([&] { return !run.IsRunning(); });
    ASSERT_EQ(run.LastResult().kind, TUpdateRunResult::Kind::Listed);
    ASSERT_EQ(run.Packages().Count(), 2);
    ASSERT_TRUE(run.StartFetch(bench.options, run.Packages().At(0)));
    waitUntil([&] { return !run.IsRunning(); });
    ASSERT_EQ(run.LastResult().kind, TUpdateRunResult::Kind::Saved) << run.LastResult().message.toStdString();
    EXPECT_EQ(QFileInfo(run.LastResult().savedPath).size(), qint64(run.Packages().At(0).size));
}

TEST(UpdateRun, ARunDeletedInMidPackageLeavesNoFile)
{
    updsrv::TServerMode mode;
    mode.stall = true;
    Bench bench("run-deleted", mode);
    auto run = std::make_unique<TUpdateRun>();
    bool finished = false;
    QObject::connect(run.get(), &TUpdateRun::Finished, [&] { finished = true; });
    ASSERT_TRUE(run->StartFetch(bench.options, {101, "setup.bin", "Setup", "1", 1234567}));
    // 300 ms lets the fetch get under way and stays far below the client's waiting time of 3000
    // ms, so the run has not timed out by itself.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(run->IsRunning());
    run.reset();
    EXPECT_FALSE(finished);
    QCoreApplication::processEvents();
    // An Update folder that was not created also gives an empty list; the Hidden filter makes a
    // hidden temporary file count as a leftover.
    EXPECT_TRUE(QDir(bench.options.updateDirectory).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(UpdateRun, AReceiverMayDeleteTheRunAtItsEnd)
{
    Bench bench("run-receiver");
    QPointer<TUpdateRun> run = new TUpdateRun;
    // The run is deleted inside its own signal, so TUpdateRun must not touch its members once
    // Finished has been emitted. The QPointer turns null with the deletion, and that ends the
    // wait.
    QObject::connect(run.data(), &TUpdateRun::Finished, run.data(), [&] { delete run.data(); });
    ASSERT_TRUE(run->StartList(bench.options));
    waitUntil([&] { return run.isNull(); });
    EXPECT_TRUE(run.isNull());
}
