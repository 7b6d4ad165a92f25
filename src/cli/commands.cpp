#include "cli/commands.h"

#include "capture/still/still_backend.h"
#include "core/dictionary.h"
#include "core/game_files.h"
#include "core/ini_file.h"
#include "core/speech_settings.h"
#include "core/sys_record.h"
#include "scan/game_identity.h"
#include "scan/player_games.h"
#include "scan/profile.h"
#include "scan/start_stop.h"
#include "voice/audio/audio_engine.h"
#include "voice/audio/bass_record.h"
#include "voice/bundled_server.h"
#include "voice/download_voice.h"
#include "voice/speech_backend.h"
#include "voice/speech_request.h"
#include "voice/voice_catalogue.h"
#include "voice/voice_pipeline.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace glx::cli {
namespace {

// Goes into the download limits of runSay.
constexpr auto kSpeechReceiveTimeout = std::chrono::seconds(90);
// Upper bound for the rendering loop in runSay, counted from the start of playback and so apart
// from the time spent on the request.
constexpr auto kSayPlayTimeout = std::chrono::seconds(120);

// A log entry of the memo as output lines: its CR LF pairs break it.
void writeLogEntry(const CliStreams& io, const QString& entry) {
    QString text = entry;
    // The pairs must be replaced before the single CRs. The other way round, "a\r\nb" would become
    // "a\n\nb" and print a blank line in the middle.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    for (const QString& line : text.split(u'\n'))
        io.out(line);
}

// Size of the frame currently selected, so callers choose the frame first.
capture::ScreenSize imageSize(capture::StillScreen& screen) {
    return screen.screenSize();
}

// Image files as the screen. A missing file is reported here, before the
// image library would print its own warning about it.
std::unique_ptr<capture::StillScreen> loadScreen(const QStringList& files, QString* error) {
    // All names are checked before anything is loaded, and the first bad one is reported. A folder
    // fails the test too. error must not be null here.
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile()) {
            *error = QStringLiteral("no such image file: ") + file;
            return nullptr;
        }
    }
    return capture::StillScreen::load(files, error);
}

// The game loop must exist before a run makes sense; a listed game without a
// profile would otherwise just do nothing.
bool checkProfile(const QString& game, const CliStreams& io) {
    // On false the message is already printed, so callers just return the failure status.
    if (HeadlessHost::hasProfile(game)) return true;
    io.err(QStringLiteral("murmurix-cli: the game \"%1\" has no scan profile yet (%2)")
               .arg(game, scan::noProfileLogLine(game)));
    return false;
}

// A fixed text wins over the range. A row with widths 1280 to 1920 and heights 720 to 1080 comes
// out as "1280..1920x720..1080".
QString sizeOf(const scan::LayoutRow& row) {
    if (row.sizeText) return QString::fromLatin1(row.sizeText);
    return QStringLiteral("%1..%2x%3..%4")
        .arg(row.range.minW)
        .arg(row.range.maxW)
        .arg(row.range.minH)
        .arg(row.range.maxH);
}

// A settings file that does not exist is no error: the readers then work on an ini object that was
// never loaded. Only a file that exists and fails to load returns false. speech may be left out
// when the caller has no use for those settings.
bool loadSettings(core::TSysRecord& sys, QString* error, core::SpeechSettings* speech = nullptr) {
    core::IniFile ini(core::settingsFilePath());
    if (QFileInfo::exists(ini.path()) && !ini.load(error)) return false;
    core::readSettingsAtStartup(ini, sys);
    if (speech) core::readSpeechSettings(ini, *speech);
    return true;
}

} // namespace

