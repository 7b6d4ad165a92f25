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
    QMetaObject::invokeMethod(
        this,
        [this, fn, w] {
            bool run = !m_down.load();
            if (run) fn();
            std::lock_guard lk(w->m);
            w->done = true;
            w->ran = run;
            w->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lk(w->m);
    while (!w->done) {
        if (w->cv.wait_for(lk, std::chrono::milliseconds(50), [&] { return w->done; })) break;
        if (m_down.load()) return false;
    }
    return w->ran;
}

void UiDispatcher::post(std::function<void()> fn) {
    if (m_down.load()) return;
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            if (!m_down.load()) fn();
        },
        Qt::QueuedConnection);
}

void UiDispatcher::shutDown() {
    m_down.store(true);
}

bool UiDispatcher::isShutDown() const {
    return m_down.load();
}

} // namespace glx::core
