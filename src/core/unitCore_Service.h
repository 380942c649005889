#pragma once
// Application-wide services: one instance per process behind an abstract interface, shared through
// std::shared_ptr. Each service keeps its cached reference in a TServiceSlot reached by its accessor
// (GetSystemLog(), GetProcess(), ...): the first call creates the instance with the slot's factory,
// later calls hand out the same one. A caller holds the reference for one operation and lets it go.
//
// The start-up list (unitCore_Startup.h, the table itself in src/app) creates the services in their
// fixed order by calling the accessors and, at exit, drops the cached references in reverse order;
// an instance is destroyed when its last reference goes.
//
// Slots live in function-local statics inside each service's .cpp, so nothing is built by static
// constructors. Services are created on the main thread before any worker exists: no lock.
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

template <class I>
class TServiceSlot {
public:
    using Factory = std::function<std::shared_ptr<I>()>;

    explicit TServiceSlot(Factory factory) : m_factory(std::move(factory)) {}
    TServiceSlot(const TServiceSlot&) = delete;
    TServiceSlot& operator=(const TServiceSlot&) = delete;

    // The cached instance, created on first use. A factory that asks for its own service while it is
    // being built is a programming error and throws.
    std::shared_ptr<I> Get()
    {
        if (m_instance) return m_instance;
        if (m_creating) throw std::logic_error("service requested while it is being created");
        m_creating = true;
        try {
            std::shared_ptr<I> made = m_factory ? m_factory() : nullptr;
            m_creating = false;
            if (!m_instance) m_instance = std::move(made);
        } catch (...) {
            m_creating = false;
            throw;
        }
        return m_instance;
    }
    // The cached instance without creating one (null when none).
    std::shared_ptr<I> Peek() const { return m_instance; }
    // Replaces the cached instance (another implementation, or a test double).
    void Install(std::shared_ptr<I> instance) { m_instance = std::move(instance); }
    // Changes how a later first use creates the instance; the cached one, if any, stays.
    void SetFactory(Factory factory) { m_factory = std::move(factory); }
    // Drops the cached reference (shut-down); the instance goes with its last reference.
    void Release()
    {
        std::shared_ptr<I> last = std::move(m_instance);
        m_instance.reset();
        last.reset();
    }

private:
    Factory m_factory;
    std::shared_ptr<I> m_instance;
    bool m_creating = false;
};
