/*
 * Plays one sound at a time: the bytes are decoded, loaded into the effect chain and handed with
 * the live controls to an output sink, which is a device, a WAV file or a null sink. The settings
 * live in m_rec and reach the sound through m_controls. initialiseDevice() must run before the
 * first sound, because playMemory() gives up without a sink. Starting, stopping and changing the
 * output all pass through stopSound(), which keeps the sink, the chain and the channel handle in
 * step.
 */
#include "voice/audio/audio_engine.h"

#include "voice/audio/decoder.h"
#include "voice/audio/default_output.h"
#include "voice/audio/fx_editor_view.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>

#include <algorithm>

namespace glx::voice::audio {

const QString AudioEngine::kDefaultDeviceName = QStringLiteral("По умолчанию");

AudioEngine::AudioEngine() {
    const QByteArray env = qgetenv("GLOSSIVOX_WAV_SINK");
    if (!env.isEmpty()) m_wavPath = QString::fromLocal8Bit(env);
}

// The sink is freed here because m_done is declared after m_sink and would otherwise be destroyed
// before it.
AudioEngine::~AudioEngine() {
    freeDevice();
}

QStringList AudioEngine::outputDevices() {
    QStringList list{kDefaultDeviceName};
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
        list << d.description();
    return list;
}

void AudioEngine::setWavSink(const QString& path, double paceRatio) {
    m_wavPath = path;
    // A negative ratio becomes 0, rendering without pacing.
    m_wavPace = std::max(0.0, paceRatio);
}

void AudioEngine::initialiseDevice(int listIndex) {
    freeDevice();
    if (!m_wavPath.isEmpty()) {
        m_sink = makeWavSink(m_wavPath, m_wavPace);
        m_outputName = QStringLiteral("WAV: ") + m_wavPath;
    } else {
        QAudioDevice device;
        // List entry 1 is outputs[0], since entry 0 is the default. An index past the end leaves
        // the device null, and openDevice() then picks the null sink.
        if (listIndex >= 1) {
            const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
            if (listIndex <= outputs.size()) device = outputs[listIndex - 1];
        } else {
            device = systemDefault();
        }
        // Set after freeDevice(), which clears it. A WAV sink leaves it false and is never swapped
        // for a device.
        m_followDefault = listIndex < 1;
        openDevice(device);
    }
    m_rec.resetSettings();
    const TBassRecord neutral;
    for (FxSlider s : kFxSliderOrder)
        m_sliders[static_cast<std::size_t>(s)] = neutral.position(s);
}

void AudioEngine::openDevice(const QAudioDevice& device) {
    if (device.isNull()) {
        // No such device: sounds keep their timing but go nowhere.
        m_sink = makeNullSink(1.0);
        m_outputName = QStringLiteral("—");
        m_deviceId.clear();
    } else {
        m_sink = makeDeviceSink(device);
        m_outputName = device.description();
        m_deviceId = device.id();
    }
}

// Looks for the sound server's sink name among the ids of Qt's devices; with no name or no match,
// Qt's own default is used.
QAudioDevice AudioEngine::systemDefault() {
    const QByteArray name = DefaultOutput::sinkName();
    if (!name.isEmpty()) {
        for (const QAudioDevice& d : QMediaDevices::audioOutputs())
            if (d.id() == name) return d;
    }
    return QMediaDevices::defaultAudioOutput();
}

// Called between sounds, after stopSound(), because it replaces the sink. With no default device
// at the moment, the present sink stays.
void AudioEngine::followDefaultOutput() {
    if (!m_followDefault || !m_sink) return;
    const QAudioDevice now = systemDefault();
    if (now.isNull() || now.id() == m_deviceId) return;
    m_sink.reset();
    openDevice(now);
}

// m_wavPath is kept, so the next initialiseDevice() returns to the same WAV target.
void AudioEngine::freeDevice() {
    stopSound();
    m_sink.reset();
    m_outputName.clear();
    m_deviceId.clear();
    m_followDefault = false;
}

void AudioEngine::applySoundSettings(const QString& volume, const QString& tempo, const QString& pitch,
                                     const QString& fx8kHz, const QString& fx1kHz, const QString& fx125Hz) {
    // May throw ConversionError, in which case no slider moves and no caption changes.
    storeSoundSettings(m_rec, volume, tempo, pitch, fx8kHz, fx1kHz, fx125Hz);
    for (FxSlider s : kFxSliderOrder) {
        const SliderRange r = sliderRange(s);
        // From slider 0, pitch "15" is clamped to 10 here, and applySliderChange() writes the 10
        // back to the record.
        const int pos = std::clamp(m_rec.position(s), r.min, r.max);
        if (pos != sliderPosition(s)) {
            if (m_view) m_view->showSliderPosition(s, pos);
            applySliderChange(s, pos);
        }
    }
    // All captions are refreshed because a text can change while its slider stays: volume "57" is
    // on no step, yet it is shown.
    if (m_view)
        for (FxSlider s : kFxSliderOrder)
            m_view->showCaption(s, m_rec.label(s));
}

void AudioEngine::applySoundSettings(const SoundSettings& s) {
    applySoundSettings(s.volume, s.tempo, s.pitch, s.fx8kHz, s.fx1kHz, s.fx125Hz);
}

// Shared by the editor and by applySoundSettings(), so slider, record, caption and live control
// change together.
void AudioEngine::applySliderChange(FxSlider slider, int position) {
    const SliderRange r = sliderRange(slider);
    position = std::clamp(position, r.min, r.max);
    m_sliders[static_cast<std::size_t>(slider)] = position;
    storeSliderPosition(m_rec, slider, position);
    if (m_view) m_view->showCaption(slider, m_rec.label(slider));
    applyToChannel(slider);
}

void AudioEngine::applySliderChange(const QString& name, int position) {
    FxSlider slider{};
    if (sliderFromName(name, &slider)) applySliderChange(slider, position);
}

void AudioEngine::applyToChannel(FxSlider slider) {
    switch (slider) {
    case FxSlider::Volum:
        m_controls.volume.store(static_cast<float>(m_rec.sysVolum));
        break;
    case FxSlider::Temp:
        m_controls.tempoPercent.store(m_rec.sysTemp);
        break;
    case FxSlider::Pitch:
        m_controls.pitchSemitones.store(m_rec.sysPitch);
        break;
    case FxSlider::FX125Hz:
        m_controls.gainDb[0].store(m_rec.sysFX125Hz);
        break;
    case FxSlider::FX1kHz:
        m_controls.gainDb[1].store(m_rec.sysFX1kHz);
        break;
    case FxSlider::FX8kHz:
        m_controls.gainDb[2].store(m_rec.sysFX8kHz);
        break;
    }
}

bool AudioEngine::playMemory(const QByteArray& audio) {
    stopSound();
    followDefaultOutput();
    if (!m_sink) return false;
    DecodedAudio decoded = decodeAudio(audio);
    if (decoded.empty()) return false;
    // Sends every control again: applySoundSettings() passes on only sliders that moved, and a
    // device change resets the record without touching m_controls.
    for (FxSlider s : kFxSliderOrder)
        applyToChannel(s);
    m_chain.load(std::move(decoded));
    // Lowered before start(), so that a sink that finishes at once can raise it without being
    // overwritten.
    m_done.store(false);
    if (!m_sink->start(m_chain, m_controls, m_done)) {
        m_sink->stop();
        m_chain.unload();
        m_done.store(true);
        return false;
    }
    // Handles skip 0, which means no channel: after UINT32_MAX comes 1.
    m_lastHandle = m_lastHandle == UINT32_MAX ? 1 : m_lastHandle + 1;
    m_rec.Сhanel = m_lastHandle;
    m_channel.store(m_lastHandle);
    return true;
}

bool AudioEngine::playFile(const QString& path) {
    QFile file(path);
    // Thrown before playMemory() runs, so the sound already playing goes on.
    if (!file.open(QIODevice::ReadOnly)) throw FileOpenError(path);
    return playMemory(file.readAll());
}

bool AudioEngine::playSlot(const TPlayRecord& slot) {
    // The settings come first; if one does not convert, the exception leaves before the slot's
    // audio is touched.
    applySoundSettings(slot.sVolum, slot.sTemp, slot.sPitch, slot.sFX8kHz, slot.sFX1kHz, slot.sFX125Hz);
    return playMemory(slot.Files);
}

bool AudioEngine::playCue(const QString& path) {
    if (m_stopAndClear)
        m_stopAndClear();
    else
        stopSound();
    // A cue must not inherit the volume, tempo or effects of the last slot.
    applySoundSettings(SoundSettings::neutral());
    return playFile(path);
}

// The sink stops before the chain is unloaded because it was started on that chain. Repeated calls
// do no harm, and without a sink only the state is cleared.
void AudioEngine::stopSound() {
    if (m_sink) m_sink->stop();
    m_chain.unload();
    m_done.store(true);
    m_channel.store(0);
    m_rec.Сhanel = 0;
}

bool AudioEngine::isFinished() const {
    return m_channel.load() == 0 || m_done.load();
}

} // namespace glx::voice::audio