// The compact form, with line breaks inside the text escaped by JSON, keeps each object on a
// single output line, so a reader can parse the output line by line.
QString voicedLineJson(const VoicedLine& line) {
    const QJsonObject object{
        {QStringLiteral("speaker"), line.speaker},
        {QStringLiteral("text"), line.text},
        {QStringLiteral("confidence"), line.confidence},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

int runRecognize(const RecognizeOptions& recognizeOptions, const CliStreams& io) {
    // A working copy, because the argument is const. useProfileFile is handed its game field
    // before the code below reads it for the window, the host and the profile check.
    RecognizeOptions options = recognizeOptions;
    if (!options.profileFile.isEmpty() && !useProfileFile(options.profileFile, options.game, io))
        return kExitFailure;
    QString error;
    std::unique_ptr<capture::StillScreen> screen = loadScreen(options.screenImages, &error);
    if (!screen) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitFailure;
    }
    const capture::ScreenSize size = imageSize(*screen);
    // One window rectangle serves all captures of the cycle, so every image must have the size of
    // the first. With a first image of 1920x1080 and a second of 1280x720 the run stops and names
    // the second file.
    for (int i = 1; i < screen->frameCount(); ++i) {
        screen->setCurrentFrame(i);
        if (imageSize(*screen) != size) {
            io.err(QStringLiteral("murmurix-cli: the images of one cycle differ in size (%1 is not %2x%3)")
                       .arg(options.screenImages.value(i))
                       .arg(size.width)
                       .arg(size.height));
            return kExitFailure;
        }
    }
    // The size check left the last frame selected; the cycle has to start on the first.
    screen->setCurrentFrame(0);
    // Without --window the game window covers the whole image.
    const WindowRect rect = options.window.value_or(WindowRect{0, 0, size.width, size.height});
    capture::StillWindowLister windows({stillGameWindow(options.game, rect)});

    HostOptions hostOptions;
    hostOptions.game = options.game;
    hostOptions.saveDebugImages = options.debugImages;
    hostOptions.gamepad = options.gamepad;
    hostOptions.twoPlayers = options.twoPlayers;
    hostOptions.errorLine = [&io](const QString& text) { io.err(QStringLiteral("murmurix-cli: ") + text); };
    // The host gets a plain pointer and only when there are several images; the screen stays owned
    // by this function.
    if (screen->frameCount() > 1) hostOptions.cycleImages = screen.get();
    // The host is built on references to screen and windows. Both are declared earlier and so are
    // destroyed after it; keep that order.
    HeadlessHost host(*screen, windows, hostOptions);
    if (!host.open(&error)) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitFailure;
    }
    if (!checkProfile(options.game, io)) return kExitFailure;

    // Exactly one cycle: it finishes as the loop's cycles do, then the loop
    // test ends the run.
    host.setCycleEndHook([&host](int) { host.endRun(); });
    // The results are read straight after this call, so the code counts on the run having ended
    // when the click returns. The hook must therefore be in place before it.
    host.clickStartStop();
    // A single recorded error discards lines that were already voiced, so a failed run prints no
    // JSON.
    if (!host.errors().isEmpty()) return kExitFailure;
    for (const VoicedLine& line : host.voicedLines())
        io.out(voicedLineJson(line));
    return kExitOk;
}

