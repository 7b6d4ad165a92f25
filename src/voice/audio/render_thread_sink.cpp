/*
 * Plays the DSP chain without a sound device, on a thread that renders small blocks and hands them
 * to a BlockWriter. start() prepares the writer and launches run(), which goes on until the chain
 * delivers a short block or stop() raises m_stop. m_ended records whether the writer has been told
 * of the end, so that endSound() runs once per started sound, whichever side finishes it.
 * WavWriter stores the blocks through libsndfile; the plain BlockWriter discards them.
 */
#include "voice/audio/dsp_chain.h"
#include "voice/audio/output_sink.h"

#include <QDir>
#include <QFileInfo>

#include <sndfile.h>

#include <chrono>
#include <thread>
#include <vector>

namespace glx::voice::audio {

namespace {

// What a render-thread sink does with each block.
class BlockWriter {
public:
    virtual ~BlockWriter() = default;
    virtual bool beginSound() { return true; } // UI thread, before the render thread starts
    virtual void write(const float*, int) {}   // render thread
    virtual void endSound() {}                 // render thread at the end, or UI thread on stop
};

// A sink whose "device" is a thread that renders 10 ms blocks, paced against
// the clock so that sounds last as long as they would on a device.
class RenderThreadSink final : public OutputSink {
public:
    RenderThreadSink(std::unique_ptr<BlockWriter> writer, double paceRatio)
        : m_writer(std::move(writer)), m_pace(paceRatio),
          m_block(static_cast<std::size_t>(kBlockFrames) * kOutputChannels) {}
    // The thread uses the members, so it has to be joined before they are destroyed.
    ~RenderThreadSink() override { stop(); }

    bool start(DspChain& chain, const ChannelControls& controls, std::atomic<bool>& done) override {
        // Joins the previous thread first, since assigning to a std::thread that is still joinable
        // terminates the program.
        stop();
        if (!m_writer->beginSound()) return false;
        m_stop.store(false);
        m_ended = false;
        // The thread keeps references to all three arguments, so they must outlive it, up to the
        // return of stop().
        m_thread = std::thread([this, &chain, &controls, &done] { run(chain, controls, done); });
        return true;
    }

    void stop() override {
        if (!m_thread.joinable()) return;
        m_stop.store(true);
        // After the join the render thread's writes are visible here, so m_ended can be a plain
        // bool.
        m_thread.join();
        if (!m_ended) m_writer->endSound();
        m_ended = true;
    }

private:
    static constexpr int kBlockFrames = kOutputRateHz / 100;

    void run(DspChain& chain, const ChannelControls& controls, std::atomic<bool>& done) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        long long frames = 0;
        while (!m_stop.load()) {
            const int n = chain.render(m_block.data(), kBlockFrames, controls);
            if (n > 0) m_writer->write(m_block.data(), n);
            frames += n;
            // A short block, even of 0 frames, means the chain has ended. The writer finishes
            // before `done` is raised, so whoever sees the flag finds the sound completely
            // written.
            if (n < kBlockFrames) {
                m_writer->endSound();
                m_ended = true;
                done.store(true);
                return;
            }
            if (m_pace > 0.0) {
                // The due time comes from the total since t0, not from the previous block, so
                // sleep errors do not add up. At pace 1, 44100 frames are due after one second, at
                // 0.5 after half a second; a late block is followed without sleeping until the
                // clock is caught up.
                const auto due = t0 + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(m_pace * frames / kOutputRateHz));
                std::this_thread::sleep_until(due);
            }
        }
    }

    std::unique_ptr<BlockWriter> m_writer;
    double m_pace;
    std::vector<float> m_block;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_ended = true; // written by the render thread only while it runs
};

class WavWriter final : public BlockWriter {
public:
    explicit WavWriter(const QString& path) {
        const QFileInfo info(path);
        m_perSound = path.endsWith(QLatin1Char('/')) || info.isDir();
        // Made absolute now, so a later change of the working directory does not move the output.
        m_path = m_perSound ? QDir(path).absolutePath() : info.absoluteFilePath();
    }
    ~WavWriter() override { close(); }

    bool beginSound() override {
        if (m_file) {
            // The collected file is still open from the last sound, and writing simply continues
            // behind it.
            if (!m_perSound) return true;
            close();
        }
        QString target = m_path;
        if (m_perSound) {
            QDir().mkpath(m_path);
            const QDir dir(m_path);
            // The counter is kept between sounds, so each search starts after the last number
            // used. With 0001.wav and 0002.wav present, the first sound gets 0003.wav.
            while (dir.exists(QStringLiteral("%1.wav").arg(++m_counter, 4, 10, QLatin1Char('0')))) {
            }
            target = dir.filePath(QStringLiteral("%1.wav").arg(m_counter, 4, 10, QLatin1Char('0')));
        } else {
            QDir().mkpath(QFileInfo(m_path).absolutePath());
        }
        SF_INFO info{};
        info.samplerate = kOutputRateHz;
        info.channels = kOutputChannels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // SFM_WRITE starts the file empty, so a collected file left by an earlier run is replaced.
        m_file = sf_open(target.toLocal8Bit().constData(), SFM_WRITE, &info);
        if (!m_file) return false;
        // The chain does not limit its output, and a boosted band can exceed 1.0; clipping holds
        // such samples at full scale instead of letting them wrap around.
        sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        // The collected file stays open across sounds: keep its header
        // current so that it is a valid WAV at every moment.
        if (!m_perSound) sf_command(m_file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
        return true;
    }

    void write(const float* frames, int count) override {
        if (m_file) sf_writef_float(m_file, frames, count);
    }

    // A file per sound is closed here, which completes its header. The collected one is only
    // flushed to disk and stays open for the next sound.
    void endSound() override {
        if (m_perSound)
            close();
        else if (m_file)
            sf_write_sync(m_file);
    }

private:
    void close() {
        if (m_file) sf_close(m_file);
        // Cleared so that a second close(), such as the destructor's after endSound(), does
        // nothing.
        m_file = nullptr;
    }

    QString m_path;
    bool m_perSound = false;
    int m_counter = 0;
    SNDFILE* m_file = nullptr;
};

} // namespace

std::unique_ptr<OutputSink> makeNullSink(double paceRatio) {
    return std::make_unique<RenderThreadSink>(std::make_unique<BlockWriter>(), paceRatio);
}

std::unique_ptr<OutputSink> makeWavSink(const QString& path, double paceRatio) {
    return std::make_unique<RenderThreadSink>(std::make_unique<WavWriter>(path), paceRatio);
}

} // namespace glx::voice::audio
