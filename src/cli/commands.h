#pragma once

#include "cli/game_windows.h"
#include "cli/headless_host.h"
#include "voice/play_slots.h"
#include "voice/voice_assignment.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace glx::cli {

// Exit codes of murmurix-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // a file, the game, the server or the run failed
inline constexpr int kExitUsage = 2;   // the command line is wrong

// Where the commands write: one call per output line (without its line
// break). The CLI writes `out` to standard output and `err` to standard error.
struct CliStreams {
    std::function<void(const QString&)> out;
    std::function<void(const QString&)> err;
};

struct RecognizeOptions {
    QString game;
    QString profileFile; // a player's profile file run without installing it
    // One image, or the successive captures of the cycle.
    QStringList screenImages;
    std::optional<WindowRect> window; // the whole image when not given
    bool debugImages = false;
    bool gamepad = false;    // the Divinity games played with a gamepad
    bool twoPlayers = false; // "Divinity - Original Sin" by two players (with gamepad)
};

struct ReplayOptions {
    QString game;
    QString profileFile; // a player's profile file run without installing it
    QStringList frames;
    // 0: the screen shows the next frame after every scan cycle. N > 0: the
    // recording shows frame k from k·N ms after Start on; the screen changes
    // only between cycles, so a frame shorter than a cycle may be skipped,
    // as in a live game. The run ends after a cycle that scanned the last frame.
    int intervalMs = 0;
    std::optional<WindowRect> window; // the whole first frame when not given
    QString wavDir;                   // empty: no speech
    bool debugImages = false;
    bool gamepad = false;
    bool twoPlayers = false;
    std::chrono::milliseconds drainTimeout{120000};
    QString server; // overrides the SpeechServer setting when not empty
};

// make-profile: the pointing of the profile-maker window given as text.
struct MakeProfileOptions {
    QString title;
    QString windowTitle; // empty: the title
    QString process;     // empty: any process
    QString area;        // "X,Y,W,H" in pixels of the client
    QString client;      // "WxH"
    QString textColour;  // "R,G,B"
    QString speakerColour;
    QString tolerance;
    QString frames;
    QString parse;
    QString language;
    QString outFile;
};

struct SayOptions {
    QString voice; // the voice identifier the speech server knows ("zahar")
    voice::SoundSettings settings;
    QString outFile;
    QString text;
    QString server; // overrides the SpeechServer setting when not empty
};

// One voiced line as a compact JSON object: {"speaker", "text", "confidence"}.
QString voicedLineJson(const VoicedLine& line);

// The commands; each returns its exit code.
int runRecognize(const RecognizeOptions& options, const CliStreams& io);
int runReplay(const ReplayOptions& options, const CliStreams& io);
int runSpeakText(const QString& game, const QString& speaker, const QString& text, const CliStreams& io);
int runVoice(const QString& game, const QString& speaker, const CliStreams& io);
int runSay(const SayOptions& options, const CliStreams& io);
int runProfiles(const CliStreams& io);
int runMakeProfile(const MakeProfileOptions& options, const CliStreams& io);

// Registers a --profile file for this run and puts its title into `game`.
// False (with the reason on `io.err`) when the file cannot be used or names
// another game than --game.
bool useProfileFile(const QString& profileFile, QString& game, const CliStreams& io);

// "Title<TAB>size, size, ..." for every game with a scan profile, in the
// order of the games table.
QStringList profileListing();

// What voicing would queue for `text` spoken by `speaker` in the host's game:
// the sentences after the punctuation rules and both dictionaries, in order.
// False with `error` when a dictionary cannot be read.
bool speakTextSentences(HeadlessHost& host, const QString& speaker, const QString& text,
                        QStringList& sentences, QString* error = nullptr);

// The voice assignment's choice for a speaker as the scan loop hands it over
// (the recognised text is lower-case, so the name is lower-cased first).
voice::VoiceChoice voiceForSpeaker(HeadlessHost& host, const QString& speaker);

// Checks the six sound settings of `say` against the ranges of the sound
// effect editor (volume 10..100 in steps of 5, tempo 0.50..1.50 in steps of
// 0.05, pitch and gains -10..10) and normalises the tempo text ("1.2" ->
// "1.20"). False with `error` naming the first bad value.
bool validateSoundSettings(voice::SoundSettings& settings, QString* error = nullptr);

// The whole command line (arguments()[0] is the program) -> exit code.
int runCli(const QStringList& arguments, const CliStreams& io);
QString usageText();

} // namespace glx::cli