int runReplay(const ReplayOptions& replayOptions, const CliStreams& io) {
    ReplayOptions options = replayOptions;
    if (!options.profileFile.isEmpty() && !useProfileFile(options.profileFile, options.game, io))
        return kExitFailure;
    QString error;
    std::unique_ptr<capture::StillScreen> screen = loadScreen(options.frames, &error);
    if (!screen) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitFailure;
    }
    screen->setCurrentFrame(0);
    // Without --window, the size of the first frame fixes the game window for the whole run.
    const capture::ScreenSize size = imageSize(*screen);
    const WindowRect rect = options.window.value_or(WindowRect{0, 0, size.width, size.height});
    capture::StillWindowLister windows({stillGameWindow(options.game, rect)});

    HostOptions hostOptions;
    hostOptions.game = options.game;
    hostOptions.saveDebugImages = options.debugImages;
    hostOptions.gamepad = options.gamepad;
    hostOptions.twoPlayers = options.twoPlayers;
    hostOptions.speechServer = options.server;
    // Here the log itself is the output, so entries go to the normal stream, whereas runRecognize
    // prints only its JSON lines.
    hostOptions.logLine = [&io](const QString& entry) { writeLogEntry(io, entry); };
    hostOptions.errorLine = [&io](const QString& text) { io.err(QStringLiteral("murmurix-cli: ") + text); };
    // Speech is switched on only when there is a folder to write to. mkpath also creates missing
    // parent folders and succeeds when the folder already exists.
    if (!options.wavDir.isEmpty()) {
        if (!QDir().mkpath(options.wavDir)) {
            io.err(QStringLiteral("murmurix-cli: cannot create the folder ") + options.wavDir);
            return kExitFailure;
        }
        hostOptions.speech = true;
        // A trailing "/" makes the sink write one numbered file per sound.
        hostOptions.wavPath = QDir(options.wavDir).absolutePath() + u'/';
        hostOptions.wavPaceRatio = 0.0;
    }
    HeadlessHost host(*screen, windows, hostOptions);
    if (!host.open(&error)) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitFailure;
    }
    if (!checkProfile(options.game, io)) return kExitFailure;

    // Taken after the images are loaded and the host is open, so that time does not count towards
    // the frame schedule.
    const auto start = std::chrono::steady_clock::now();
    const int last = screen->frameCount() - 1;
    // Runs after each cycle and chooses the frame for the next one. It refers to locals of this
    // function, so it must not be called after the function returns.
    host.setCycleEndHook([&, last](int) {
        const int shown = screen->currentFrame();
        // Tested before moving on, so the last frame gets a cycle of its own. Three frames without
        // an interval make three cycles, and a single frame makes one.
        if (shown >= last) {
            host.endRun();
            return;
        }
        if (options.intervalMs <= 0) {
            screen->advance();
            return;
        }
        const auto elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        // With an interval of 100 ms and 250 ms gone, frame 2 is due. A long cycle can thus skip
        // frames, as on a live screen. Capping at last keeps the index valid and makes the cast to
        // int harmless.
        const int due = static_cast<int>(std::min<long long>(last, elapsedMs / options.intervalMs));
        // Moves forward only. While the next frame is not yet due, the same one is scanned again.
        if (due > shown) screen->setCurrentFrame(due);
    });
    host.clickStartStop();

    bool ok = host.errors().isEmpty();
    // Waits even if the scan has already recorded errors, so that sentences already queued can
    // still be finished.
    if (!host.waitUntilDrained(options.drainTimeout)) {
        io.err(QStringLiteral("murmurix-cli: the speech queue did not drain within %1 ms")
                   .arg(options.drainTimeout.count()));
        ok = false;
    }
    // The errors are looked at a second time because more may have been added while the queue
    // drained.
    return ok && host.errors().isEmpty() ? kExitOk : kExitFailure;
}

// Builds the lines without printing them: games with a profile first, then the player's own. It
// reads the player list as it stands, so runProfiles reloads that list beforehand.
QStringList profileListing() {
    QStringList lines;
    for (const scan::GameEntry& game : scan::supportedGames()) {
        // Games that are listed but have no profile are left out.
        if (!game.profile) continue;
        QStringList sizes;
        // "any" comes first when the layout is computed, and rows of a table, if there are some,
        // follow it separated by commas.
        if (game.profile->computedLayout) sizes << QStringLiteral("any");
        for (const scan::LayoutRow& row : game.profile->layout)
            sizes << sizeOf(row);
        // No table at all: the profile places its area itself (aspect class, detected scale).
        if (sizes.isEmpty()) sizes << QStringLiteral("any");
        QString line = game.identity.dispatchTitle + u'\t' + sizes.join(QStringLiteral(", "));
        // A table's other sizes are derived from its rows.
        if (!game.profile->layout.isEmpty()) line += QStringLiteral("; other sizes from 1280x720 derived");
        lines << line;
    }
    // The player's games: their area is a share of any client.
    for (const scan::PlayerGame* game : scan::playerGames())
        lines << game->data.title + QStringLiteral("\tany (player-made)");
    return lines;
}

