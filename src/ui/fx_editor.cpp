// Behaviour of the sound effect editor.
#include "ui/fx_editor.h"

#include "core/grid_model.h"
#include "ui/main_window.h"
#include "ui/preset_editor.h"
#include "ui/secondary_windows.h"
#include "voice/audio/audio_engine.h"
#include "voice/voice_pipeline.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace glx::ui {

using voice::audio::FxSlider;
using voice::audio::kFxSliderOrder;

namespace {

// The sound-setting cells of a voice row and of a preset row, in the order of
// kFxSliderOrder.
const char* const kVoiceCells[] = {"GV_Vol", "GV_Temp", "GV_Pitch", "GV_FX125hz", "GV_FX1khz", "GV_FX8khz"};
// Index i means the same setting here, in kVoiceCells and in the texts array of save(): 1 is tempo
// in all three. Reordering one means reordering the others.
const char* const kPresetCells[] = {"GSV_Vol",     "GSV_Temp",   "GSV_Pitch",
                                    "GSV_FX125hz", "GSV_FX1khz", "GSV_FX8khz"};

} // namespace

TfFX::TfFX(TForm2& mainWindow)
    : QWidget(&mainWindow, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), m_main(mainWindow) {
    m_ui.setupUi(this);
    setWindowTitle(QStringLiteral("Настройка"));
    closeOnEscape(*this);

    voice::audio::AudioEngine* engine = m_main.audioEngine();
    for (FxSlider s : kFxSliderOrder) {
        QSlider* slider = m_ui.sliders[FxEditorUi::at(s)];
        // The sliders start where the engine's are (a sound may have moved
        // them before this window existed).
        slider->blockSignals(true);
        slider->setValue(engine ? engine->sliderPosition(s) : m_ownRecord.position(s));
        slider->blockSignals(false);
        m_ui.captions[FxEditorUi::at(s)]->setText(engine ? engine->record().label(s) : m_ownRecord.label(s));
        // Connected after the starting value is in place. The lambda copies s, so each slider
        // reports its moves under its own setting.
        connect(slider, &QSlider::valueChanged, this, [this, s](int position) { sliderMoved(s, position); });
    }
    // A click swaps the 125 Hz caption for the slider's bare position. The record is not touched,
    // so save() still writes the record's text.
    connect(m_ui.capFX125hz, &ClickableLabel::clicked, this,
            [this] { m_ui.capFX125hz->setText(QString::number(m_ui.tbFX125hz->value())); });
    connect(m_ui.btn_PlayTest, &QPushButton::clicked, this, [this] { playTest(); });
    connect(m_ui.Button2, &QPushButton::clicked, this, [this] { save(); });
    // Comes last because the engine calls back through showSliderPosition() and showCaption(),
    // which dereference the controls that setupUi() creates.
    if (engine) engine->setEditorView(this);
}

void TfFX::setSourceVoice(int row, const QString& vendor) {
    m_source = Source::GV;
    m_row = row;
    m_vendor = vendor;
}

// m_vendor keeps its former value; it is read only in the GV branch of playTest().
void TfFX::setSourcePresetRow(int row) {
    m_source = Source::GSV;
    m_row = row;
}

void TfFX::showWithCaption(const QString& number, const QString& voiceName) {
    setWindowTitle(QStringLiteral("Настройка: №") + number + QLatin1Char(' ') + voiceName);
    // The window is narrow: it widens so that the title bar shows the whole
    // title next to the window's icon and buttons.
    constexpr int kTitleBarChromePx = 110;
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    // The title has to be set before it is measured: 150 px of text asks for 260 px, while 100 px
    // asks for 210 and setWidth() raises that to 234. Centring comes after, once the width is
    // final.
    m_ui.setWidth(this, titleFont.horizontalAdvance(windowTitle()) + kTitleBarChromePx);
    centreOnMainWindow(*this, m_main);
    show();
    raise();
    activateWindow();
}

void TfFX::setVoiceEffectsEnabled(bool enabled) {
    for (FxSlider s : {FxSlider::Pitch, FxSlider::FX125Hz, FxSlider::FX1kHz, FxSlider::FX8kHz}) {
        m_ui.sliders[FxEditorUi::at(s)]->setEnabled(enabled);
        m_ui.labels[FxEditorUi::at(s)]->setEnabled(enabled);
        m_ui.captions[FxEditorUi::at(s)]->setEnabled(enabled);
    }
}

voice::SoundSettings TfFX::workingSettings() const {
    const voice::audio::AudioEngine* engine = m_main.audioEngine();
    const voice::audio::TBassRecord& r = engine ? engine->record() : m_ownRecord;
    return {r.lblVolum, r.lblTemp, r.lblPitch, r.lblFX125Hz, r.lblFX1kHz, r.lblFX8kHz};
}

