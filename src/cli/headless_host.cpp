/*
 * Runs a game's scan and voicing without a window, standing in for the callbacks the scan loop and
 * voice pipeline expect. open() must succeed first: it loads settings, games table, preset and
 * voices, and starts the speech server and two workers when speech is wanted. Recognised text then
 * passes through recognise() and assignVoice(), which records each line and queues its sentences
 * in the pipeline's play slots. The workers hand results back through the dispatcher, so the
 * host's thread has to keep processing events, as sleepMs() and waitUntilDrained() do. Messages
 * meant for dialogs end up in the error list.
 */
#include "cli/headless_host.h"

#include "core/game_files.h"
#include "core/games_table.h"
#include "core/ini_file.h"
#include "core/preset_file.h"
#include "core/speech_settings.h"
#include "scan/game_identity.h"
#include "scan/player_games.h"
#include "scan/profile.h"
#include "scan/start_stop.h"
#include "voice/audio/audio_engine.h"
#include "voice/bundled_server.h"
#include "voice/download_voice.h"
#include "voice/playback_worker.h"
#include "voice/speech_backend.h"
#include "voice/speech_request.h"
#include "voice/voice_assignment.h"
#include "voice/voice_catalogue.h"

#include <QCoreApplication>
#include <QTimer>
#include <QEventLoop>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace glx::cli {
namespace {

constexpr auto kDrainPoll = std::chrono::milliseconds(5);

} // namespace

HeadlessHost::HeadlessHost(capture::ScreenSource& screen, capture::WindowLister& windows, HostOptions options)
    : m_screen(screen), m_windows(windows), m_options(std::move(options)),
      m_gridGames(core::gridGamesColumns()), m_gridSetVoice(core::gridSetVoiceColumns(true)),
      m_gridVoice(core::gridVoiceColumns()),
      m_pipeline(this), m_ctx{*this, m_sys, m_gridGames, m_gridVoice, m_state, m_options.game} {}

HeadlessHost::~HeadlessHost() {
    // A worker may be waiting for this thread in UiDispatcher::invoke();
    // release it before joining.
    m_dispatcher.shutDown();
    // The workers go before the engine because the playback worker was built on a reference to it.
    m_playback.reset();
    m_download.reset();
    // The stop callback holds a bare engine pointer, so it is cleared before the engine is
    // destroyed.
    m_pipeline.setStopSound({});
    m_engine.reset();
    m_server.reset();
}

// The order matters: the settings supply the voice language that the games list and the preset
// path need, and the game's row must be known before its id goes into the speech request. On
// false, error holds the reason and the host is not ready for a run.
bool HeadlessHost::open(QString* error) {
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };

    // A missing settings file leaves the record with the file's defaults.
    core::IniFile ini(core::settingsFilePath());
    if (QFileInfo::exists(ini.path())) {
        QString iniError;
        if (!ini.load(&iniError)) return fail(iniError);
    }
    core::readSettingsAtStartup(ini, m_sys);

    // A player's profile file that cannot be used is a warning, not a failure of the run.
    const core::GamesLoadResult games = scan::loadGamesList(m_gridGames, core::gamesTablePath(),
                                                            m_sys.LangVoice, [this](const QString& line) {
                                                                // These warnings bypass reportError(), so they do
                                                                // not enter m_errors; without an error callback they
                                                                // go to the log.
                                                                if (m_options.errorLine)
                                                                    m_options.errorLine(line);
                                                                else
                                                                    log(line);
                                                            });
    if (!games.ok) return fail(games.error);
    int row = -1;
    for (int r = 0; r < m_gridGames.rows(); ++r) {
        // The title must match exactly, including case; the first matching row wins.
        if (m_gridGames.cell(r, QStringLiteral("GG_Game")) == m_options.game) {
            row = r;
            break;
        }
    }
    if (row < 0) {
        QStringList listed;
        for (int r = 0; r < m_gridGames.rows(); ++r)
            listed << m_gridGames.cell(r, QStringLiteral("GG_Game"));
        return fail(QStringLiteral("the game \"%1\" is not listed in the games table; listed: %2")
                        .arg(m_options.game, listed.join(QStringLiteral(", "))));
    }
    m_sys.Select_Games = row;

    // A game without a preset file has an empty preset grid: every speaker
    // gets the default voice.
    const core::PresetLoadResult preset =
        core::loadPreset(m_gridSetVoice, core::presetFilePath(m_sys.LangVoice, m_options.game));
    // A preset that exists but cannot be loaded is reported and the run goes on; a missing one is
    // not even reported.
    if (!preset.ok && !preset.missing) reportError(preset.error);

    voice::fillVoiceGrid(m_gridVoice, m_pipeline.catalogue());
    // The saved voice index may not fit the catalogue: with 40 voices, 39 is kept while 40 and -1
    // fall back to 0.
    if (m_sys.Select_Voice < 0 || m_sys.Select_Voice >= m_pipeline.catalogue().size()) m_sys.Select_Voice = 0;

    // The override has to be in place before the backend is worked out below and before
    // startSpeech(), since both read m_sys.SpeechServer.
    if (!m_options.speechServer.isEmpty()) m_sys.SpeechServer = m_options.speechServer;
    core::SpeechSettings speech;
    core::readSpeechSettings(ini, speech);
    voice::SpeechRequestParams& request = m_pipeline.request();
    QString serverError;
    const std::optional<voice::SpeechBackendConfig> backend =
        voice::speechBackendConfig(m_sys.SpeechServer, speech, &serverError);
    // Without speech an unreadable setting does not matter.
    if (!backend && m_options.speech) return fail(serverError);
    if (backend) request.setBackend(*backend);
    request.setGameTitle(m_options.game);
    request.setGameId(m_gridGames.cell(row, QStringLiteral("GG_idGame")));
    request.setToken(m_sys.Token);

    if (m_options.speech && !startSpeech(error)) return false;
    return true;
}