int runProfiles(const CliStreams& io) {
    // Problems met while reloading go to the error stream, but the listing is still printed and
    // the status stays 0.
    scan::reloadPlayerGames([&io](const QString& line) { io.err(QStringLiteral("murmurix-cli: ") + line); });
    for (const QString& line : profileListing())
        io.out(line);
    return kExitOk;
}

// Needs a host that is already open. Loads the common and the game dictionary, lets the pipeline
// queue the text as it would for voicing, and copies the queued sentences out. On failure
// sentences is left unchanged.
bool speakTextSentences(HeadlessHost& host, const QString& speaker, const QString& text,
                        QStringList& sentences, QString* error) {
    QStringList common;
    QStringList game;
    if (!core::loadDictionary(common, core::commonDictionaryPath(), error)) return false;
    const QString gamePath = core::gameDictionaryPath(host.context().selectedGame);
    // Without a file name there is nothing to load, so the query fails instead of going on with
    // the common dictionary alone. Unlike loadScreen, this accepts a null error.
    if (gamePath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no dictionary file name for the game \"%1\"")
                         .arg(host.context().selectedGame);
        return false;
    }
    if (!core::loadDictionary(game, gamePath, error)) return false;

    voice::VoicePipeline& pipeline = host.pipeline();
    QString line = text;
    // The speaker is lower-cased by the system locale's rules, as in voiceForSpeaker, so both
    // queries look up the same spelling. The result is a list of slot numbers, not texts.
    const QVector<int> queued =
        pipeline.assignVoice(QLocale::system().toLower(speaker), line, host.assignmentGrids(), game, common);
    sentences.clear();
    for (int n : queued)
        sentences << pipeline.playSlots().slot(n).Text;
    // The sentences are only shown, not played. Emptying the queues after the copy keeps them from
    // staying behind for later use of the same pipeline.
    pipeline.playSlots().clearQueues();
    return true;
}

voice::VoiceChoice voiceForSpeaker(HeadlessHost& host, const QString& speaker) {
    return voice::chooseVoice(QLocale::system().toLower(speaker), host.assignmentGrids(), nullptr);
}

namespace {

// A host over an empty desktop for the commands that do not scan.
struct OfflineHost {
    // The host refers to screen and windows, so they must stay declared before it: members are
    // built in this order and destroyed in reverse.
    capture::StillScreen screen;
    capture::StillWindowLister windows;
    HeadlessHost host;

    // The options are given by position, so a change in the field order of HostOptions has to be
    // followed here.
    explicit OfflineHost(const QString& game)
        : host(screen, windows, HostOptions{game, false, {}, 0.0, false, {}, {}}) {}
};

} // namespace

int runSpeakText(const QString& game, const QString& speaker, const QString& text, const CliStreams& io) {
    OfflineHost offline(game);
    QString error;
    if (!offline.host.open(&error)) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitFailure;
    }
    QStringList sentences;
    if (!speakTextSentences(offline.host, speaker, text, sentences, &error)) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitFailure;
    }
    // Text that leaves nothing to voice prints nothing and still counts as success.
    for (const QString& sentence : sentences)
        io.out(sentence);
    return kExitOk;
}

