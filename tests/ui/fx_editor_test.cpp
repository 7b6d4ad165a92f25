// The sound effect editor on the real audio engine (WAV sink) and the real
// voice pipeline with the bundled speech server.
#include "main_window_fixture.h"
#include "wav_util.h"

#include "core/grid_model.h"
#include "ui/fx_editor.h"
#include "ui/preset_editor.h"
#include "voice/audio/audio_engine.h"
#include "voice/bundled_server.h"
#include "voice/voice_pipeline.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QTest>

#include <gtest/gtest.h>

namespace glx::ui::test {
namespace {

class FxEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("GLOSSIVOX_WAV_SINK", (sinkDir.path() + "/").toLocal8Bit());
        // The bundled speech server of this build.
        qputenv("GLOSSIVOX_SERVER_BIN", GLX_DIST_DIR "/glossivox-server");
    }
    void TearDown() override {
        qunsetenv("GLOSSIVOX_WAV_SINK");
        qunsetenv("GLOSSIVOX_SERVER_BIN");
    }

    TForm2& open() {
        f.writeSettings("[System]\r\nToken=t\r\nLangVoice=RUS\r\nSelect_Games=7\r\n");
        TForm2& w = f.open();
        w.show();
        return w;
    }

    QTemporaryDir sinkDir;
    MainWindowFixture f;
};

TEST_F(FxEditorTest, SliderMovedDuringPlaybackChangesTheSoundThatPlays) {
    TForm2& w = open();
    voice::audio::AudioEngine* engine = w.audioEngine();
    ASSERT_NE(engine, nullptr);
    TfFX* fx = w.fxEditor();
    ASSERT_EQ(fx->ui().tbVol->value(), 20);

    // Rendered in real time, so the slider moves in the middle of the tone.
    ASSERT_TRUE(engine->playMemory(sineWav(1000.0, 2.0, 0.5)));
    MainWindowFixture::processEventsFor(700);
    fx->ui().tbVol->setValue(4); // volume "20"
    EXPECT_EQ(fx->ui().capVol->text(), "20");
    EXPECT_EQ(engine->record().lblVolum, "20");
    ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return engine->isFinished(); }, 8000));
    engine->stopSound();

    const QStringList files = wavFilesIn(sinkDir.path());
    ASSERT_EQ(files.size(), 1);
    const WavSamples s = readWav(sinkDir.path() + "/" + files[0]);
    ASSERT_GT(s.rateHz, 0);
    ASSERT_GT(s.channel0.size(), static_cast<std::size_t>(1.8 * s.rateHz));
    const double before = rmsDb(s.channel0, 0.1, 0.5, s.rateHz);
    const double after = rmsDb(s.channel0, 1.4, 1.9, s.rateHz);
    // A 0.5 sine is -9 dB RMS; volume 0.2 takes 14 dB off.
    EXPECT_NEAR(before, -9.0, 1.5);
    EXPECT_NEAR(after - before, 20.0 * std::log10(0.2), 1.5);
}

