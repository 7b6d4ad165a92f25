// Behaviour of the program settings window.
#include "ui/settings_window.h"

#include "core/paths.h"
#include "ui/key_codes.h"
#include "ui/main_window.h"
#include "ui/secondary_windows.h"
#include "ui/settings_window_priority.h"
#include "ui/speech_backend_page.h"
#include "voice/audio/audio_engine.h"
#include "voice/voice_pipeline.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace glx::ui {
namespace {

const QString kMs = QStringLiteral(" мс.");
const QColor kIndicatorLime(0x00, 0xff, 0x00);

} // namespace

// Integer division rounds to the nearest step, halves upwards: 124 gives 149 / 50 = 2 and so 100,
// 125 gives 150 / 50 = 3 and so 150.
int snapScanPacing(int position) {
    return ((position + 25) / 50) * 50;
}

// Qt::Window makes this a top-level window although it has a parent, and CustomizeWindowHint
// limits the title bar to the listed parts, so there is no maximise button. Initial states are set
// before the matching signals are connected, so that building the window changes no setting.
TFSettingProgramm::TFSettingProgramm(TForm2& mainWindow)
    : QWidget(&mainWindow, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_main(mainWindow) {
    m_ui.setupUi(this);
    closeOnEscape(*this);
    // valueChanged is not connected yet, so the label gets its first text by hand.
    m_ui.lbl_MaxSpeedProcess->setText(QString::number(m_ui.trck_MaxSpeedProcess->value()) + kMs);
    paintIndicators(false, false, false);

    // The theme in force when the window is made shows as checked; checking
    // it here must not apply it again.
    for (QRadioButton* rb : m_ui.themeButtons()) {
        rb->blockSignals(true);
        rb->setChecked(rb->text() == m_main.sys().Theme_name);
        rb->blockSignals(false);
        // toggled also fires for the button that loses its check; testing `on` keeps that one from
        // applying its theme.
        connect(rb, &QRadioButton::toggled, this, [this, rb](bool on) {
            if (on) m_main.themeApplication(rb->text());
        });
    }
    // activated and textActivated report only choices made by the user, so refilling these boxes
    // from code does not run the handlers. The slider's valueChanged does fire for setValue, which
    // is why its updates from code block signals.
    connect(m_ui.cb_AudioOut, &QComboBox::activated, this, [this](int index) { audioOutChange(index); });
    connect(m_ui.Button9, &QPushButton::clicked, this, [this] { checkChannel(); });
    connect(m_ui.btn1, &QPushButton::clicked, this, [this] { applyPriority(); });
    connect(m_ui.cbb_key, &QComboBox::textActivated, this, [this](const QString& text) { keyChange(text); });
    connect(m_ui.trck_MaxSpeedProcess, &QSlider::valueChanged, this, [this](int p) { pacingChange(p); });
    connect(m_ui.chk_SkorostSrabativaniya, &QCheckBox::toggled, this,
            [this](bool on) { timingLogClick(on); });

    // The speech backend and its voices have a window of their own.
    auto* speech = new QPushButton(QStringLiteral("Сервер озвучки…"), m_ui.grp2);
    speech->setObjectName(QStringLiteral("btn_SpeechBackend"));
    speech->setGeometry(160, 55, 151, 27);
    connect(speech, &QPushButton::clicked, this, [this] { openSpeechBackendPage(); });
}

// The host is filled only on the first opening; later calls just bring the same page to the front.
// Its callbacks hold this window's pointer, so they must not run once the window is gone.
void TFSettingProgramm::openSpeechBackendPage() {
    if (!m_speechPage) {
        voice::VoicePipeline* pipeline = m_main.voicePipeline();
        SpeechBackendPageHost host;
        host.settingsPath = m_main.settingsPath();
        host.speechServer = m_main.sys().SpeechServer;
        host.token = m_main.sys().Token;
        if (pipeline) host.catalogue = pipeline->catalogue();
        // Looks the pipeline up when called instead of keeping the pointer from above. The setting
        // is recorded even when there is no pipeline or no usable configuration; only the switch
        // of backend is then left out.
        host.apply = [this](const QString& setting, const core::SpeechSettings& settings) {
            m_main.sys().SpeechServer = setting;
            voice::VoicePipeline* p = m_main.voicePipeline();
            if (const auto config = voice::speechBackendConfig(setting, settings); config && p)
                p->request().setBackend(*config);
        };
        // Neutral sound settings go in first, since the engine may still hold those of a voice
        // applied elsewhere, and they would colour the sample.
        host.play = [this](const QByteArray& audio) {
            voice::audio::AudioEngine* engine = m_main.audioEngine();
            if (!engine) return;
            engine->applySoundSettings(voice::SoundSettings::neutral());
            engine->playMemory(audio);
        };
        m_speechPage = new SpeechBackendPage(std::move(host), this);
    }
    m_speechPage->show();
    m_speechPage->raise();
    m_speechPage->activateWindow();
}

void TFSettingProgramm::fillFromSettings() {
    core::TSysRecord& sys = m_main.sys();
    m_ui.cb_AudioOut->clear();
    m_ui.cb_AudioOut->addItems(voice::audio::AudioEngine::outputDevices());
    // A stored index past the end of the current list, such as 3 with three devices, selects
    // nothing; the stored value is left alone.
    m_ui.cb_AudioOut->setCurrentIndex(sys.AudioOut_id < m_ui.cb_AudioOut->count() ? sys.AudioOut_id : -1);

    // The key in use; showing it is no choice.
    showKeyInUse();

    // Unblocked, setValue would run pacingChange, and merely opening the window would turn a
    // stored 130 into 150. With the signal blocked the label has to be set separately.
    m_ui.trck_MaxSpeedProcess->blockSignals(true);
    m_ui.trck_MaxSpeedProcess->setValue(sys.MaxSpeedProcess);
    m_ui.trck_MaxSpeedProcess->blockSignals(false);
    m_ui.lbl_MaxSpeedProcess->setText(QString::number(sys.MaxSpeedProcess) + kMs);

    // This may emit toggled, but timingLogClick then only writes back the state just read from the
    // settings.
    m_ui.chk_SkorostSrabativaniya->setChecked(sys.chk_SkorostSrabativaniya == 1);
}

// An unchecked button applies the theme through its toggled signal. setChecked(true) on a checked
// one emits nothing, so that case calls themeApplication directly, and the theme is applied once
// either way.
void TFSettingProgramm::checkTheme(const QString& name) {
    for (QRadioButton* rb : m_ui.themeButtons()) {
        if (rb->text() != name) continue;
        if (rb->isChecked())
            m_main.themeApplication(name); // checking again still applies it
        else
            rb->setChecked(true);
        return;
    }
}

void TFSettingProgramm::audioOutChange(int index) {
    if (index < 0) return;
    const QString text = m_ui.cb_AudioOut->itemText(index);
    // The box was filled when the window opened; devices plugged in or out
    // since then move the others in the system's list, so the chosen entry
    // is found again by its name, not by its place.
    const QStringList devices = voice::audio::AudioEngine::outputDevices();
    // Entry 0 keeps its place without a search. For the others, if the device chosen at index 2
    // has moved up because an earlier one was unplugged, the search gives 1, and that index is
    // opened and stored. Of two equal names the first is taken.
    const int now = index == 0 ? 0 : static_cast<int>(devices.indexOf(text));
    if (now < 0) {
        m_main.showMessageBox(
            MessageKind::Warning,
            QStringLiteral("Устройство «%1» больше не подключено. Выберите другое.").arg(text),
            windowTitle());
        // Only the box is refreshed on this path; the engine and the settings stay as they were.
        // Selecting an entry from code does not emit activated, so this handler is not entered
        // again.
        m_ui.cb_AudioOut->clear();
        m_ui.cb_AudioOut->addItems(devices);
        const int kept = static_cast<int>(devices.indexOf(m_main.sys().AudioOut_name));
        m_ui.cb_AudioOut->setCurrentIndex(kept >= 0 ? kept : 0);
        return;
    }
    if (voice::audio::AudioEngine* engine = m_main.audioEngine()) {
        // The device in use is let go before the new one is set up. With no engine the choice is
        // still recorded below.
        engine->freeDevice();
        engine->initialiseDevice(now);
    }
    // Index and name are stored together: fillFromSettings selects by the index, while the refill
    // above finds the device by its name.
    m_main.sys().AudioOut_id = now;
    m_main.sys().AudioOut_name = text;
    m_main.ui().lbl_inf_audioout->setText(kSoundThrough + text);
    m_main.ui().lbl_inf_audioout->adjustSize();
}

void TFSettingProgramm::checkChannel() {
    voice::audio::AudioEngine* engine = m_main.audioEngine();
    if (!engine) return;
    // Resets the effects of the voice used last, so the check sound is heard as recorded.
    engine->applySoundSettings(voice::SoundSettings::neutral());
    const QString path = core::programPath(kAudioCheckSound);
    try {
        engine->playFile(path);
    } catch (const voice::audio::FileOpenError& e) {
        m_main.showMessageBox(MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TFSettingProgramm::applyPriority() {
    const int index = m_ui.cbb_prioritet->currentIndex();
    // An empty warning means this priority needs no confirmation. Otherwise No is the default
    // button, and any answer but Yes leaves the process as it is.
    if (const QString warning = priorityOneWayWarning(index); !warning.isEmpty()) {
        if (m_main.ask(this, warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
            QMessageBox::Yes)
            return;
    }
    const PriorityResult res = applyProcessPriority(index);
    if (!res.ok) m_main.showMessageBox(MessageKind::Warning, res.message, windowTitle());
}

// By the time this runs the box already shows the new text, so each path that rejects the choice
// calls showKeyInUse to put the old key back.
void TFSettingProgramm::keyChange(const QString& text) {
    core::TSysRecord& sys = m_main.sys();
    const HotkeyEntry* e = findHotkeyByText(text);
    if (!e) {
        showKeyInUse();
        return;
    }
    // Leaving before the desktop check means that picking the current key again asks no question.
    if (e->virtualKey == sys.Key) return;
    const QString desktopUse = desktopUseOfHotkey(e->virtualKey);
    if (!desktopUse.isEmpty()) {
        const QString question = QStringLiteral("На многих рабочих столах Linux сочетание Ctrl+Alt+%1 %2, "
                                                "и игра с программой его не получат. Всё равно выбрать?")
                                     .arg(text, desktopUse);
        if (m_main.ask(this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
            QMessageBox::Yes) {
            showKeyInUse();
            return;
        }
    }
    // The code and its caption must change together; showKeyInUse works from the code alone.
    sys.Key = e->virtualKey;
    sys.cbb_key = text;
}

// Goes from the stored code to the table entry and then to the caption in the box. A code that is
// not in the table, or a caption the box lacks, gives -1 and leaves the box without a selection.
void TFSettingProgramm::showKeyInUse() {
    const HotkeyEntry* e = findHotkeyByCode(m_main.sys().Key);
    m_ui.cbb_key->blockSignals(true);
    m_ui.cbb_key->setCurrentIndex(e ? m_ui.cbb_key->findText(QString::fromUtf8(e->text)) : -1);
    m_ui.cbb_key->blockSignals(false);
}

void TFSettingProgramm::pacingChange(int position) {
    const int snapped = snapScanPacing(position);
    // The handle jumps to the step, so dragging to 130 shows and stores 150. Signals are blocked
    // because setValue would otherwise call this method a second time from within itself.
    if (snapped != position) {
        m_ui.trck_MaxSpeedProcess->blockSignals(true);
        m_ui.trck_MaxSpeedProcess->setValue(snapped);
        m_ui.trck_MaxSpeedProcess->blockSignals(false);
    }
    m_main.sys().MaxSpeedProcess = snapped;
    m_ui.lbl_MaxSpeedProcess->setText(QString::number(snapped) + kMs);
}

// Stored as 1 or 0 because the settings field is a number; fillFromSettings counts only 1 as
// checked.
void TFSettingProgramm::timingLogClick(bool checked) {
    m_main.sys().chk_SkorostSrabativaniya = checked ? 1 : 0;
}

void TFSettingProgramm::paintIndicator(QFrame* panel, bool lit) {
    // The panel's own style sheet, so that the visual style paints only its
    // border; set again only when the colours change (the poll runs every
    // 100 ms, and a theme change alters the button face).
    const QPalette pal = palette();
    const QString face = lit ? kIndicatorLime.name() : pal.color(QPalette::Button).name();
    const QString text = lit ? QStringLiteral("#000000") : pal.color(QPalette::ButtonText).name();
    // The two colour names together identify the current look and are kept on the panel as a
    // property. A theme change alters the unlit colours and so the key, which brings a repaint
    // even though `lit` is the same.
    const QString key = face + text;
    if (panel->property("glxPaint").toString() == key) return;
    panel->setProperty("glxPaint", key);
    // The rule names the panel because QLabel is itself a QFrame: a plain QFrame selector would
    // draw the border around the label too. It therefore depends on the panel's objectName, and
    // the label must be its direct child.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid #7a7a7a; }"
                                        "QFrame#%1 > QLabel { color: %3; background: transparent; }")
                             .arg(panel->objectName(), face, text));
}

void TFSettingProgramm::paintIndicators(bool ctrl, bool alt, bool key) {
    paintIndicator(m_ui.pnl_1, ctrl);
    paintIndicator(m_ui.pnl_2, alt);
    paintIndicator(m_ui.pnl_3, key);
}

// Opening from the settings button switches the hotkey off while the window is up, and this turns
// it on again. Esc closes through close(), so it comes through here as well; after the other way
// of opening the call simply confirms the state.
void TFSettingProgramm::closeEvent(QCloseEvent* event) {
    m_main.setHotkeyEnabled(true);
    event->accept();
}

} // namespace glx::ui
