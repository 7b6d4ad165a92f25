/*
 * Keeps each sound setting in three matching forms: the text shown, the number the engine uses and
 * the slider position. storeSoundSettings() starts from texts and storeSliderPosition() from a
 * slider, and each fills in the other forms. Volume moves in steps of 5 percent and tempo in steps
 * of 0.05, while pitch and gains use one whole number for all forms. Volume text "55" and slider
 * position 11, for example, both mean a gain of 0.55.
 */
#include "voice/audio/bass_record.h"

#include <cmath>

namespace glx::voice::audio {

// The message is stored as UTF-8, so what() has to be read back as UTF-8.
ConversionError::ConversionError(const QString& text)
    : std::runtime_error(QStringLiteral("'%1' не является целым числом").arg(text).toStdString()) {}

FileOpenError::FileOpenError(const QString& path)
    : std::runtime_error(QStringLiteral("Не удаётся открыть файл \"%1\"").arg(path).toStdString()) {}

// Volume starts at 2 because its lowest text is "10" and one step is 5.
SliderRange sliderRange(FxSlider slider) {
    return slider == FxSlider::Volum ? SliderRange{2, 20} : SliderRange{-10, 10};
}

QString sliderName(FxSlider slider) {
    switch (slider) {
    case FxSlider::Volum:
        return QStringLiteral("Volum");
    case FxSlider::Temp:
        return QStringLiteral("Temp");
    case FxSlider::Pitch:
        return QStringLiteral("Pitch");
    case FxSlider::FX125Hz:
        return QStringLiteral("FX125Hz");
    case FxSlider::FX1kHz:
        return QStringLiteral("FX1khz");
    case FxSlider::FX8kHz:
        return QStringLiteral("FX8khz");
    }
    return {};
}

// Compares exactly, including case: "FX1khz" is found but "FX1kHz" is not. On false, *slider is
// left untouched.
bool sliderFromName(const QString& name, FxSlider* slider) {
    for (FxSlider s : kFxSliderOrder) {
        if (sliderName(s) == name) {
            *slider = s;
            return true;
        }
    }
    return false;
}

// Assigning a fresh record would also clear the handle, so it is saved and put back.
void TBassRecord::resetSettings() {
    const std::uint32_t channel = Сhanel;
    *this = TBassRecord{};
    Сhanel = channel;
}

int TBassRecord::position(FxSlider slider) const {
    switch (slider) {
    case FxSlider::Volum:
        return polVolum;
    case FxSlider::Temp:
        return polTemp;
    case FxSlider::Pitch:
        return polPitch;
    case FxSlider::FX125Hz:
        return polFX125Hz;
    case FxSlider::FX1kHz:
        return polFX1kHz;
    case FxSlider::FX8kHz:
        return polFX8kHz;
    }
    return 0;
}

QString TBassRecord::label(FxSlider slider) const {
    switch (slider) {
    case FxSlider::Volum:
        return lblVolum;
    case FxSlider::Temp:
        return lblTemp;
    case FxSlider::Pitch:
        return lblPitch;
    case FxSlider::FX125Hz:
        return lblFX125Hz;
    case FxSlider::FX1kHz:
        return lblFX1kHz;
    case FxSlider::FX8kHz:
        return lblFX8kHz;
    }
    return {};
}

// Other lengths pass unchanged apart from the comma: "1,05" becomes "1.05", and "10" stays "10",
// which matches no tempo step.
QString normaliseTempo(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.size() == 1)
        text += QStringLiteral(".00");
    else if (text.size() == 3)
        text += QLatin1Char('0');
    return text;
}

namespace {

// Index of `text` in the list "10", "15", .. "100", or -1.
int volumeStep(const QString& text) {
    // Returns the percentage itself, so "55" gives 55. The text must match exactly: "57" and "055"
    // give -1.
    for (int v = 10; v <= 100; v += 5)
        if (text == QString::number(v)) return v;
    return -1;
}

// Tempo in hundredths for a text of the list "0.50", "0.55", .. "1.50", or -1.
int tempoHundredths(const QString& text) {
    for (int h = 50; h <= 150; h += 5) {
        // The hundredths are padded to two digits: 105 gives "1.05", not "1.5".
        const QString item = QStringLiteral("%1.%2").arg(h / 100).arg(h % 100, 2, 10, QLatin1Char('0'));
        if (text == item) return h;
    }
    return -1;
}

// The whole text must be a decimal integer; "-3" passes, while "1.5" and an empty text throw.
int toInteger(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) throw ConversionError(text);
    return value;
}

} // namespace

void storeSoundSettings(TBassRecord& rec, const QString& volume, const QString& tempo, const QString& pitch,
                        const QString& fx8kHz, const QString& fx1kHz, const QString& fx125Hz) {
    rec.lblVolum = volume;
    // "55" gives gain 0.55 and position 11. The -1 for an unlisted text fails the test, so only
    // the text changes.
    if (const int v = volumeStep(volume); v > 0) {
        rec.sysVolum = v / 100.0;
        rec.polVolum = v / 5;
    }
    rec.lblTemp = normaliseTempo(tempo);
    // "0.85" gives h = 85, hence -15 percent and position -3.
    if (const int h = tempoHundredths(rec.lblTemp); h > 0) {
        rec.sysTemp = h - 100;
        rec.polTemp = (h - 100) / 5;
    }
    rec.lblPitch = pitch;
    rec.lblFX125Hz = fx125Hz;
    rec.lblFX1kHz = fx1kHz;
    rec.lblFX8kHz = fx8kHz;
    // All six texts are already stored when the conversions start. A throw leaves this setting and
    // those below it at their old numbers, while the ones above keep the new.
    rec.sysPitch = rec.polPitch = toInteger(pitch);
    rec.sysFX125Hz = rec.polFX125Hz = toInteger(fx125Hz);
    rec.sysFX1kHz = rec.polFX1kHz = toInteger(fx1kHz);
    rec.sysFX8kHz = rec.polFX8kHz = toInteger(fx8kHz);
}

// Does not check the range; applySliderChange() clamps the position before calling.
void storeSliderPosition(TBassRecord& rec, FxSlider slider, int p) {
    switch (slider) {
    case FxSlider::Volum:
        rec.polVolum = p;
        rec.sysVolum = p * 0.05;
        rec.lblVolum = QString::number(p * 5);
        break;
    case FxSlider::Temp:
        // Position 2 gives 10 percent and the text "1.1", which becomes "1.10". Fifteen digits
        // hide the binary rounding of 0.05, so the text still matches the tempo list.
        rec.polTemp = p;
        rec.sysTemp = p * 5;
        // The shortest text of 1 + p * 0.05 ("0.5", "0.55", "1", "1.5"), then normalised.
        rec.lblTemp = normaliseTempo(QString::number(1.0 + p * 0.05, 'g', 15));
        break;
    case FxSlider::Pitch:
        rec.polPitch = rec.sysPitch = p;
        rec.lblPitch = QString::number(p);
        break;
    case FxSlider::FX125Hz:
        rec.polFX125Hz = rec.sysFX125Hz = p;
        rec.lblFX125Hz = QString::number(p);
        break;
    case FxSlider::FX1kHz:
        rec.polFX1kHz = rec.sysFX1kHz = p;
        rec.lblFX1kHz = QString::number(p);
        break;
    case FxSlider::FX8kHz:
        rec.polFX8kHz = rec.sysFX8kHz = p;
        rec.lblFX8kHz = QString::number(p);
        break;
    }
}

} // namespace glx::voice::audio
