#pragma once

#include <QString>

#include <atomic>
#include <memory>

class QAudioDevice;

namespace glx::voice::audio {

class DspChain;
struct ChannelControls;

// Where rendered sound goes: an audio device, a WAV file, or nowhere. The
// engine picks one in initialise output device and plays one sound at a
// time through it.
//
// Threads: start() and stop() run on the UI thread. Between them the sink
// pulls blocks from the chain on its own thread (the device's audio thread,
// or a render thread) and raises `done` once the sound has been played out
// whole, tail included, or the output failed. `done` is the only thing the
// playback worker reads (the finished test).
class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Begins playing the loaded chain; false when the output cannot start.
    virtual bool start(DspChain& chain, const ChannelControls& controls, std::atomic<bool>& done) = 0;
    // Stops at once; afterwards the sink touches neither chain nor flag.
    virtual void stop() = 0;
};

// Renders in real time (paceRatio 1) or faster (0: as fast as possible)
// and drops the sound.
std::unique_ptr<OutputSink> makeNullSink(double paceRatio = 1.0);

// Writes what it renders to WAV (44100 Hz, stereo, 16-bit). `path` naming an
// existing folder or ending in '/' gives one numbered file per sound there
// ("0001.wav", "0002.wav", ..., skipping names already taken);
// otherwise every sound is appended to that one file.
std::unique_ptr<OutputSink> makeWavSink(const QString& path, double paceRatio = 1.0);

// Plays on an audio device through Qt Multimedia.
std::unique_ptr<OutputSink> makeDeviceSink(const QAudioDevice& device);

} // namespace glx::voice::audio