// With an engine, the engine stores the value and sends the caption back, hence the early return.
// Without one, the position goes into m_ownRecord first, since the caption is then read from that
// record.
void TfFX::sliderMoved(FxSlider slider, int position) {
    if (voice::audio::AudioEngine* engine = m_main.audioEngine()) {
        // Updates the caption through showCaption() and acts on the sound
        // that plays.
        engine->applySliderChange(slider, position);
        return;
    }
    voice::audio::storeSliderPosition(m_ownRecord, slider, position);
    showCaption(slider, m_ownRecord.label(slider));
}

// Signals are blocked because setValue() would otherwise run sliderMoved() and send the engine's
// own change back to it. The caption therefore does not follow from here; it needs its own
// showCaption() call.
void TfFX::showSliderPosition(FxSlider slider, int position) {
    QSlider* s = m_ui.sliders[FxEditorUi::at(slider)];
    s->blockSignals(true);
    s->setValue(position);
    s->blockSignals(false);
}

void TfFX::showCaption(FxSlider slider, const QString& text) {
    m_ui.captions[FxEditorUi::at(slider)]->setText(text);
}

// Looks the voice up by name and goes on after a match: with duplicate names the last one decides
// Select_Voice, and each Yandex row queues a phrase. GV_Num counts from 1, so "5" selects 4.
// Select_Voice is set for other vendors too, but nothing is queued for them.
void TfFX::queueTestFor(const QString& voiceName) {
    voice::VoicePipeline* pipeline = m_main.voicePipeline();
    if (!pipeline) return;
    const core::GridModel& voices = m_main.voiceModel();
    for (int r = 0; r < voices.rows(); ++r) {
        if (voices.cell(r, QStringLiteral("GV_Golos")) != voiceName) continue;
        m_main.sys().Select_Voice = voices.cell(r, QStringLiteral("GV_Num")).toInt() - 1;
        if (voices.cell(r, QStringLiteral("GV_Pro")) == voice::kVendorYandex)
            pipeline->queueTestPhrase(voices.cell(r, QStringLiteral("GV_APIGolos")), voice::kVendorYandex,
                                      workingSettings());
    }
}

void TfFX::playTest() {
    voice::VoicePipeline* pipeline = m_main.voicePipeline();
    if (!pipeline) return;
    // Runs before the source is looked at, so with Source::None the button makes this call and
    // queues nothing.
    pipeline->stopAndClear();
    if (m_source == Source::GV) {
        const QVector<voice::TArrVoices>& catalogue = pipeline->catalogue();
        // m_row starts at -1 and was stored earlier than the catalogue is read, so it is checked
        // against the current size.
        if (m_vendor == voice::kVendorYandex && m_row >= 0 && m_row < catalogue.size())
            pipeline->queueTestPhrase(catalogue[m_row].Voice, voice::kVendorYandex, workingSettings());
    } else if (m_source == Source::GSV) {
        // A preset row holds just the voice's name, so the identifier to speak with has to be
        // found in the voice table.
        queueTestFor(m_main.presetEditor()->rows().cell(m_row, QStringLiteral("GSV_Voice")));
    }
}

void TfFX::save() {
    const voice::SoundSettings w = workingSettings();
    const QString texts[] = {w.volume, w.tempo, w.pitch, w.fx125Hz, w.fx1kHz, w.fx8kHz};
    if (m_source == Source::GV) {
        // Catalogue settings serve the voice test only and are not saved to
        // any file.
        if (voice::VoicePipeline* pipeline = m_main.voicePipeline()) {
            QVector<voice::TArrVoices>& catalogue = pipeline->catalogue();
            if (m_row >= 0 && m_row < catalogue.size()) {
                voice::TArrVoices& v = catalogue[m_row];
                v.sVolum = w.volume;
                v.sTemp = w.tempo;
                v.sPitch = w.pitch;
                v.sFX125Hz = w.fx125Hz;
                v.sFX1kHz = w.fx1kHz;
                v.sFX8kHz = w.fx8kHz;
            }
        }
        // m_row indexes both the catalogue and the voice table, so the two must keep the same row
        // order. The table cells are written even when there is no pipeline.
        for (int i = 0; i < 6; ++i)
            m_main.voiceModel().setCell(m_row, QLatin1String(kVoiceCells[i]), texts[i]);
    } else if (m_source == Source::GSV) {
        // The editor's row; it reaches its file, and voicing, when the
        // preset editor saves.
        for (int i = 0; i < 6; ++i)
            m_main.presetEditor()->rows().setCell(m_row, QLatin1String(kPresetCells[i]), texts[i]);
    }
    // Closing only hides the window, as WA_DeleteOnClose is not set, so the sliders and the chosen
    // source survive until the next use.
    close();
}

} // namespace glx::ui
