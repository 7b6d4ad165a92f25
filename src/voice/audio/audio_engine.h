#pragma once

#include "voice/audio/bass_record.h"
#include "voice/audio/dsp_chain.h"
#include "voice/audio/output_sink.h"
#include "voice/play_slots.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace glx::voice::audio {

class FxEditorView;

// The audio engine: output device, the current channel (one sound at a
// time) and the sound settings in TBassRecord.
//
// Threads: everything runs on the UI thread except isFinished(), which the
// playback worker polls. Ownership: one engine per program, owned by the
// owner of the voice pipeline; it outlives the playback worker.
class AudioEngine {
public:
    // Entry 0 of the output device list.
    static const QString kDefaultDeviceName; // "По умолчанию"

    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // "По умолчанию", then the descriptions of Qt Multimedia's output devices.
    static QStringList outputDevices();

    // Sends every sound to WAV instead of a device (see makeWavSink). Taken
    // from the environment variable GLOSSIVOX_WAV_SINK at construction; an
    // empty path returns to the device. Takes effect at the next
    // initialiseDevice(). paceRatio 1 plays in real time, 0 as fast as it
    // renders.
    void setWavSink(const QString& path, double paceRatio = 1.0);
    QString wavSinkPath() const { return m_wavPath; }

    // List index -1 or 0: the system default, followed when the desktop's
    // default output changes later (checked as each sound starts); N >= 1:
    // entry N of outputDevices(). A device that is missing or cannot be
    // opened is not reported: sounds then go nowhere. Stops the current sound
    // and resets the record's settings.
    void initialiseDevice(int listIndex);
    // Frees the device and the current channel (before choosing another).
    void freeDevice();
    // Human-readable name of the output in use, for log lines.
    QString outputName() const { return m_outputName; }

    void setEditorView(FxEditorView* view) { m_view = view; }
    // Stop and clear of the play slots; run by the cue player. Without it the
    // cue player only stops the current sound.
    void setStopAndClear(std::function<void()> fn) { m_stopAndClear = std::move(fn); }

    // Stores the six texts with their engine values and slider positions and
    // shows them in the editor; a slider whose position changes reports it
    // like a moved one (apply slider change). Throws ConversionError when
    // pitch or a gain is not an integer.
    void applySoundSettings(const QString& volume, const QString& tempo, const QString& pitch,
                            const QString& fx8kHz, const QString& fx1kHz, const QString& fx125Hz);
    void applySoundSettings(const SoundSettings& s);
    // A slider of the editor moved to `position` (clamped to its range); acts
    // at once on the sound that plays.
    void applySliderChange(FxSlider slider, int position);
    // The same by the editor's slider name; unknown names are ignored.
    void applySliderChange(const QString& name, int position);

    // Plays audio held in memory (decoded at once; the bytes are not kept)
    // with the record's settings. False when it is not audio: then there is
    // no current channel and nothing is heard.
    bool playMemory(const QByteArray& audio);
    // Reads the whole file and plays it; throws FileOpenError when it cannot.
    bool playFile(const QString& path);
    // Apply sound settings from the slot, then play its audio.
    bool playSlot(const TPlayRecord& slot);
    // Stop and clear, neutral settings, play the file.
    bool playCue(const QString& path);
    // Frees the current channel, which stops it.
    void stopSound();
    // Any thread: true when there is no current channel or it has stopped.
    bool isFinished() const;

    const TBassRecord& record() const { return m_rec; }
    int sliderPosition(FxSlider slider) const { return m_sliders[static_cast<std::size_t>(slider)]; }

private:
    void applyToChannel(FxSlider slider);

    TBassRecord m_rec;
    std::array<int, kFxSliderCount> m_sliders{20, 0, 0, 0, 0, 0};
    FxEditorView* m_view = nullptr;
    std::function<void()> m_stopAndClear;

    QString m_wavPath;
    double m_wavPace = 1.0;
    QString m_outputName;
    bool m_followDefault = false; // entry 0: the sink moves with the system default
    QByteArray m_deviceId;        // the device the sink plays on

    // Reopens the sink on the system default when that is no longer the
    // device in use (entry 0 only).
    void followDefaultOutput();
    void openDevice(const QAudioDevice& device);
    // The sound server's default output as a device of Qt's list.
    static QAudioDevice systemDefault();

    ChannelControls m_controls;
    DspChain m_chain;
    std::unique_ptr<OutputSink> m_sink;
    std::atomic<std::uint32_t> m_channel{0}; // copy of m_rec.Сhanel for the finished test
    std::atomic<bool> m_done{true};          // raised by the sink when the sound has played out
    std::uint32_t m_lastHandle = 0;
};

} // namespace glx::voice::audio
