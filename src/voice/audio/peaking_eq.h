#pragma once

#include <array>

namespace glx::voice::audio {

// One peaking equaliser band (RBJ cookbook biquad), bandwidth in octaves
// between the -gain/2 points. A gain of 0 dB passes the signal unchanged.
// Coefficients and state are plain doubles: recomputing them allocates
// nothing, so the render path may call setGain() between blocks.
class PeakingBand {
public:
    static constexpr int kMaxChannels = 2;

    void configure(double sampleRateHz, double centreHz, double bandwidthOctaves);
    void setGain(double gainDb);
    double gainDb() const { return m_gainDb; }
    void reset();
    // Filters `frames` interleaved frames of `channels` (1 or 2) in place.
    void process(float* samples, int frames, int channels);

private:
    void update();

    double m_rateHz = 44100.0;
    double m_centreHz = 1000.0;
    double m_bandwidthOct = 2.5;
    double m_gainDb = 0.0;
    double m_b0 = 1.0, m_b1 = 0.0, m_b2 = 0.0, m_a1 = 0.0, m_a2 = 0.0;
    bool m_bypass = true;
    // Transposed direct form II state per channel.
    std::array<double, kMaxChannels> m_z1{};
    std::array<double, kMaxChannels> m_z2{};
};

} // namespace glx::voice::audio
