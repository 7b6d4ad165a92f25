// The main window's start-up order (FormCreate) and shut-down order
// (FormClose). Both run once, on the UI thread.
#include "ui/main_window.h"

#include "core/game_files.h"
#include "core/games_table.h"
#include "core/ini_file.h"
#include "core/paths.h"
#include "core/preset_file.h"
#include "core/ui_dispatcher.h"
#include "scan/player_games.h"
#include "ui/grid_view.h"
#include "ui/key_codes.h"
#include "ui/image_lists.h"
#include "ui/neverwinter_ini.h"
#include "voice/audio/audio_engine.h"
#include "voice/bundled_server.h"
#include "voice/download_voice.h"
#include "voice/playback_worker.h"
#include "voice/speech_backend.h"
#include "voice/speech_request.h"
#include "voice/voice_catalogue.h"
#include "voice/voice_pipeline.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace glx::ui {
namespace {

// The external OCR program of the developer tools, found on the PATH.
const QString kExternalOcrProgram = QStringLiteral("tesseract");
constexpr int kLargeImagesDpi = 144;
constexpr int kServerAnswerTimeoutMs = 5000;
constexpr int kServerRestartWindowMs = 60000;
constexpr int kMaxServerRestarts = 5;

} // namespace

void TForm2::formCreate() {
    // 1. Single border with the system menu and the minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    adjustSize();
    setFixedSize(size());

    // 2. Scale at start.
    m_sys.FormWidthStart = width();
    m_sys.DPI_in_start = currentDpi();
    m_sys.DPI = m_sys.DPI_in_start;
    m_sys.DPI_old = 0;

    // 3.
    showStartupWarning();

    // 4. Hotkey state, lists, slots, the server, the scan state.
    m_hotkeyEnabled = true;
    m_scan.hotkeyLatch = 0;
    m_mediaToolFolder = QString();
    m_recognisedLines.clear();
    m_parsedLines.clear();
    // The pipeline holds the 1000 play slots with the download and play
    // lists, and the voice catalogue (step 8) and the request values.
    m_voice = std::make_unique<voice::VoicePipeline>(this);
    m_speechServerUrl = voice::bundledSpeechServerUrl();
    m_voice->request().setBaseUrl(m_speechServerUrl);
    m_scan.scanState = kScanOff;

    // 5. Folders and scratch files.
    m_programFolder = core::programFolder();
    m_scratchImagePath = core::programPath(QStringLiteral("\\temp\\temp.png"));
    m_scratchOutPath = core::programPath(QStringLiteral("\\temp\\out"));
    m_scratchTsvPath = core::programPath(QStringLiteral("\\temp\\out.tsv"));
    m_externalOcrProgram = kExternalOcrProgram;

    // 6. Without the settings file nothing is loaded and no worker starts.
    m_settingsPath = core::settingsFilePath();
    if (!QFileInfo::exists(m_settingsPath)) {
        // The record keeps the settings file's defaults, so that the file the
        // shut-down creates is one the next start can use.
        core::readSettingsAtStartup(core::IniFile(), m_sys);
        settleHotkey(m_sys.Key, m_sys.cbb_key);
        message(MessageKind::Plain, core::kSettingsMissingMessage);
        return;
    }

    // 7..14. A file that cannot be loaded ends the start-up here.
    if (!loadStartupData()) return;

    // 15..17.
    initialiseAudio();
    startWorkers();

    // 18..20.
    rescaleStartup();
    centreOnFirstMonitor();
    raise();
    activateWindow();
    m_tmrChangeTheme->start();
    m_startupCompleted = true;
    // Once the window is up: the bundled speech server, when nothing answers
    // yet (the first request needs it, the first paint does not).
    QTimer::singleShot(0, this, [this] { ensureSpeechServer(); });
}

