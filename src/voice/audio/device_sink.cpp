#include "voice/audio/dsp_chain.h"
#include "voice/audio/output_sink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QThread>

#include <algorithm>
#include <vector>

namespace glx::voice::audio {

namespace {

constexpr int kBytesPerFrame = kOutputChannels * 2; // 16-bit samples
constexpr int kWantedBufferMs = 120;
// Extra silence after the end, beyond the device buffer, before the sound
// counts as finished: the server's own latency.
constexpr int kTailMarginFrames = kOutputRateHz * 150 / 1000;

// The QIODevice the sink pulls from. readData() runs on the audio thread,
// renders straight into the sink's buffer and allocates nothing: the scratch
// block is sized when the sound starts.
class RenderDevice final : public QIODevice {
public:
    RenderDevice(DspChain& chain, const ChannelControls& controls, std::atomic<bool>& done, int tailFrames)
        : m_chain(chain), m_controls(controls), m_done(done), m_tailFrames(tailFrames),
          m_block(static_cast<std::size_t>(DspChain::kMaxBlockFrames) * kOutputChannels) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return m_finished ? 0
                          : qint64{DspChain::kMaxBlockFrames} * kBytesPerFrame + QIODevice::bytesAvailable();
    }
    void setTailFrames(int frames) { m_tailFrames = frames; }
    bool finished() const { return m_finished; }

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        auto* out = reinterpret_cast<qint16*>(data);
        const int frames = static_cast<int>(std::min<qint64>(maxlen / kBytesPerFrame, 1 << 20));
        int done = 0;
        while (done < frames && !m_finished) {
            const int want = std::min(frames - done, DspChain::kMaxBlockFrames);
            int got = m_chain.render(m_block.data(), want, m_controls);
            if (got == 0) {
                // The sound has ended: push silence until the device buffer
                // has carried its last samples out, then report the end.
                got = std::min(want, m_tailFrames - m_tailWritten);
                if (got <= 0) {
                    m_finished = true;
                    m_done.store(true);
                    break;
                }
                std::fill_n(m_block.begin(), static_cast<std::ptrdiff_t>(got) * kOutputChannels, 0.0f);
                m_tailWritten += got;
            }
            for (int i = 0; i < got * kOutputChannels; ++i) {
                const float v = std::clamp(m_block[static_cast<std::size_t>(i)], -1.0f, 1.0f);
                out[static_cast<std::ptrdiff_t>(done) * kOutputChannels + i] =
                    static_cast<qint16>(v * 32767.0f);
            }
            done += got;
        }
        return qint64{done} * kBytesPerFrame;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    DspChain& m_chain;
    const ChannelControls& m_controls;
    std::atomic<bool>& m_done;
    int m_tailFrames;
    int m_tailWritten = 0;
    bool m_finished = false;
    std::vector<float> m_block;
};

// Plays through QAudioSink. The QAudioSink and its source live on a thread
// of their own with its own event loop, so that a busy UI thread (the scan
// loop) never starves the device; start() and stop() hand their work to it
// and wait.
class DeviceSink final : public OutputSink {
public:
    explicit DeviceSink(const QAudioDevice& device) : m_device(device) {
        m_thread.setObjectName(QStringLiteral("glx-audio-out"));
        m_ctx.moveToThread(&m_thread);
        m_thread.start(QThread::TimeCriticalPriority);
    }
    ~DeviceSink() override {
        stop();
        m_thread.quit();
        m_thread.wait();
    }

    bool start(DspChain& chain, const ChannelControls& controls, std::atomic<bool>& done) override {
        stop();
        bool ok = false;
        QMetaObject::invokeMethod(
            &m_ctx, [&] { ok = openOnAudioThread(chain, controls, done); }, Qt::BlockingQueuedConnection);
        return ok;
    }

    void stop() override {
        QMetaObject::invokeMethod(
            &m_ctx, [this] { closeOnAudioThread(); }, Qt::BlockingQueuedConnection);
    }

private:
    bool openOnAudioThread(DspChain& chain, const ChannelControls& controls, std::atomic<bool>& done) {
        QAudioFormat format;
        format.setSampleRate(kOutputRateHz);
        format.setChannelCount(kOutputChannels);
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = new QAudioSink(m_device, format, &m_ctx);
        const int wantedBytes = kOutputRateHz * kWantedBufferMs / 1000 * kBytesPerFrame;
        m_sink->setBufferSize(wantedBytes);
        m_io = new RenderDevice(chain, controls, done, wantedBytes / kBytesPerFrame + kTailMarginFrames);
        m_io->setParent(&m_ctx);
        m_io->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QObject::connect(m_sink, &QAudioSink::stateChanged, &m_ctx, [this, &done](QAudio::State state) {
            if (!m_sink) return;
            if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) done.store(true);
            // Once the tail is out the sink runs dry: release the stream.
            if (state == QAudio::IdleState && m_io && m_io->finished()) m_sink->stop();
        });
        m_sink->start(m_io);
        if (m_sink->error() == QAudio::OpenError || m_sink->state() == QAudio::StoppedState) {
            closeOnAudioThread();
            return false;
        }
        // The device may have chosen a larger buffer than asked for.
        m_io->setTailFrames(
            static_cast<int>(std::max<qsizetype>(m_sink->bufferSize(), wantedBytes) / kBytesPerFrame) +
            kTailMarginFrames);
        return true;
    }

    void closeOnAudioThread() {
        if (m_sink) {
            m_sink->disconnect(&m_ctx);
            m_sink->stop();
            delete m_sink;
            m_sink = nullptr;
        }
        delete m_io;
        m_io = nullptr;
    }

    QAudioDevice m_device;
    QThread m_thread;
    QObject m_ctx;                // lives on m_thread; parent of the two below
    QAudioSink* m_sink = nullptr; // audio thread only
    RenderDevice* m_io = nullptr; // audio thread only
};

} // namespace

std::unique_ptr<OutputSink> makeDeviceSink(const QAudioDevice& device) {
    return std::make_unique<DeviceSink>(device);
}

} // namespace glx::voice::audio
