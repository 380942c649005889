#include "unitService_Thread.h"

#include <QtGlobal>

#include <chrono>

// ---- TkxThread ----------------------------------------------------------------------------------

TkxThread::TkxThread(void* data, std::int32_t value) : ownerData(data), ownerValue(value) {}

TkxThread::~TkxThread()
{
    bool started;
    std::thread::id id;
    {
        std::lock_guard guard(m_startLock);
        started = m_started;
        id = m_threadId;
    }
    if (started && std::this_thread::get_id() != id) {
        // An unregistered thread deleted by its owner: let the body end first.
        Terminate();
        while (!m_exited.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QString TkxThread::Name() const
{
    std::lock_guard guard(m_nameLock);
    return m_name;
}

void TkxThread::SetName(const QString& name)
{
    std::lock_guard guard(m_nameLock);
    m_name = name.left(255);
}

void TkxThread::Resume()
{
    std::lock_guard guard(m_startLock);
    if (m_started) return;
    m_started = true;
    std::thread t([this] { Body(); });
    m_threadId = t.get_id();
    t.detach();  // the object is freed by its own thread (or waited for by its owner)
}

void TkxThread::Terminate()
{
    if (m_terminateCalled.exchange(true)) return;
    m_terminated = true;
    {
        std::lock_guard guard(m_eventLock);
        m_terminateSignalled = true;
    }
    m_event.notify_all();
    OnTerminate();
    Resume();
}

bool TkxThread::WaitForTerminate(std::uint32_t ms)
{
    std::unique_lock lock(m_eventLock);
    return m_event.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_terminateSignalled; });
}

bool TkxThread::WaitExited(std::uint32_t ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_exited.load()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void TkxThread::HandleException(const std::exception&) {}

void TkxThread::AfterExecute() {}

void TkxThread::OnTerminate() {}

void TkxThread::Body()
{
    try {
        Execute();
    } catch (const std::exception& e) {
        try {
            HandleException(e);
        } catch (...) {
        }
    } catch (...) {
        // Not of the exception class: nothing can handle it here, and letting it leave the thread
        // would end the process.
    }
    m_terminated = true;
    m_finished = true;
    try {
        AfterExecute();
    } catch (...) {
    }
    TkxThreadManager* manager = m_manager.load();
    const std::uint32_t key = m_key.load();
    const std::function<void()> onExited = std::move(m_onExited);
    m_exited = true;  // from here on the object may be freed: touch only the locals
    if (manager && key) manager->ReleaseInternal(key, true);
    if (onExited) onExited();
}

// ---- TkxThreadManager ---------------------------------------------------------------------------

TkxThreadManager::TkxThreadManager(int buckets) : m_buckets(size_t(buckets > 0 ? buckets : 1), nullptr) {}

TkxThreadManager::~TkxThreadManager()
{
    std::lock_guard guard(m_lock);
    Q_ASSERT_X(m_live == 0, "TkxThreadManager", "freed while threads are live");
    if (m_live != 0) qWarning("TkxThreadManager freed while %d threads are live", m_live);
}

TkxThread** TkxThreadManager::Find(std::uint32_t key)
{
    TkxThread** link = &m_buckets[key % m_buckets.size()];
    while (*link && (*link)->m_key.load() != key) link = &(*link)->m_next;
    return *link ? link : nullptr;
}

std::uint32_t TkxThreadManager::RegisterThread(TkxThread* thread, bool start)
{
    if (!thread) return 0;
    std::uint32_t key;
    {
        std::lock_guard guard(m_lock);
        key = ++m_counter;
        if (key == 0) key = ++m_counter;  // 0 means "not registered"
        TkxThread*& head = m_buckets[key % m_buckets.size()];
        thread->m_next = head;
        head = thread;
        thread->m_key = key;
        thread->m_useCount = 1;
        thread->m_manager = this;
        ++m_live;
    }
    if (start) thread->Resume();
    return key;
}

void TkxThreadManager::ReleaseThread(std::uint32_t key)
{
    ReleaseInternal(key, false);
}

void TkxThreadManager::ReleaseInternal(std::uint32_t key, bool /*fromThread*/)
{
    TkxThread* toFree = nullptr;
    {
        std::lock_guard guard(m_lock);
        TkxThread** link = Find(key);
        if (!link) return;
        TkxThread* t = *link;
        if (--t->m_useCount > 0) return;
        if (t->m_exited.load()) {
            *link = t->m_next;  // unchained; still counted live until it is freed
            toFree = t;
        } else {
            // Still running: ask it to end; its own end releases this last registration.
            t->Terminate();
            t->m_useCount = 1;
        }
    }
    if (!toFree) return;
    delete toFree;  // outside the lock: a link closes its channel here
    std::function<void()> onEmpty;
    {
        // The count drops only once the object is gone, and waiters are woken under the lock, so
        // a WaitEmpty() that returns (and may free the manager) never races with this thread.
        std::lock_guard guard(m_lock);
        if (--m_live == 0) {
            onEmpty = m_onEmpty;
            m_emptied.notify_all();
        }
    }
    if (onEmpty) onEmpty();
}

int TkxThreadManager::LiveCount() const
{
    std::lock_guard guard(m_lock);
    return m_live;
}

void TkxThreadManager::SetOnEmpty(std::function<void()> callback)
{
    std::lock_guard guard(m_lock);
    m_onEmpty = std::move(callback);
}

bool TkxThreadManager::WaitEmpty(std::uint32_t ms)
{
    std::unique_lock lock(m_lock);
    return m_emptied.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_live == 0; });
}

namespace {
std::mutex g_managerLock;
TkxThreadManager* g_manager = nullptr;
}  // namespace

TkxThreadManager& GetThreadManager()
{
    std::lock_guard guard(g_managerLock);
    if (!g_manager) g_manager = new TkxThreadManager(64);
    return *g_manager;
}

bool FreeThreadManager()
{
    std::lock_guard guard(g_managerLock);
    if (!g_manager) return true;
    if (g_manager->LiveCount() != 0) return false;
    delete g_manager;
    g_manager = nullptr;
    return true;
}