int runVoice(const QString& game, const QString& speaker, const CliStreams& io) {
    OfflineHost offline(game);
    QString error;
    if (!offline.host.open(&error)) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitFailure;
    }
    const voice::VoiceChoice choice = voiceForSpeaker(offline.host, speaker);
    const core::GridModel& grid = offline.host.gridVoice();
    io.out(QStringLiteral("voice=") + choice.voice);
    io.out(QStringLiteral("name=") + grid.cell(choice.voiceIndex, QStringLiteral("GV_Golos")));
    // voiceIndex counts from 0, as the grid lookup above needs it, while the printed index counts
    // from 1: row 0 prints "index=1".
    io.out(QStringLiteral("index=%1").arg(choice.voiceIndex + 1));
    io.out(QStringLiteral("vendor=") + choice.vendor);
    io.out(QStringLiteral("npc_type=") + choice.npcType);
    io.out(QStringLiteral("volume=") + choice.settings.volume);
    io.out(QStringLiteral("tempo=") + choice.settings.tempo);
    io.out(QStringLiteral("pitch=") + choice.settings.pitch);
    io.out(QStringLiteral("eq125=") + choice.settings.fx125Hz);
    io.out(QStringLiteral("eq1k=") + choice.settings.fx1kHz);
    io.out(QStringLiteral("eq8k=") + choice.settings.fx8kHz);
    return kExitOk;
}

// Checks the six settings and rewrites each accepted one in a uniform spelling, such as "050" to
// "50". It stops at the first bad value, when earlier ones may already be rewritten, so callers
// should drop the settings on false.
bool validateSoundSettings(voice::SoundSettings& s, QString* error) {
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    bool ok = false;
    const int volume = s.volume.toInt(&ok);
    // 55 passes and 52 does not. Text that is no integer, including an empty string, is caught by
    // ok.
    if (!ok || volume < 10 || volume > 100 || volume % 5 != 0)
        return fail(QStringLiteral("--volume wants 10..100 in steps of 5, got \"%1\"").arg(s.volume));
    s.volume = QString::number(volume);

    // Both "1.25" and "1,25" are accepted. The C locale makes the result independent of the
    // system's number format.
    const double tempo = QLocale::c().toDouble(QString(s.tempo).replace(u',', u'.'), &ok);
    // Works in whole hundredths because 1.15 * 100 falls just below 115 in floating point;
    // rounding gives 115 where truncation would give 114. The small tolerance below allows for
    // that, yet refuses 1.151, which also rounds to 115 but is 0.1 away from it.
    const long hundredths = ok ? std::lround(tempo * 100.0) : 0;
    if (!ok || hundredths < 50 || hundredths > 150 || hundredths % 5 != 0 ||
        std::abs(tempo * 100.0 - static_cast<double>(hundredths)) > 1e-6)
        return fail(QStringLiteral("--tempo wants 0.50..1.50 in steps of 0.05, got \"%1\"").arg(s.tempo));
    // Padding to two digits matters: 105 hundredths must become "1.05" and not "1.5".
    s.tempo = QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));

    // The pointers lead back into s, so the loop can check and rewrite all four settings in place
    // and name the right option in its message.
    const std::pair<QString*, const char*> gains[] = {
        {&s.pitch, "--pitch"}, {&s.fx125Hz, "--eq125"}, {&s.fx1kHz, "--eq1k"}, {&s.fx8kHz, "--eq8k"}};
    for (const auto& [value, name] : gains) {
        const int v = value->toInt(&ok);
        if (!ok || v < -10 || v > 10)
            return fail(
                QStringLiteral("%1 wants an integer -10..10, got \"%2\"").arg(QLatin1String(name), *value));
        *value = QString::number(v);
    }
    return true;
}

