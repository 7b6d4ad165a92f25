#pragma once

#include <QObject>

#include <atomic>
#include <functional>

namespace glx::core {

// Carries work from worker threads to the thread that owns this object (the
// UI thread in the programs, the test thread in tests). Workers never touch
// widgets or UI-owned state directly: they hand a callable over here.
// Calls made on the owning thread itself run at once.
class UiDispatcher : public QObject {
    Q_OBJECT
public:
    explicit UiDispatcher(QObject* parent = nullptr);

    // Runs `fn` on the owning thread and waits until it has run. Calls from
    // one worker arrive in the order they were made. Returns false without
    // running `fn` once shutDown() was called (so a worker that is being
    // joined never blocks on a UI thread that is waiting for it).
    bool invoke(const std::function<void()>& fn);
    // Queues `fn` for the owning thread and returns at once.
    void post(std::function<void()> fn);
    // After this, invoke() and post() drop their work. Call on the owning
    // thread before joining workers that may be blocked in invoke().
    void shutDown();
    bool isShutDown() const;

private:
    std::atomic<bool> m_down{false};
};

} // namespace glx::core