TEST_F(FxEditorTest, TestPlayOfACatalogueVoiceAndOfAPresetRowIsSpoken) {
    TForm2& w = open();
    voice::audio::AudioEngine* engine = w.audioEngine();
    voice::VoicePipeline* pipeline = w.voicePipeline();
    ASSERT_TRUE(engine && pipeline);
    engine->setWavSink(sinkDir.path() + "/", 0.0); // as fast as it renders
    engine->initialiseDevice(0);
    // The window starts the bundled server without waiting for it; a person
    // takes longer than that to reach the play button.
    const int port = QUrl(w.speechServerUrl()).port();
    ASSERT_TRUE(
        MainWindowFixture::waitUntil([&] { return voice::BundledSpeechServer::isAnswering(port); }, 20000))
        << "the speech server did not start: " << w.ui().mmo_log->toPlainText().toStdString();

    // "GV": the first catalogue voice, opened as the voice grid opens it.
    w.openFxEditorForVoice(0);
    TfFX* fx = w.fxEditor();
    ASSERT_TRUE(fx->isVisible());
    EXPECT_EQ(fx->source(), TfFX::Source::GV);
    EXPECT_EQ(fx->windowTitle(), "Настройка: №1 " + w.voiceModel().cell(0, "GV_Golos"));
    // The title is not cut: the window is at least as wide as the title's
    // text, and the widened window's controls stay inside it.
    EXPECT_GE(fx->width(), QFontMetrics(QApplication::font()).horizontalAdvance(fx->windowTitle()));
    EXPECT_LE(fx->ui().capVol->geometry().right(), fx->width());
    EXPECT_LE(fx->ui().Button2->geometry().right(), fx->width());
    EXPECT_TRUE(fx->ui().tbPitch->isEnabled());
    fx->ui().tbVol->setValue(18);
    fx->ui().btn_PlayTest->click();
    EXPECT_EQ(pipeline->request().values().gameTitle, "none");

    // "GSV": the first row of the selected game's preset, in its editor.
    w.GridGamesSelect(3, w.sys().Select_Games);
    w.presetEditor()->gridSelect(8, 0);
    EXPECT_EQ(fx->source(), TfFX::Source::GSV);
    const QString rowVoice = w.presetEditor()->rows().cell(0, "GSV_Voice");
    int voiceRow = -1;
    for (int r = 0; r < w.voiceModel().rows(); ++r)
        if (w.voiceModel().cell(r, "GV_Golos") == rowVoice) voiceRow = r;
    ASSERT_GE(voiceRow, 0);

    // Each press stops what plays and queues the test phrase anew; wait for
    // the first to be spoken before pressing again.
    ASSERT_TRUE(MainWindowFixture::waitUntil(
        [&] { return wavFilesIn(sinkDir.path()).size() >= 1 && engine->isFinished(); }, 30000))
        << "nothing was spoken for the catalogue voice; log:\n"
        << w.ui().mmo_log->toPlainText().toStdString();
    w.sys().Select_Voice = -1;
    fx->ui().btn_PlayTest->click();
    EXPECT_EQ(w.sys().Select_Voice, voiceRow);
    ASSERT_TRUE(MainWindowFixture::waitUntil(
        [&] { return wavFilesIn(sinkDir.path()).size() >= 2 && engine->isFinished(); }, 30000))
        << "nothing was spoken for the preset row; log:\n"
        << w.ui().mmo_log->toPlainText().toStdString();
    engine->stopSound();

    for (const QString& name : wavFilesIn(sinkDir.path())) {
        SCOPED_TRACE(name.toStdString());
        const WavSamples s = readWav(sinkDir.path() + "/" + name);
        ASSERT_GT(s.rateHz, 0);
        const double seconds = double(s.channel0.size()) / s.rateHz;
        EXPECT_GT(seconds, 1.5) << "the test phrase lasts seconds";
        EXPECT_GT(rmsDb(s.channel0, 0, seconds, s.rateHz), -40.0) << "speech, not silence";
    }
}

TEST_F(FxEditorTest, CatalogueVoiceSaveKeepsTheSettingsInMemoryOnly) {
    TForm2& w = open();
    w.openFxEditorForVoice(2);
    TfFX* fx = w.fxEditor();
    fx->ui().tbTemp->setValue(-10);
    fx->ui().tbFX8khz->setValue(-4);
    EXPECT_EQ(fx->ui().capTemp->text(), "0.50");
    // A click on the 125 Hz caption shows its slider's position.
    fx->ui().tbFX125hz->setValue(7);
    fx->ui().capFX125hz->setText("?");
    QTest::mouseClick(fx->ui().capFX125hz, Qt::LeftButton);
    EXPECT_EQ(fx->ui().capFX125hz->text(), "7");

    fx->ui().Button2->click();
    EXPECT_FALSE(fx->isVisible());
    const voice::TArrVoices& v = w.voicePipeline()->catalogue()[2];
    EXPECT_EQ(v.sTemp, "0.50");
    EXPECT_EQ(v.sFX8kHz, "-4");
    EXPECT_EQ(v.sFX125Hz, "7");
    EXPECT_EQ(w.voiceModel().cell(2, "GV_Temp"), "0.50");
    EXPECT_EQ(w.voiceModel().cell(2, "GV_FX8khz"), "-4");
    EXPECT_EQ(w.voiceModel().cell(2, "GV_Vol"), "100");
}

} // namespace
} // namespace glx::ui::test