// Brings up the server, then the engine, then the workers that depend on them. It fails only when
// the configured server is itself the bundled one and cannot run.
bool HeadlessHost::startSpeech(QString* error) {
    m_server = std::make_unique<voice::BundledSpeechServer>();
    const QString bundled = voice::bundledServerSetting(m_sys.SpeechServer);
    if (bundled != m_sys.SpeechServer) {
        // Another backend voices the lines; the bundled server only stands in
        // for it, so a bundled server that cannot start is not fatal.
        QString why;
        if (!m_server->ensureRunning(bundled, &why)) append(why);
    } else if (!m_server->ensureRunning(m_sys.SpeechServer, error)) {
        return false;
    }

    m_engine = std::make_unique<voice::audio::AudioEngine>();
    m_engine->setWavSink(m_options.wavPath, m_options.wavPaceRatio);
    m_engine->initialiseDevice(-1);
    // The raw pointer stays valid only as long as m_engine lives; the destructor resets this
    // callback first.
    m_pipeline.setStopSound([engine = m_engine.get()] { engine->stopSound(); });

    m_download = std::make_unique<voice::DownLoadVoice>(m_pipeline.playSlots(), m_pipeline.request(),
                                                        m_dispatcher, *this);
    m_playback =
        std::make_unique<voice::SayVipVoice>(m_pipeline.playSlots(), *m_engine, m_dispatcher, *this,
                                             [this](const QString& message) { reportError(message); });
    m_download->start();
    m_playback->start();
    return true;
}

voice::AssignmentGrids HeadlessHost::assignmentGrids() const {
    return {m_gridGames,        m_gridSetVoice,    m_gridVoice, m_pipeline.catalogue(),
            m_sys.Select_Games, m_sys.Select_Voice};
}

bool HeadlessHost::hasProfile(const QString& game) {
    return scan::findProfile(game) != nullptr;
}

// Besides switching the scan off, this makes later sleepMs() calls return without waiting, so the
// loop winds down quickly. Nothing in this class's code here sets m_runEnded back to false.
void HeadlessHost::endRun() {
    m_state.scanState = scan::kScanOff;
    m_runEnded = true;
}

// Pumps events on each pass because the workers' hand-overs need this thread; without that, a
// fetched sentence might never reach the play list. The queues are tested before the deadline, so
// a timeout of 0 still gets one full check. Without an engine there is nothing to wait for.
bool HeadlessHost::waitUntilDrained(std::chrono::milliseconds timeout) {
    if (!m_engine) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    voice::PlaySlots& playSlots = m_pipeline.playSlots();
    for (;;) {
        QCoreApplication::processEvents();
        // A slot stays taken from queueing until the playback worker has
        // released it after its sound, so free slots cover the one in flight.
        if (playSlots.downloadList().count() == 0 && playSlots.playList().count() == 0 &&
            playSlots.freeCount() == voice::kPlaySlotCount && m_engine->isFinished())
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kDrainPoll);
    }
}

