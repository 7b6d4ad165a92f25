#pragma once

#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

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
    // Work reaches the owning thread through this queue, guarded by a plain
    // mutex; the Qt event that tells the owning thread to run it carries no
    // data (a call by name), so every hand-over is visible to race checkers.
    void enqueue(std::function<void()> fn);
    Q_INVOKABLE void runQueued();

    std::atomic<bool> m_down{false};
    std::mutex m_queueMutex;
    std::deque<std::function<void()>> m_queue;
};

} // namespace glx::core