// Everything that can be checked locally, from settings and voice to output name and server name,
// is checked before the request is sent. Wrong option values return the usage status, later
// failures the general one.
int runSay(const SayOptions& options, const CliStreams& io) {
    auto fail = [&io](const QString& text) {
        io.err(QStringLiteral("murmurix-cli: ") + text);
        return kExitFailure;
    };
    voice::SoundSettings settings = options.settings;
    QString error;
    if (!validateSoundSettings(settings, &error)) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitUsage;
    }
    const QVector<voice::TArrVoices> catalogue = voice::buildVoiceCatalogue();
    QStringList known;
    bool found = false;
    // Runs through the whole catalogue even after a match, since the message for an unknown voice
    // lists all names. The comparison is exact, including case.
    for (const voice::TArrVoices& v : catalogue) {
        known << v.Voice;
        found = found || v.Voice == options.voice;
    }
    if (!found) {
        io.err(QStringLiteral("murmurix-cli: unknown voice \"%1\"; voices: %2")
                   .arg(options.voice, known.join(", ")));
        return kExitUsage;
    }
    // A trailing "/" would make the sink write numbered files, as in runReplay, while this command
    // promises exactly one.
    if (options.outFile.endsWith(u'/') || QFileInfo(options.outFile).isDir())
        return fail(QStringLiteral("--out must name a file, not a folder: ") + options.outFile);

    core::TSysRecord sys;
    core::SpeechSettings speech;
    if (!loadSettings(sys, &error, &speech)) return fail(error);
    // --server replaces the configured server only in this local record; nothing is written back
    // to the settings.
    if (!options.server.isEmpty()) sys.SpeechServer = options.server;
    const std::optional<voice::SpeechBackendConfig> config =
        voice::speechBackendConfig(sys.SpeechServer, speech, &error);
    if (!config) {
        io.err(QStringLiteral("murmurix-cli: ") + error);
        return kExitUsage;
    }
    voice::BundledSpeechServer server;
    // Only the classic kind needs a local server to be up; for other kinds the test stops at the
    // first operand and nothing is started.
    if (config->server.kind == voice::SpeechBackendKind::Classic &&
        !server.ensureRunning(sys.SpeechServer, &error))
        return fail(error);

    const voice::SpeechRequest request{options.text,       voice::kSlotLang,      voice::kVendorYandex,
                                       options.voice,      voice::kTestGameTitle, sys.Token,
                                       QStringLiteral("0")};
    const std::unique_ptr<voice::SpeechBackend> backend = voice::makeSpeechBackend(*config);
    voice::DownloadOptions limits;
    limits.receiveTimeout = kSpeechReceiveTimeout;
    // The request carries the token or key: only the outcome's words, with
    // secrets removed, are printed.
    const voice::SpeechOutcome outcome = voice::synthesise(*backend, request, limits);
    if (!outcome.ok()) {
        // The order of the tests picks the message: other backends bring their own reason, then
        // come a refusal by the server, a failed transfer and, if neither applies, an answer that
        // is not audio.
        if (config->server.kind != voice::SpeechBackendKind::Classic) return fail(outcome.reason);
        if (outcome.refused)
            return fail(QStringLiteral("the speech server answered: ") + outcome.reason.trimmed());
        if (outcome.transfer != voice::FetchResult::Error::None)
            return fail(QStringLiteral("no answer from the speech server at ") + config->server.baseUrl +
                        QStringLiteral(" (") + outcome.reason + u')');
        return fail(QStringLiteral("the speech server's answer is not audio (") + outcome.reason + u')');
    }
    // A reference into outcome, which lives to the end of the function, so the bytes stay valid
    // throughout the polling below.
    const QByteArray& body = outcome.audio;

    voice::audio::AudioEngine engine;
    engine.setWavSink(QFileInfo(options.outFile).absoluteFilePath(), 0.0);
    engine.initialiseDevice(-1);
    // An exception from the engine is turned into a message and the failure status here, so that
    // it does not leave runSay.
    try {
        engine.applySoundSettings(settings);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    if (!engine.playMemory(body)) return fail(QStringLiteral("the speech server's answer is not audio"));
    // The steady clock keeps the limit correct if the system time is changed during rendering.
    const auto deadline = std::chrono::steady_clock::now() + kSayPlayTimeout;
    while (!engine.isFinished()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(QStringLiteral("rendering did not finish"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    engine.freeDevice();
    // Checked after the device is freed. A sink that could not create its file is noticed here, by
    // the file being absent.
    if (!QFileInfo(options.outFile).isFile()) return fail(QStringLiteral("cannot write ") + options.outFile);
    return kExitOk;
}

} // namespace glx::cli