bool TForm2::loadStartupData() {
    // 7.
    core::IniFile ini(m_settingsPath);
    QString error;
    if (!ini.load(&error)) {
        message(MessageKind::Error, error);
        return false;
    }
    core::readStartupSettings(ini, m_sys);
    checkSearchModeButton();
    m_speechServerUrl = voice::speechServerBaseUrl(m_sys.SpeechServer);
    voice::applySpeechBackend(ini, m_sys.SpeechServer, m_voice->request(), *this);
    m_voice->request().setToken(m_sys.Token);

    // 8. The voice catalogue was built with the pipeline (step 4); then the
    // hotkey keys (the file is closed when `ini` goes).
    core::readHotKeySettings(ini, m_sys);
    settleHotkey(m_sys.Key, m_sys.cbb_key);

    // 9.
    m_scan.commonDictionary.clear();
    m_scan.gameDictionary.clear();

    // 10.
    const core::GamesLoadResult games = scan::loadGamesList(
        m_gamesModel, core::gamesTablePath(), m_sys.LangVoice, [this](const QString& line) { append(line); });
    if (!games.ok) {
        message(MessageKind::Error, games.error);
        return false;
    }
    m_ui.lbl_comment->setText(games.comment);
    m_ui.lbl_comment->adjustSize();
    rowHighlight(*m_ui.GridGames, m_sys.Select_Games);
    m_ui.GridGames->scrollTo(m_ui.GridGames->model()->index(m_sys.Select_Games, 1));
    m_selectedGame = m_gamesModel.cell(m_sys.Select_Games, 1);

    // 11. A missing preset file leaves the grid empty.
    core::loadPreset(m_presetModel, core::presetFilePath(m_sys.LangVoice, m_selectedGame));

    // 12.
    gridStyling(*m_ui.GridVoice);
    gridStyling(*m_ui.GridGames);
    gridStyling(*m_ui.GridSetVoice);
    switch (neverwinterState()) {
    case 0:
        m_ui.btn_Neverwinter_v_okne2->setText(kNeverwinterOfferFullScreen);
        break;
    case 1:
        m_ui.btn_Neverwinter_v_okne2->setText(kNeverwinterOfferWindowed);
        break;
    default:
        break; // the design caption stays
    }

    // 13. A row outside the catalogue (also a negative one) falls back to 0.
    const QVector<voice::TArrVoices>& voices = m_voice->catalogue();
    if (m_sys.Select_Voice > voices.size() - 1 || m_sys.Select_Voice < 0) m_sys.Select_Voice = 0;
    voice::fillVoiceGrid(m_voiceModel, voices);
    rowHighlight(*m_ui.GridVoice, m_sys.Select_Voice);
    m_ui.GridVoice->scrollTo(m_ui.GridVoice->model()->index(m_sys.Select_Voice, 0));

    // 14.
    gameViewRefresh(*m_ui.GridSetVoice);
    return true;
}

void TForm2::initialiseAudio() {
    // 15.
    m_audio = std::make_unique<voice::audio::AudioEngine>();
    m_audio->initialiseDevice(-1);
    m_ui.lbl_inf_audioout->setText(kChooseAudioDevice);

    // 16. Entry 0 ("По умолчанию") is never matched: a saved default choice
    // keeps the default device and the label asking for a choice.
    const QStringList devices = voice::audio::AudioEngine::outputDevices();
    m_sys.AudioOut_id = 0;
    for (int i = 1; i < devices.size(); ++i) {
        if (devices[i] != m_sys.AudioOut_name) continue;
        m_sys.AudioOut_id = i;
        m_audio->initialiseDevice(i);
        m_ui.lbl_inf_audioout->setText(kSoundThrough + devices[i]);
    }
    m_ui.lbl_inf_audioout->adjustSize();

    m_voice->setStopSound([this] { m_audio->stopSound(); });
    m_audio->setStopAndClear([this] { m_voice->stopAndClear(); });
}

