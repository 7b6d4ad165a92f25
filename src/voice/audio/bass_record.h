#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace glx::voice::audio {

// Raised when a pitch or gain text is not an integer. The playback worker
// reports its text with "Произошла ошибка ".
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text);
};

// Raised by play file when the file cannot be read; the caller reports it.
class FileOpenError : public std::runtime_error {
public:
    explicit FileOpenError(const QString& path);
};

// The six sliders of the sound effect editor, in the order they are set.
enum class FxSlider { Volum, Temp, Pitch, FX125Hz, FX1kHz, FX8kHz };
inline constexpr int kFxSliderCount = 6;
inline constexpr std::array<FxSlider, kFxSliderCount> kFxSliderOrder{
    FxSlider::Volum, FxSlider::Temp, FxSlider::Pitch, FxSlider::FX125Hz, FxSlider::FX1kHz, FxSlider::FX8kHz};

struct SliderRange {
    int min;
    int max;
};
SliderRange sliderRange(FxSlider slider);
// "Volum", "Temp", "Pitch", "FX125Hz", "FX1khz", "FX8khz" (the editor's names).
QString sliderName(FxSlider slider);
// The slider named so; false for any other name.
bool sliderFromName(const QString& name, FxSlider* slider);

// The current channel and the sound settings in their three forms: texts as
// slots and grids carry them (lbl), engine values (sys) and slider positions
// (pol). One instance lives in the audio engine; it is read and written on
// the UI thread only (the finished test reads the engine's own copy of the
// channel handle).
struct TBassRecord {
    std::uint32_t Сhanel = 0; // first letter is the Cyrillic capital Es; 0: no channel
    QString lblVolum = QStringLiteral("100");
    QString lblTemp = QStringLiteral("1.00");
    QString lblPitch = QStringLiteral("0");
    QString lblFX125Hz = QStringLiteral("0");
    QString lblFX1kHz = QStringLiteral("0");
    QString lblFX8kHz = QStringLiteral("0");
    double sysVolum = 1.0;       // linear gain 0.1 .. 1.0
    std::int32_t sysTemp = 0;    // tempo change, percent, -50 .. 50
    std::int32_t sysPitch = 0;   // semitones, -10 .. 10
    std::int32_t sysFX125Hz = 0; // gains in dB, -10 .. 10
    std::int32_t sysFX1kHz = 0;
    std::int32_t sysFX8kHz = 0;
    std::int32_t polVolum = 20; // 2 .. 20
    std::int32_t polTemp = 0;   // -10 .. 10
    std::int32_t polPitch = 0;
    std::int32_t polFX125Hz = 0;
    std::int32_t polFX1kHz = 0;
    std::int32_t polFX8kHz = 0;

    // The values after every device initialisation (the channel is kept).
    void resetSettings();
    int position(FxSlider slider) const;
    QString label(FxSlider slider) const;
};

// Tempo normalisation: "," becomes "."; a text of length 1 gets ".00" and a
// text of length 3 gets "0" appended ("1" -> "1.00", "1,1" -> "1.10").
QString normaliseTempo(QString text);

// Steps 1 to 3 of apply sound settings on the record alone (sliders aside):
// stores the texts; a volume or tempo outside its list keeps its engine value
// and slider position; a pitch or gain that is not an integer throws
// ConversionError after the texts before it were stored.
void storeSoundSettings(TBassRecord& rec, const QString& volume, const QString& tempo, const QString& pitch,
                        const QString& fx8kHz, const QString& fx1kHz, const QString& fx125Hz);

// Apply slider change on the record: the slider at `position` sets the
// setting's pol, sys and lbl forms.
void storeSliderPosition(TBassRecord& rec, FxSlider slider, int position);

} // namespace glx::voice::audio
