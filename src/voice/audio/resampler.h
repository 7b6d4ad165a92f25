#pragma once

#include <vector>

namespace glx::voice::audio {

// Streaming windowed-sinc resampler that also shifts pitch: it reads its
// input with a step of (source rate / output rate) x pitch factor, and lowers
// its cut-off when the step exceeds 1 so nothing folds back. The step may
// change between blocks. Buffers are sized in the constructor; append and
// process allocate nothing (the render path changes pitch through here, since
// SoundTouch's own rate change rebuilds its filter on the heap).
class Resampler {
public:
    static constexpr int kCapacityFrames = 8192;

    Resampler();

    void reset(int channels);
    void setStep(double step);
    double step() const { return m_step; }

    // Room for input at the tail, in frames, and where to write it.
    int space() const;
    float* tail();
    void commit(int frames);

    // Writes up to `frames` output frames; fewer when more input is needed.
    int process(float* out, int frames);

private:
    void compact();

    std::vector<float> m_table; // sinc x window over 0 .. kZeros, kTableRes points per zero
    std::vector<float> m_buf;   // interleaved input frames
    int m_channels = 1;
    int m_frames = 0;   // valid frames in m_buf
    double m_pos = 0.0; // read position in m_buf, in frames
    double m_step = 1.0;
    double m_cutoff = 1.0;
    int m_half = 0; // input frames each side of the read position
};

} // namespace glx::voice::audio
