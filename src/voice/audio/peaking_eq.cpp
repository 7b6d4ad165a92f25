/*
 * Computes the coefficients of a peaking filter and runs it over interleaved samples. configure()
 * and setGain() recompute the coefficients but leave the filter state alone, so a gain change
 * continues from the current signal; reset() clears the state between sounds.
 */
#include "voice/audio/peaking_eq.h"

#include <cmath>
#include <numbers>

namespace glx::voice::audio {

void PeakingBand::configure(double sampleRateHz, double centreHz, double bandwidthOctaves) {
    m_rateHz = sampleRateHz;
    m_centreHz = centreHz;
    m_bandwidthOct = bandwidthOctaves;
    update();
}

void PeakingBand::setGain(double gainDb) {
    // Called for every block, mostly with an unchanged gain, so this saves the trigonometry.
    if (gainDb == m_gainDb) return;
    m_gainDb = gainDb;
    update();
}

void PeakingBand::reset() {
    m_z1.fill(0.0);
    m_z2.fill(0.0);
}

void PeakingBand::update() {
    m_bypass = m_gainDb == 0.0;
    // Half the gain in dB, because numerator and denominator each contribute a factor: at +10 dB a
    // is 1.78, and the centre is raised by a * a = 3.16.
    const double a = std::pow(10.0, m_gainDb / 40.0);
    // The centre must lie above 0 and below half the sample rate, or the division by sinW0 below
    // breaks down.
    const double w0 = 2.0 * std::numbers::pi * m_centreHz / m_rateHz;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    // Bandwidth in octaves, corrected for the bilinear transform's warping.
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * m_bandwidthOct * w0 / sinW0);
    const double a0 = 1.0 + alpha / a;
    m_b0 = (1.0 + alpha * a) / a0;
    m_b1 = (-2.0 * cosW0) / a0;
    m_b2 = (1.0 - alpha * a) / a0;
    m_a1 = (-2.0 * cosW0) / a0;
    m_a2 = (1.0 - alpha / a) / a0;
}

void PeakingBand::process(float* samples, int frames, int channels) {
    if (m_bypass) {
        // At 0 dB the band is the identity: skip the work and let a later
        // gain start from rest.
        reset();
        return;
    }
    for (int ch = 0; ch < channels && ch < kMaxChannels; ++ch) {
        double z1 = m_z1[ch];
        double z2 = m_z2[ch];
        float* s = samples + ch;
        for (int i = 0; i < frames; ++i, s += channels) {
            const double x = *s;
            const double y = m_b0 * x + z1;
            // z1 needs the old z2, so z2 is updated after it.
            z1 = m_b1 * x - m_a1 * y + z2;
            z2 = m_b2 * x - m_a2 * y;
            *s = static_cast<float>(y);
        }
        m_z1[ch] = z1;
        m_z2[ch] = z2;
    }
}

} // namespace glx::voice::audio
