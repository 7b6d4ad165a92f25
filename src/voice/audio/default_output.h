#pragma once

#include <QByteArray>

namespace glx::voice::audio {

// The name of the sound server's default output, kept current: the desktop's
// sound settings, or a headset plugged in, move it while the program runs.
// Qt's device list reports the default it saw at start only, so the server
// is asked itself, and tells every change. Empty when no PulseAudio-
// compatible server answers (then Qt's own default is used).
//
// Threads: any thread; the server's answers arrive on a thread of their own.
class DefaultOutput {
public:
    // The first call connects; later calls read what the server last said.
    static QByteArray sinkName();
};

} // namespace glx::voice::audio