void HeadlessHost::processEvents() {
    QCoreApplication::processEvents();
}

void HeadlessHost::showMessage(const QString& text) {
    reportError(text);
}

void HeadlessHost::clickStartStop() {
    scan::TsBtn_StartClick(m_ctx);
}

void HeadlessHost::log(const QString& line) {
    m_logEntries << line;
    if (m_options.logLine) m_options.logLine(line);
}

void HeadlessHost::cycleEnded(int) {
    // Rewinds the captures so that the next cycle starts again from the first image.
    if (m_options.cycleImages) m_options.cycleImages->setCurrentFrame(0);
    ++m_cycles;
    // The hook gets the count with the cycle just finished already included.
    if (m_cycleEndHook) m_cycleEndHook(m_cycles);
}

void HeadlessHost::sleepMs(int ms) {
    // A pause of exactly kFrameIntervalMs is taken as the gap between two captures of one cycle,
    // so it moves on to the next image. This comes before the early return so that the images
    // still step once the run has ended.
    if (m_options.cycleImages && ms == scan::kFrameIntervalMs) m_options.cycleImages->advance();
    if (m_runEnded || ms <= 0) return;
    // Timers and event loops need an application object, so without one the thread simply sleeps.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // As in the window: the workers' hand-overs to this thread (a fetched
    // sentence onto the play list, log lines) go on while the loop waits.
    QEventLoop wait;
    // Qt's default coarse timer may be off by about 5 percent; the precise type keeps to
    // milliseconds.
    QTimer::singleShot(ms, Qt::PreciseTimer, &wait, &QEventLoop::quit);
    wait.exec();
}

qint64 HeadlessHost::nowMs() {
    // The steady clock never jumps with the system time, but its start point is arbitrary, so only
    // differences between two values mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

recognition::OcrResult HeadlessHost::recognise(const cv::Mat& image, const QString& gameLangText,
                                               recognition::TextLayout text) {
    // The result is kept because assignVoice() takes the confidence of its line from the latest
    // recognition.
    m_lastOcr = m_ocr.recognise(image, gameLangText, *this, text);
    return m_lastOcr;
}

void HeadlessHost::showWarning(const QString& caption, const QString& text) {
    reportError(caption + QStringLiteral(" ") + text);
}

void HeadlessHost::showFileError(const QString& text) {
    reportError(text);
}

// Voices one recognised line and records it. lineText is passed by reference and may be changed by
// the pipeline, so it is copied before the call as the recognised text and again afterwards as the
// spoken text.
scan::VoiceOutcome HeadlessHost::assignVoice(const QString& speaker, QString& lineText,
                                             const QStringList& gameDictionary,
                                             const QStringList& commonDictionary) {
    VoicedLine voiced;
    voiced.speaker = speaker;
    voiced.text = lineText;
    voiced.confidence = m_lastOcr.confidence;
    voiced.confidenceText = m_lastOcr.confidenceText;

    const QVector<int> queued = m_pipeline.assignVoice(speaker, lineText, assignmentGrids(), gameDictionary,
                                                       commonDictionary, [this] { processEvents(); });
    voiced.spokenText = lineText;
    voice::PlaySlots& playSlots = m_pipeline.playSlots();
    // The pipeline returns slot numbers; the sentences are copied out before the queues may be
    // cleared below.
    for (int n : queued)
        voiced.sentences << playSlots.slot(n).Text;
    // Without the speech path nothing would ever take the slots: drop them.
    if (!m_engine) playSlots.clearQueues();
    m_voiced.push_back(voiced);
    return {m_pipeline.chosenVoiceIndex(), m_pipeline.matchedNpcType()};
}

// Keeps the message for later reading and also passes it on at once when a callback is set.
void HeadlessHost::reportError(const QString& text) {
    m_errors << text;
    if (m_options.errorLine) m_options.errorLine(text);
}

} // namespace glx::cli
