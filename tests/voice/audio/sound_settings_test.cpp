/*
 * Turns text settings for volume, tempo, pitch and three gains into engine values, slider
 * positions and captions, and compares all three. The fixture gives an engine a temporary
 * directory for its WAV output and a view that records what it is shown. The tests feed it texts
 * or slider moves, then read the engine's record and the view. The tempo table calls the storing
 * function on a bare record instead, with no engine or view.
 */
#include "voice/audio/audio_engine.h"
#include "voice/audio/bass_record.h"
#include "voice/audio/fx_editor_view.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace glx::voice::audio {
namespace {

// Stands in for the sound effect editor: remembers what it was shown.
class RecordingView : public FxEditorView {
public:
    void showSliderPosition(FxSlider s, int p) override { sliders[s] = p; }
    void showCaption(FxSlider s, const QString& t) override { captions[s] = t; }
    std::map<FxSlider, int> sliders;
    std::map<FxSlider, QString> captions;
};

class SoundSettingsTest : public ::testing::Test {
protected:
    // The view is attached last, so anything shown while the device starts is not recorded. That
    // lets a test expect no entry for a slider that never moved.
    void SetUp() override {
        engine.setWavSink(dir.path(), 0.0);
        engine.initialiseDevice(-1);
        engine.setEditorView(&view);
    }
    // Declared before the engine and so destroyed after it: the directory is still there while the
    // engine shuts down.
    QTemporaryDir dir;
    AudioEngine engine;
    RecordingView view;
};

TEST_F(SoundSettingsTest, SlotSettingsBecomeEngineValuesSlidersAndCaptions) {
    engine.applySoundSettings("90", "1.1", "2", "-3", "0", "5"); // volume, tempo, pitch, 8 kHz, 1 kHz, 125 Hz
    const TBassRecord& r = engine.record();
    // Volume is kept as a fraction and moves 5 per slider step: "90" gives 0.9 and position 90 / 5
    // = 18.
    EXPECT_DOUBLE_EQ(r.sysVolum, 0.9);
    // Tempo is kept as percent away from normal speed: "1.1" gives 10, and at 5 percent a step the
    // slider stands at 2.
    EXPECT_EQ(r.sysTemp, 10);
    EXPECT_EQ(r.sysPitch, 2);
    EXPECT_EQ(r.sysFX125Hz, 5);
    EXPECT_EQ(r.sysFX1kHz, 0);
    EXPECT_EQ(r.sysFX8kHz, -3);
    const std::vector<std::pair<FxSlider, std::pair<int, QString>>> shown{
        {FxSlider::Volum, {18, "90"}}, {FxSlider::Temp, {2, "1.10"}}, {FxSlider::Pitch, {2, "2"}},
        {FxSlider::FX125Hz, {5, "5"}}, {FxSlider::FX1kHz, {0, "0"}},  {FxSlider::FX8kHz, {-3, "-3"}}};
    // The engine, its record and the view must agree on each slider. The trace names the slider
    // that failed.
    for (const auto& [slider, expected] : shown) {
        SCOPED_TRACE(sliderName(slider).toStdString());
        EXPECT_EQ(engine.sliderPosition(slider), expected.first);
        EXPECT_EQ(r.position(slider), expected.first);
        EXPECT_EQ(view.captions[slider], expected.second);
    }
    // Only the sliders that moved were set: the 1 kHz one stayed at 0.
    EXPECT_EQ(view.sliders.count(FxSlider::FX1kHz), 0u);
    EXPECT_EQ(view.sliders[FxSlider::Volum], 18);
}

TEST_F(SoundSettingsTest, OutOfListVolumeAndTempoKeepTheirValuesButShowTheText) {
    engine.applySoundSettings("90", "1.1", "0", "0", "0", "0");
    // 92 is no multiple of 5 and 1.52 lies above 1.5, so neither has a slider position. Value and
    // position stay as the first call left them (0.9 and 18, 10 and 2), while label and caption
    // take the new text.
    engine.applySoundSettings("92", "1.52", "0", "0", "0", "0");
    const TBassRecord& r = engine.record();
    EXPECT_DOUBLE_EQ(r.sysVolum, 0.9);
    EXPECT_EQ(r.polVolum, 18);
    EXPECT_EQ(r.lblVolum, "92");
    EXPECT_EQ(view.captions[FxSlider::Volum], "92");
    EXPECT_EQ(r.sysTemp, 10);
    EXPECT_EQ(r.polTemp, 2);
    EXPECT_EQ(view.captions[FxSlider::Temp], "1.52");
}

// Tempos from 0.5 to 1.5 in steps of 0.05 are in the list. A comma counts as a point, and short
// labels are filled up even when the text is no number, as "abc0" shows; empty text stays empty.
TEST(TempoText, NormalisationAndList) {
    const std::vector<std::tuple<QString, QString, int>> cases{
        // text, label, sysTemp (-999: out of list, value kept at 0)
        {"1", "1.00", 0},      {"1.5", "1.50", 50},   {"1,1", "1.10", 10},    {"0.5", "0.50", -50},
        {"0,55", "0.55", -45}, {"2", "2.00", -999},   {"1.51", "1.51", -999}, {"abc", "abc0", -999},
        {"", "", -999},        {"0.45", "0.45", -999}};
    for (const auto& [text, label, sys] : cases) {
        SCOPED_TRACE(text.toStdString());
        // A new record for each row, since an out-of-list tempo keeps the old value and would
        // otherwise show the result of the row before.
        TBassRecord r;
        storeSoundSettings(r, "100", text, "0", "0", "0", "0");
        EXPECT_EQ(r.lblTemp, label);
        EXPECT_EQ(r.sysTemp, sys == -999 ? 0 : sys);
        // One step is 5 percent: "0,55" gives -45 and position -9.
        EXPECT_EQ(r.polTemp, sys == -999 ? 0 : sys / 5);
    }
}

TEST_F(SoundSettingsTest, TempoSliderCaptions) {
    engine.applySliderChange("Temp", -10);
    EXPECT_EQ(engine.record().sysTemp, -50);
    EXPECT_EQ(view.captions[FxSlider::Temp], "0.50");
    engine.applySliderChange("Temp", 0);
    EXPECT_EQ(view.captions[FxSlider::Temp], "1.00");
    EXPECT_EQ(engine.record().sysTemp, 0);
    // Covers the whole slider, 0.50 to 1.50. The padding matters at p = 1, where 105 % 100 is 5
    // and the label must read "1.05".
    for (int p = -10; p <= 10; ++p) {
        engine.applySliderChange(FxSlider::Temp, p);
        const QString expected = QString::number((100 + 5 * p) / 100) + "." +
                                 QString::number((100 + 5 * p) % 100).rightJustified(2, '0');
        EXPECT_EQ(engine.record().lblTemp, expected) << p;
    }
    engine.applySliderChange("Volum", 7);
    // Position 7 is 35 percent. The fraction is compared with a tolerance because 0.35 has no
    // exact binary form.
    EXPECT_NEAR(engine.record().sysVolum, 0.35, 1e-12);
    EXPECT_EQ(view.captions[FxSlider::Volum], "35");
    engine.applySliderChange("NoSuchSlider", 3); // ignored
}

TEST_F(SoundSettingsTest, PitchOrGainThatIsNotAnIntegerRaisesAConversionError) {
    for (const char* bad : {"abc", "1.5", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(engine.applySoundSettings("100", "1", bad, "0", "0", "0"), ConversionError);
        // The fifth argument is the 1 kHz gain, so both a pitch and a gain are tried with each bad
        // text.
        EXPECT_THROW(engine.applySoundSettings("100", "1", "0", "0", bad, "0"), ConversionError);
    }
    try {
        engine.applySoundSettings("100", "1", "x7", "0", "0", "0");
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("x7"), -1);
    }
}

TEST_F(SoundSettingsTest, PitchBeyondTheSliderIsClampedByIt) {
    // The sliders end at 10 and -10. Value and label both follow the clamped position, so the
    // record says "10" and not the "15" that was passed in.
    engine.applySoundSettings("100", "1", "15", "0", "0", "-12");
    EXPECT_EQ(engine.record().sysPitch, 10);
    EXPECT_EQ(engine.record().lblPitch, "10");
    EXPECT_EQ(engine.record().sysFX125Hz, -10);
    EXPECT_EQ(view.captions[FxSlider::Pitch], "10");
}

TEST_F(SoundSettingsTest, DeviceInitialisationResetsTheRecord) {
    // Moves every setting off its default first, so that each check below can only pass through
    // the reset.
    engine.applySoundSettings("55", "0.75", "-4", "3", "2", "1");
    engine.initialiseDevice(0);
    const TBassRecord& r = engine.record();
    EXPECT_EQ(r.lblVolum, "100");
    EXPECT_EQ(r.lblTemp, "1.00");
    EXPECT_DOUBLE_EQ(r.sysVolum, 1.0);
    EXPECT_EQ(r.polVolum, 20);
    EXPECT_EQ(r.polTemp, 0);
    for (FxSlider s : {FxSlider::Pitch, FxSlider::FX125Hz, FxSlider::FX1kHz, FxSlider::FX8kHz}) {
        EXPECT_EQ(r.position(s), 0);
        EXPECT_EQ(r.label(s), "0") << sliderName(s).toStdString();
    }
    EXPECT_EQ(r.sysPitch + r.sysTemp + r.sysFX125Hz + r.sysFX1kHz + r.sysFX8kHz, 0);
}

} // namespace
} // namespace glx::voice::audio
