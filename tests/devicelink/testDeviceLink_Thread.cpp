// The thread registry: registration, release of running and ended threads, the on-empty callback.
#include "unitService_Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> g_freed{0};

class Worker : public TkxThread {
public:
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    std::atomic<bool> afterRan{false};
    bool throwInBody = false;
    std::atomic<bool> handled{false};
    ~Worker() override { ++g_freed; }

protected:
    void Execute() override
    {
        running = true;
        if (throwInBody) throw std::runtime_error("body");
        // Ends only when told, even after Terminate: the object must outlive the release.
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void HandleException(const std::exception&) override { handled = true; }
    void AfterExecute() override { afterRan = true; }
};

bool Eventually(const std::function<bool()>& f)
{
    for (int i = 0; i < 5000; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

TEST(ThreadManager, ReleasingARunningThreadKeepsItUntilItsBodyEnds)
{
    TkxThreadManager m(4);
    g_freed = 0;
    auto* w = new Worker;
    const std::uint32_t key = m.RegisterThread(w, true);
    EXPECT_EQ(w->Key(), key);
    EXPECT_EQ(m.LiveCount(), 1);
    ASSERT_TRUE(Eventually([&] { return w->running.load(); }));
    m.ReleaseThread(key);  // still running: told to terminate, kept alive
    EXPECT_TRUE(w->Terminated());
    EXPECT_EQ(g_freed.load(), 0);
    EXPECT_EQ(m.LiveCount(), 1);
    EXPECT_TRUE(w->WaitForTerminate(0));
    w->release = true;  // the body ends; its own release frees it
    EXPECT_TRUE(m.WaitEmpty(5000));
    EXPECT_TRUE(Eventually([&] { return g_freed.load() == 1; }));
}

TEST(ThreadManager, OnExitedRunsOnceTheReleasedThreadHasFreedItself)
{
    // Whoever waits for a link to end may drop what the link's destructor still lets go of (its
    // channel, its backend): the notice comes after the free, not at the body's end.
    TkxThreadManager m(4);
    g_freed = 0;
    std::atomic<int> freedAtNotice{-1};
    auto* w = new Worker;
    w->SetOnExited([&] { freedAtNotice = g_freed.load(); });
    const std::uint32_t key = m.RegisterThread(w, true);
    ASSERT_TRUE(Eventually([&] { return w->running.load(); }));
    m.ReleaseThread(key);
    w->release = true;
    ASSERT_TRUE(Eventually([&] { return freedAtNotice.load() >= 0; }));
    EXPECT_EQ(freedAtNotice.load(), 1);
    EXPECT_TRUE(m.WaitEmpty(5000));
}

TEST(ThreadManager, KeysBucketsAndOnEmpty)
{
    TkxThreadManager m(2);
    g_freed = 0;
    std::atomic<int> emptied{0};
    m.SetOnEmpty([&] { ++emptied; });
    std::vector<Worker*> ws;
    std::vector<std::uint32_t> keys;
    for (int i = 0; i < 5; ++i) {
        ws.push_back(new Worker);
        keys.push_back(m.RegisterThread(ws.back(), false));  // suspended
    }
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m.LiveCount(), 5);
    for (Worker* w : ws) w->release = true;
    for (std::uint32_t k : keys) m.ReleaseThread(k);  // resumes each to end it
    EXPECT_TRUE(m.WaitEmpty(5000));
    EXPECT_TRUE(Eventually([&] { return g_freed.load() == 5 && emptied == 1; }));
    m.ReleaseThread(3);  // unknown key now: nothing happens
}

TEST(Thread, UnregisteredThreadIsWaitedForAndHandlesItsException)
{
    g_freed = 0;
    {
        Worker w;
        w.throwInBody = true;
        w.Resume();
        ASSERT_TRUE(w.WaitExited(5000));
        EXPECT_TRUE(w.handled.load());
        EXPECT_TRUE(w.afterRan.load());
        EXPECT_TRUE(w.Finished());
        EXPECT_TRUE(w.Terminated());
    }
    EXPECT_EQ(g_freed.load(), 1);
}
