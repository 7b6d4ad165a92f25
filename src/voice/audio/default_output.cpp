/*
 * Keeps a local copy of the sound server's default sink name, so that callers seldom wait for the
 * server. The first sinkName() call builds the single ServerWatch, which connects, starts the loop
 * thread and waits briefly for an answer. After that the callbacks do the work on the loop thread:
 * onState asks for the server info once connected, onEvent asks again when the server reports a
 * change, and onServerInfo stores the name under m_mutex.
 */
#include "voice/audio/default_output.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace glx::voice::audio {

namespace {

class ServerWatch {
public:
    ServerWatch() {
        // A step that fails returns early and leaves the name empty; the destructor tests each
        // pointer, so a half-built object is still torn down.
        m_loop = pa_threaded_mainloop_new();
        if (m_loop == nullptr) return;
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Murmurix default output");
        if (m_context == nullptr) return;
        pa_context_set_state_callback(m_context, &ServerWatch::onState, this);
        pa_context_set_subscribe_callback(m_context, &ServerWatch::onEvent, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        if (pa_threaded_mainloop_start(m_loop) < 0) return;
        // Wait for the first answer, so that the first sound already goes to
        // the right place; a server that does not answer within two seconds
        // is not waited for.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Callbacks run with the loop lock held, so m_answered and the context state are read
        // under it. It is released for the sleep to let them run.
        pa_threaded_mainloop_lock(m_loop);
        while (!m_answered && std::chrono::steady_clock::now() < end) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) break;
            pa_threaded_mainloop_unlock(m_loop);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pa_threaded_mainloop_lock(m_loop);
        }
        pa_threaded_mainloop_unlock(m_loop);
    }

    ~ServerWatch() {
        // Stopping first ends the thread, so no callback runs while the context goes. The loop is
        // freed last because the context uses its API.
        if (m_loop != nullptr) pa_threaded_mainloop_stop(m_loop);
        if (m_context != nullptr) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop != nullptr) pa_threaded_mainloop_free(m_loop);
    }
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    QByteArray sinkName() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_sink;
    }

private:
    static void onState(pa_context* c, void* self) {
        auto* w = static_cast<ServerWatch*>(self);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            // Subscribe before asking, so that a change made after the reply was written still
            // brings an event.
            pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr);
            pa_operation_unref(pa_context_get_server_info(c, &ServerWatch::onServerInfo, self));
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            const std::lock_guard<std::mutex> lock(w->m_mutex);
            w->m_sink.clear();
            break;
        }
        default:
            break;
        }
    }

    static void onEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t, void* self) {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
        pa_operation_unref(pa_context_get_server_info(c, &ServerWatch::onServerInfo, self));
    }

    static void onServerInfo(pa_context*, const pa_server_info* info, void* self) {
        auto* w = static_cast<ServerWatch*>(self);
        {
            const std::lock_guard<std::mutex> lock(w->m_mutex);
            w->m_sink = info != nullptr && info->default_sink_name != nullptr
                            ? QByteArray(info->default_sink_name)
                            : QByteArray();
        }
        // Set after the name is stored, and also for a null info, so a failed query ends the
        // constructor's wait too.
        w->m_answered = true;
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_answered = false; // under the main loop's lock
    mutable std::mutex m_mutex;
    QByteArray m_sink;
};

} // namespace

QByteArray DefaultOutput::sinkName() {
    // Callers that arrive during the first call wait here until the constructor has finished.
    static ServerWatch watch;
    return watch.sinkName();
}

} // namespace glx::voice::audio
