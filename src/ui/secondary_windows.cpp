// The main window's secondary windows: created on first use as top-level
// windows owned by the main window, opened and placed from here.
#include "ui/secondary_windows.h"

#include "ui/faq_window.h"
#include "ui/fx_editor.h"
#include "ui/main_window.h"
#include "ui/preset_editor.h"
#include "ui/settings_window.h"
#include "voice/audio/audio_engine.h"
#include "voice/voice_pipeline.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace glx::ui {
void closeOnEscape(QWidget& window) {
    onEscape(window, [w = &window] { w->close(); });
}

void onEscape(QWidget& window, std::function<void()> action) {
    // A shortcut of the window: it reaches the window whichever of its
    // controls has the focus (a list view would keep the key to itself). An
    // open drop-down list is a window of its own and still takes Esc first.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, std::move(action));
}

void centreOnMainWindow(QWidget& w, const QWidget& main) {
    const QRect mainOuter = main.frameGeometry();
    QSize outer = w.frameGeometry().size();
    if (!w.isVisible() && outer == w.size()) {
        // Never shown: no frame yet; assume the main window's decorations.
        outer += main.frameGeometry().size() - main.size();
    }
    w.move(mainOuter.left() + (mainOuter.width() - outer.width()) / 2,
           mainOuter.top() + (mainOuter.height() - outer.height()) / 2);
}

TForm3* TForm2::presetEditor() {
    if (!m_presetEditor) m_presetEditor = new TForm3(*this);
    return m_presetEditor;
}

TfFX* TForm2::fxEditor() {
    if (!m_fxEditor) m_fxEditor = new TfFX(*this);
    return m_fxEditor;
}

TFSettingProgramm* TForm2::settingsWindow() {
    if (!m_settingsWindow) {
        m_settingsWindow = new TFSettingProgramm(*this);
        centreOnMainWindow(*m_settingsWindow, *this); // where it first appears, whichever way it is opened
    }
    return m_settingsWindow;
}

TFormFAQ* TForm2::faqWindow() {
    if (!m_faqWindow) m_faqWindow = new TFormFAQ(*this);
    return m_faqWindow;
}

void TForm2::openPresetEditor() {
    TForm3* editor = presetEditor();
    editor->prepareFor(m_selectedGame);
    centreOnMainWindow(*editor, *this);
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void TForm2::openSettingsWindow(bool fromSettingsButton) {
    TFSettingProgramm* w = settingsWindow();
    if (fromSettingsButton) {
        centreOnMainWindow(*w, *this);
        w->show();
        m_hotkeyEnabled = false;
        w->fillFromSettings();
    } else {
        w->show();
    }
    w->raise();
    w->activateWindow();
}

void TForm2::openFaqWindow() {
    TFormFAQ* w = faqWindow();
    centreOnMainWindow(*w, *this);
    w->show();
    w->raise();
    w->activateWindow();
    w->loadPage();
}

void TForm2::openFxEditorForVoice(int row) {
    if (row < 0 || row >= m_voiceModel.rows()) return;
    TfFX* fx = fxEditor();
    // It may belong to the preset editor since it was last opened from there.
    if (fx->parentWidget() != this) fx->setParent(this, fx->windowFlags());
    const QVector<voice::TArrVoices>* catalogue = m_voice ? &m_voice->catalogue() : nullptr;
    const bool inCatalogue = catalogue && row < catalogue->size();
    const QString vendor =
        inCatalogue ? (*catalogue)[row].Vendor : m_voiceModel.cell(row, QStringLiteral("GV_Pro"));
    fx->setSourceVoice(row, vendor);
    fx->showWithCaption(m_voiceModel.cell(row, QStringLiteral("GV_Num")),
                        m_voiceModel.cell(row, QStringLiteral("GV_Golos")));
    if (inCatalogue && m_audio) {
        try {
            m_audio->applySoundSettings((*catalogue)[row].soundSettings());
        } catch (const std::exception& e) {
            showMessageBox(MessageKind::Plain,
                           QStringLiteral("Произошла ошибка ") + QString::fromUtf8(e.what()));
        }
    }
    // Pitch and the equaliser act on the voices that are synthesised here.
    fx->setVoiceEffectsEnabled(vendor == voice::kVendorYandex);
}

void TForm2::paintHotkeyIndicators(bool ctrl, bool alt, bool key) {
    if (m_settingsWindow) m_settingsWindow->paintIndicators(ctrl, alt, key);
}

} // namespace glx::ui
