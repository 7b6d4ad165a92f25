#include "core/ui_dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace glx::core {

UiDispatcher::UiDispatcher(QObject* parent) : QObject(parent) {}

bool UiDispatcher::invoke(const std::function<void()>& fn) {
    if (m_down.load()) return false;
    if (QThread::currentThread() == thread()) {
        fn();
        return true;
    }
    // A plain BlockingQueuedConnection would deadlock when the owning thread
    // waits for this worker in shutDown(); wait on our own flag instead and
    // give up once the dispatcher is shut down.
    struct Waiter {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool ran = false;
    };
    auto w = std::make_shared<Waiter>();
    enqueue([this, fn, w] {
        bool run = !m_down.load();
        if (run) fn();
        std::lock_guard lk(w->m);
        w->done = true;
        w->ran = run;
        w->cv.notify_all();
    });
    std::unique_lock lk(w->m);
    while (!w->done) {
        if (w->cv.wait_for(lk, std::chrono::milliseconds(50), [&] { return w->done; })) break;
        if (m_down.load()) return false;
    }
    return w->ran;
}

void UiDispatcher::post(std::function<void()> fn) {
    if (m_down.load()) return;
    enqueue([this, fn = std::move(fn)] {
        if (!m_down.load()) fn();
    });
}

void UiDispatcher::enqueue(std::function<void()> fn) {
    {
        std::lock_guard lk(m_queueMutex);
        m_queue.push_back(std::move(fn));
    }
    // One call per queued item; items run in the order they were queued.
    QMetaObject::invokeMethod(this, "runQueued", Qt::QueuedConnection);
}

void UiDispatcher::runQueued() {
    std::function<void()> fn;
    {
        std::lock_guard lk(m_queueMutex);
        if (m_queue.empty()) return;
        fn = std::move(m_queue.front());
        m_queue.pop_front();
    }
    fn();
}

void UiDispatcher::shutDown() {
    m_down.store(true);
}

bool UiDispatcher::isShutDown() const {
    return m_down.load();
}

} // namespace glx::core
