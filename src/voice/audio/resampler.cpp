#include "voice/audio/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace glx::voice::audio {

namespace {

constexpr int kZeros = 8;      // zero crossings of the kernel each side at full band
constexpr int kTableRes = 512; // table points per zero crossing
constexpr double kMinCutoff = 0.125;
constexpr double kPassband = 0.95; // of the lower Nyquist frequency
constexpr int kMaxHalf = static_cast<int>(kZeros / kMinCutoff) + 2;

} // namespace

Resampler::Resampler()
    : m_table(static_cast<std::size_t>(kZeros) * kTableRes + 2),
      m_buf(static_cast<std::size_t>(kCapacityFrames + 2 * kMaxHalf) * 2) {
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        const double u = static_cast<double>(i) / kTableRes;
        const double sinc = u == 0.0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
        // Blackman window over -kZeros .. kZeros.
        const double r = std::min(u / kZeros, 1.0);
        const double w =
            0.42 + 0.5 * std::cos(std::numbers::pi * r) + 0.08 * std::cos(2.0 * std::numbers::pi * r);
        m_table[i] = static_cast<float>(sinc * w);
    }
    reset(1);
}

void Resampler::reset(int channels) {
    m_channels = std::clamp(channels, 1, 2);
    std::fill(m_buf.begin(), m_buf.end(), 0.0f);
    setStep(1.0);
    // A run of silence as long as the widest kernel before the first sample.
    m_frames = kMaxHalf;
    m_pos = kMaxHalf;
}

void Resampler::setStep(double step) {
    m_step = std::clamp(step, 1e-3, 64.0);
    m_cutoff = std::max(kMinCutoff, kPassband * std::min(1.0, 1.0 / m_step));
    m_half = std::min(kMaxHalf, static_cast<int>(std::ceil(kZeros / m_cutoff)));
}

int Resampler::space() const {
    return static_cast<int>(m_buf.size() / m_channels) - m_frames;
}

float* Resampler::tail() {
    if (space() < kCapacityFrames / 2) compact();
    return m_buf.data() + static_cast<std::ptrdiff_t>(m_frames) * m_channels;
}

void Resampler::commit(int frames) {
    m_frames += frames;
}

void Resampler::compact() {
    // Keep the history the kernel still reaches back to.
    const int keepFrom = std::max(0, static_cast<int>(m_pos) - kMaxHalf);
    if (keepFrom == 0) return;
    std::memmove(m_buf.data(), m_buf.data() + static_cast<std::ptrdiff_t>(keepFrom) * m_channels,
                 sizeof(float) * static_cast<std::size_t>(m_frames - keepFrom) * m_channels);
    m_frames -= keepFrom;
    m_pos -= keepFrom;
}

int Resampler::process(float* out, int frames) {
    int done = 0;
    const double scale = m_cutoff * kTableRes; // table index per input frame of distance
    while (done < frames) {
        const int centre = static_cast<int>(m_pos);
        if (centre + m_half + 1 >= m_frames) break; // needs more input
        const double frac = m_pos - centre;
        double acc0 = 0.0, acc1 = 0.0, norm = 0.0;
        for (int k = -m_half + 1; k <= m_half; ++k) {
            const double idx = std::fabs(k - frac) * scale;
            const int i0 = static_cast<int>(idx);
            if (i0 >= kZeros * kTableRes) continue;
            const double t = idx - i0;
            const double h = m_table[static_cast<std::size_t>(i0)] * (1.0 - t) +
                             m_table[static_cast<std::size_t>(i0) + 1] * t;
            const float* s = m_buf.data() + static_cast<std::ptrdiff_t>(centre + k) * m_channels;
            acc0 += h * s[0];
            if (m_channels == 2) acc1 += h * s[1];
            norm += h;
        }
        // Normalising by the kernel sum keeps the DC gain at exactly 1.
        const double g = norm != 0.0 ? 1.0 / norm : 0.0;
        out[static_cast<std::ptrdiff_t>(done) * m_channels] = static_cast<float>(acc0 * g);
        if (m_channels == 2) out[static_cast<std::ptrdiff_t>(done) * 2 + 1] = static_cast<float>(acc1 * g);
        ++done;
        m_pos += m_step;
    }
    return done;
}

} // namespace glx::voice::audio