void TForm2::startWorkers() {
    // 17. Everything the workers use exists by now: slots, lists, request
    // values, the engine, the dispatcher and the log.
    QLabel* timeLabel = m_ui.lbl_vremya_yandex;
    m_download =
        std::make_unique<voice::DownLoadVoice>(m_voice->playSlots(), m_voice->request(), *m_dispatcher, *this,
                                               [this, timeLabel](const QString& text) {
                                                   // Called on the UI thread after each sentence the server
                                                   // gave.
                                                   timeLabel->setText(text);
                                                   clearStartupWarning();
                                               });
    m_playback = std::make_unique<voice::SayVipVoice>(
        m_voice->playSlots(), *m_audio, *m_dispatcher, *this,
        [this](const QString& text) { message(MessageKind::Plain, text); });
    m_download->start();
    m_playback->start();
}

void TForm2::stopWorkers() {
    // Workers may be waiting on the UI thread in the dispatcher; release
    // them before joining.
    m_dispatcher->shutDown();
    if (m_download) m_download->stop();
    if (m_playback) m_playback->stop();
    m_download.reset();
    m_playback.reset();
}

void TForm2::ensureSpeechServer() {
    if (m_closed) return;
    if (!m_server) {
        m_server = std::make_unique<voice::BundledSpeechServer>();
        // A bundled server that dies while Murmurix runs is started again at
        // once, so the next sentence finds it; a server that keeps dying is
        // left down after a few tries instead of being restarted forever.
        m_server->setOnUnexpectedExit([this](const QString& why) {
            if (m_closed) return;
            append(QStringLiteral("Сервер речи завершился ") + why);
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            while (!m_serverRestarts.isEmpty() && now - m_serverRestarts.first() > kServerRestartWindowMs)
                m_serverRestarts.removeFirst();
            if (m_serverRestarts.size() >= kMaxServerRestarts) {
                append(QStringLiteral("Сервер речи не перезапускается: он завершился %1 раз за минуту")
                           .arg(kMaxServerRestarts));
                return;
            }
            m_serverRestarts.append(now);
            ensureSpeechServer();
        });
    }
    QString error;
    if (!m_server->launch(voice::bundledServerSetting(m_sys.SpeechServer), &error)) {
        append(QStringLiteral("Сервер речи не отвечает: ") + error);
        return;
    }
    if (!m_server->startedHere()) return;
    // The window does not wait for the server; a server that never answers
    // is reported once its start-up time is over.
    QTimer::singleShot(kServerAnswerTimeoutMs, this, [this] {
        if (m_closed || voice::BundledSpeechServer::isAnswering(voice::bundledServerPort())) return;
        append(QStringLiteral("Сервер речи не отвечает на порту %1").arg(voice::bundledServerPort()));
    });
}

void TForm2::rescaleStartup() {
    // The games half with the 48-pixel pictures chosen by the screen's own
    // scale, and the Start picture, as nothing runs yet.
    rescaleGamesHalf(currentDpi() >= kLargeImagesDpi, true);
}

void TForm2::centreOnFirstMonitor() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QRect monitor = screens.first()->geometry();
    const QSize outer = frameGeometry().size();
    move(monitor.left() + (monitor.width() - outer.width()) / 2,
         monitor.top() + (monitor.height() - outer.height()) / 2);
}

void TForm2::formClose() {
    if (m_closed) return;
    m_closed = true;

    // 1. A running scan loop ends after its cycle.
    m_scan.scanState = kScanOff;

    // 2. Only a games table that was loaded has statuses to save.
    if (m_gamesModel.rows() > 0) core::saveGamesTable(m_gamesModel, core::gamesTablePath());

    // 3.
    stopWorkers();
    m_scan.commonDictionary.clear();
    m_scan.gameDictionary.clear();

    // 4.
    if (!m_settingsPath.isEmpty()) {
        QString error;
        if (!core::saveSettingsAtShutdown(m_settingsPath, m_sys, y(), x(), &error))
            message(MessageKind::Error, error);
    }

    // The engine, the lists and the slots go last, after every worker has
    // ended; then the speech server this program started, if any.
    if (m_audio) m_audio->freeDevice();
    m_audio.reset();
    m_voice.reset();
    if (m_server) m_server->stop();
    m_server.reset();
}

} // namespace glx::ui
