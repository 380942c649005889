#pragma once
// TkxThread and TkxThreadManager: worker threads registered in one process-wide registry.
//
// A thread object is created "suspended" (its OS thread starts on the first Resume), registered with
// the manager, and freed by its own thread once its body has ended and every registration has been
// released: the owner never joins or deletes a registered thread, it releases its key. The manager
// counts the live threads so that shut-down can wait for them (WaitEmpty) before freeing it.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TkxThreadManager;

class TkxThread {
public:
    explicit TkxThread(void* ownerData = nullptr, std::int32_t ownerValue = 0);
    TkxThread(const TkxThread&) = delete;
    TkxThread& operator=(const TkxThread&) = delete;
    // An unregistered thread that is still running is waited for here (registered threads are freed
    // by themselves, after their body, so they never get here running).
    virtual ~TkxThread();

    void* ownerData = nullptr;
    std::int32_t ownerValue = 0;

    QString Name() const;
    void SetName(const QString& name);  // at most 255 characters are kept

    TkxThreadManager* Manager() const { return m_manager.load(); }
    std::uint32_t Key() const { return m_key.load(); }

    // Starts the thread on the first call; later calls do nothing.
    void Resume();
    // Once only: sets terminated, signals the terminate event and resumes the thread.
    void Terminate();
    bool Terminated() const { return m_terminated.load(); }
    bool Finished() const { return m_finished.load(); }
    // Waits up to `ms` for the terminate event; true when it is signalled.
    bool WaitForTerminate(std::uint32_t ms);
    // For unregistered threads: waits up to `ms` until the body has completely ended.
    bool WaitExited(std::uint32_t ms);
    // Runs on the thread once its body has ended and it has let go of its own registration, so a
    // registered thread whose owner released it first is already freed then. Set before Resume.
    void SetOnExited(std::function<void()> onExited) { m_onExited = std::move(onExited); }

protected:
    // The thread body.
    virtual void Execute() = 0;
    // An exception (std::exception) that left Execute. The base does nothing.
    virtual void HandleException(const std::exception& error);
    // Runs after the body, on the thread. The base does nothing.
    virtual void AfterExecute();
    // Called once by Terminate (on the terminating thread), after the terminate event is signalled:
    // a thread blocked in a long wait can end it here. The base does nothing.
    virtual void OnTerminate();

private:
    friend class TkxThreadManager;
    void Body();

    mutable std::mutex m_nameLock;
    QString m_name;
    std::atomic<TkxThreadManager*> m_manager{nullptr};
    std::atomic<std::uint32_t> m_key{0};
    std::int32_t m_useCount = 0;   // guarded by the manager's lock
    TkxThread* m_next = nullptr;   // guarded by the manager's lock
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_terminateCalled{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_exited{false};  // the body no longer touches the object
    std::function<void()> m_onExited;
    std::mutex m_startLock;
    bool m_started = false;
    std::thread::id m_threadId;
    std::mutex m_eventLock;
    std::condition_variable m_event;
    bool m_terminateSignalled = false;
};

class TkxThreadManager {
public:
    explicit TkxThreadManager(int buckets = 64);
    TkxThreadManager(const TkxThreadManager&) = delete;
    TkxThreadManager& operator=(const TkxThreadManager&) = delete;
    // Freeing the manager while threads are live is a programming error (asserted; the threads'
    // objects are then left alone).
    ~TkxThreadManager();

    // Registers the thread (use count 1) and resumes it when `start`; returns its key.
    std::uint32_t RegisterThread(TkxThread* thread, bool start);
    // Drops one registration. At zero: a thread whose body has ended is freed; a running one is told
    // to terminate and keeps one registration, which its own end releases (freeing it).
    void ReleaseThread(std::uint32_t key);

    int LiveCount() const;
    // Called (outside the lock) whenever a release leaves no live thread.
    void SetOnEmpty(std::function<void()> callback);
    // Waits up to `ms` until no thread is live; true when none is.
    bool WaitEmpty(std::uint32_t ms);

private:
    friend class TkxThread;
    void ReleaseInternal(std::uint32_t key, bool fromThread);
    TkxThread** Find(std::uint32_t key);  // the link pointing at the thread, or null; lock held

    mutable std::mutex m_lock;
    std::condition_variable m_emptied;
    std::vector<TkxThread*> m_buckets;
    std::uint32_t m_counter = 0;
    int m_live = 0;
    std::function<void()> m_onEmpty;
};

// The process-wide manager (64 buckets), created on first use.
TkxThreadManager& GetThreadManager();
// Frees the process-wide manager at shut-down; false (and nothing freed) while threads are live.
bool FreeThreadManager();
