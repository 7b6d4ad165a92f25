// Argument parsing of murmurix-cli: one subcommand, then its options. An
// option takes its value from the next argument ("--pitch -3" works) or
// after "=", and --frames takes every argument up to the next option.
#include "cli/commands.h"

#include <QMap>

#include <span>

namespace glx::cli {
namespace {

// Tells parseArgs how to treat what follows an option: Flag refuses a value, One needs a single
// value, Many collects a list that must not end up empty.
enum class Arity { Flag, One, Many };

// A row of a subcommand's option table. The tables below are constexpr and hold string literals,
// so the bare name pointer stays valid for the whole run.
struct OptionSpec {
    const char* name; // without the leading "--"
    Arity arity;
};

// Result of parseArgs. A flag is stored as a key with an empty list, so its presence is asked with
// has(), while value() is for options that carry text.
struct ParsedArgs {
    // Values are kept under the option name in the order given. Repeating an option adds to its
    // list instead of replacing it.
    QMap<QString, QStringList> options;
    QStringList positional;

    bool has(const QString& name) const { return options.contains(name); }
    // The last value wins when an option is repeated: "--tempo 0.90 --tempo 1.10" gives "1.10".
    // The fallback covers only an option that is absent or has no values. "--volume=" stores one
    // empty string, so it returns that empty string and not the fallback.
    QString value(const QString& name, const QString& fallback = {}) const {
        const auto it = options.find(name);
        return it == options.end() || it->isEmpty() ? fallback : it->last();
    }
};

// Walks the arguments once, with the subcommand's name already removed, and checks each option
// against specs. On false, error holds the message and parsed may be partly filled, so callers
// must not use it. Whether required options are present is left to the checks below.
bool parseArgs(const QStringList& args, std::span<const OptionSpec> specs, ParsedArgs& parsed,
               QString& error) {
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnded || !arg.startsWith(QStringLiteral("--")) || arg == QStringLiteral("-")) {
            parsed.positional << arg;
            continue;
        }
        // A bare "--" turns all that follows into positional text, which lets a TEXT word itself
        // start with "--". It is not stored.
        if (arg == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = arg.mid(2);
        std::optional<QString> inlineValue;
        // Splits at the first "=" only, so "--out=a=b.wav" gives the name "out" and the value
        // "a=b.wav". An option ending in "=" gets an inline value that is set but empty, which
        // differs from having none.
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        const OptionSpec* known = nullptr;
        for (const OptionSpec& s : specs)
            if (name == QLatin1String(s.name)) known = &s;
        // Must come before the map access below, which would otherwise create an entry for an
        // unknown name.
        if (!known) {
            error = QStringLiteral("unknown option --%1").arg(name);
            return false;
        }
        // operator[] creates the entry even when nothing is appended to it, and that is what makes
        // has() true for a flag.
        QStringList& values = parsed.options[name];
        switch (known->arity) {
        case Arity::Flag:
            // Tests that a value was written, not that it has text, so "--gamepad=" is refused
            // just like "--gamepad=1".
            if (inlineValue) {
                error = QStringLiteral("--%1 takes no value").arg(name);
                return false;
            }
            break;
        case Arity::One:
            if (inlineValue) {
                values << *inlineValue;
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like, also one that starts with "--",
                // and moves the loop past it. "--speaker --help" therefore names a speaker and
                // does not ask for help.
                values << args[++i];
            } else {
                error = QStringLiteral("--%1 needs a value").arg(name);
                return false;
            }
            break;
        case Arity::Many:
            // The "=" form does not close the list: "--frames=a.png b.png" collects both files.
            if (inlineValue) values << *inlineValue;
            // Only a leading "--" stops the list, so positional text cannot follow it directly,
            // while a name such as "-1.png" is still taken. A file whose name starts with "--" has
            // to use the "=" form.
            while (i + 1 < args.size() && !args[i + 1].startsWith(QStringLiteral("--")))
                values << args[++i];
            if (values.isEmpty()) {
                error = QStringLiteral("--%1 needs at least one value").arg(name);
                return false;
            }
            break;
        }
    }
    return true;
}

// Checks the names in the order listed and reports the first one that fails. An option given with
// an empty value counts as missing, since value() returns an empty string in both cases.
bool requireOptions(const ParsedArgs& parsed, std::initializer_list<const char*> names, QString& error) {
    for (const char* name : names) {
        if (parsed.value(QString::fromLatin1(name)).isEmpty()) {
            error = QStringLiteral("--%1 is required").arg(QLatin1String(name));
            return false;
        }
    }
    return true;
}

// For subcommands without a TEXT argument: a stray word is an error instead of being ignored, and
// the first one is quoted in the message.
bool noPositional(const ParsedArgs& parsed, QString& error) {
    if (parsed.positional.isEmpty()) return true;
    error = QStringLiteral("unexpected argument \"%1\"").arg(parsed.positional.first());
    return false;
}

// Leaves window untouched and succeeds when the option is absent, so runRecognize and runReplay
// can fall back to the whole image. A value that does not parse leaves window empty and puts the
// parser's reason after the option name.
bool parseOptionalWindow(const ParsedArgs& parsed, std::optional<WindowRect>& window, QString& error) {
    if (!parsed.has(QStringLiteral("window"))) return true;
    QString why;
    window = parseWindowRect(parsed.value(QStringLiteral("window")), &why);
    if (window) return true;
    error = QStringLiteral("--window: ") + why;
    return false;
}

// Prints to the error stream and returns the exit status, so a caller can report and leave in one
// return statement. With the command "say" the hint reads 'murmurix-cli say --help'; with an empty
// command it reads 'murmurix-cli --help'.
int usageError(const CliStreams& io, const QString& command, const QString& error) {
    io.err(QStringLiteral("murmurix-cli: ") + error);
    io.err(QStringLiteral("Try 'murmurix-cli %1--help' for more information.")
               .arg(command.isEmpty() ? QString() : command + u' '));
    return kExitUsage;
}

// The names here must match the strings runCli looks up. A row that runCli never reads would be
// accepted on the command line and then have no effect.
constexpr OptionSpec kRecognizeOptions[] = {{"game", Arity::One},          {"profile", Arity::One},
                                            {"screen", Arity::Many},       {"window", Arity::One},
                                            {"debug-images", Arity::Flag}, {"gamepad", Arity::Flag},
                                            {"two-players", Arity::Flag},  {"help", Arity::Flag}};
constexpr OptionSpec kReplayOptions[] = {
    {"game", Arity::One},          {"profile", Arity::One},  {"frames", Arity::Many},
    {"interval-ms", Arity::One},   {"window", Arity::One},   {"wav-dir", Arity::One},
    {"debug-images", Arity::Flag}, {"gamepad", Arity::Flag}, {"two-players", Arity::Flag},
    {"server", Arity::One},        {"help", Arity::Flag}};
constexpr OptionSpec kSpeakTextOptions[] = {
    {"game", Arity::One}, {"speaker", Arity::One}, {"help", Arity::Flag}};
// Same options as speak-text, but here runCli insists on --speaker. The tables say only what may
// be given, not what must be.
constexpr OptionSpec kVoiceOptions[] = {{"game", Arity::One}, {"speaker", Arity::One}, {"help", Arity::Flag}};
constexpr OptionSpec kProfilesOptions[] = {{"help", Arity::Flag}};
// "frames" takes a single value here, a count of 1 or 3 by the usage text, whereas in replay the
// same name collects a list of files.
constexpr OptionSpec kMakeProfileOptions[] = {
    {"title", Arity::One},          {"window-title", Arity::One}, {"process", Arity::One},
    {"area", Arity::One},           {"client", Arity::One},       {"text-colour", Arity::One},
    {"speaker-colour", Arity::One}, {"tolerance", Arity::One},    {"frames", Arity::One},
    {"parse", Arity::One},          {"language", Arity::One},     {"out", Arity::One},
    {"help", Arity::Flag}};

// --game, or --profile naming a player's profile file.
bool requireGameOrProfile(const ParsedArgs& parsed, QString& error) {
    // Either one is enough and both may be given together. An empty value does not count.
    if (!parsed.value(QStringLiteral("game")).isEmpty() || !parsed.value(QStringLiteral("profile")).isEmpty())
        return true;
    error = QStringLiteral("--game or --profile is required");
    return false;
}
constexpr OptionSpec kSayOptions[] = {{"voice", Arity::One}, {"volume", Arity::One}, {"tempo", Arity::One},
                                      {"pitch", Arity::One}, {"eq125", Arity::One},  {"eq1k", Arity::One},
                                      {"eq8k", Arity::One},  {"out", Arity::One},    {"server", Arity::One},
                                      {"help", Arity::Flag}};

} // namespace

// The text must keep its final line break, because runCli cuts off the last character before
// splitting it into lines. Ranges, defaults and size limits are written out by hand, so a change
// in validateSoundSettings or profileListing has to be repeated here.
QString usageText() {
    return QStringLiteral(
        "Usage: murmurix-cli COMMAND [OPTIONS]\n"
        "\n"
        "Headless front end of Murmurix: runs a game's scan profile on screenshots,\n"
        "shows how a line will be voiced and synthesises speech into WAV files.\n"
        "Data (settings, games table, presets, dictionaries) come from the program\n"
        "folder: $GLOSSIVOX_HOME, else the folder of this program; installed from the\n"
        "package, from the player's data folder $XDG_DATA_HOME/glossivox, which the\n"
        "first start fills with the shipped data.\n"
        "\n"
        "Commands:\n"
        "  recognize (--game TITLE | --profile FILE) --screen IMAGE [IMAGE2 IMAGE3]\n"
        "            [--window X,Y,W,H] [--debug-images] [--gamepad] [--two-players]\n"
        "      One scan cycle of the game's profile with IMAGE as the screen (the game\n"
        "      window is the whole image unless --window gives its client area).\n"
        "      Several images (of one size) are the successive captures of the cycle:\n"
        "      the profiles that read three frames 50 ms apart see IMAGE, IMAGE2 and\n"
        "      IMAGE3 (the last image again for any further capture).\n"
        "      Prints one JSON object per line the cycle would voice:\n"
        "      {\"speaker\":...,\"text\":...,\"confidence\":...}; nothing when it voices nothing.\n"
        "  replay (--game TITLE | --profile FILE) --frames F1 F2 ... [--interval-ms N]\n"
        "         [--window X,Y,W,H] [--wav-dir DIR] [--server SERVER] [--debug-images]\n"
        "         [--gamepad] [--two-players]\n"
        "      The scan loop over the frames as a recorded screen, printing its log.\n"
        "      Without --interval-ms the screen shows the next frame after every\n"
        "      cycle; with it, frame k is shown from k*N ms after Start (changing\n"
        "      between cycles). The run ends after a cycle that scanned the last frame.\n"
        "      With --wav-dir the voiced sentences are fetched from the speech server\n"
        "      and rendered through the audio engine, one numbered WAV file per\n"
        "      sentence, before the command ends.\n"
        "      --debug-images writes the profile's debug images (the prepared image of\n"
        "      every voiced line) into the program folder's log folder.\n"
        "      --gamepad and --two-players (recognize and replay) play the Divinity\n"
        "      games as with the main window's gamepad and two-player check boxes.\n"
        "      --profile FILE (recognize and replay) runs a player's profile file\n"
        "      that is not installed in the program folder's profiles folder.\n"
        "  make-profile --title TITLE --area X,Y,W,H --client WxH --text-colour R,G,B\n"
        "               [--tolerance N] [--speaker-colour R,G,B] [--frames 1|3]\n"
        "               [--parse colon|above|none] [--language rus|eng|rus+eng]\n"
        "               [--window-title TEXT] [--process NAME.exe] --out FILE\n"
        "      Writes the profile file the profile-maker window writes for that\n"
        "      pointing: the subtitle area in pixels of a client of WxH, the text\n"
        "      (and speaker) colour with a tolerance of N (0..120, default 40), one\n"
        "      frame for a still scene or three for a moving one. Defaults: --frames 1,\n"
        "      --parse colon, --language rus, the window title is TITLE, any process.\n"
        "      Written as profiles/TITLE.profile below the program folder, the game\n"
        "      is listed with the others (games list, profiles, --game TITLE).\n"
        "  profiles\n"
        "      The games that have a scan profile, one a line: the title, a tab and\n"
        "      the window sizes its layout was measured at (\"W1..W2xH1..H2\" for a range;\n"
        "      \"any\" where the area is computed from the client or screen size); the\n"
        "      layout of any other size from 1280x720 up is derived from those.\n"
        "  speak-text --game TITLE [--speaker NAME] TEXT\n"
        "      The sentences voicing would queue for TEXT after the punctuation rules\n"
        "      and both dictionaries, one per line.\n"
        "  voice --game TITLE --speaker NAME\n"
        "      The voice, NPC type and six sound settings the voice assignment picks.\n"
        "  say --voice ID [--volume 10..100] [--tempo 0.50..1.50] [--pitch -10..10]\n"
        "      [--eq125 -10..10] [--eq1k -10..10] [--eq8k -10..10] [--server SERVER]\n"
        "      --out FILE.wav TEXT\n"
        "      Fetches TEXT in the voice ID (zahar, ermil, filipp, jane, omazh, alena)\n"
        "      and renders it with those settings into FILE.wav.\n"
        "\n"
        "The speech server named by the SpeechServer setting is used, or SERVER when\n"
        "--server is given: bundled (the bundled server), a base address speaking the\n"
        "bundled server's request (http://host:port/server/),\n"
        "openai-compatible:http://host:port/v1 (POST .../audio/speech) or\n"
        "yandex-cloud[:https://host] (the cloud synthesis API; key, folder id and the\n"
        "voice table come from section SpeechBackends of the settings file).\n"
        "When the bundled server is needed (as the server, or to voice the lines\n"
        "another server fails in replay) and nothing answers, glossivox-server is\n"
        "started for the run. say reports a failing server instead of falling back.\n"
        "\n"
        "Exit status: 0 success, 1 failure (a file, the game, the server), 2 bad usage.\n");
}

// Picks the option table by subcommand, parses, then checks and copies the values into the options
// struct of the matching run function, whose exit status it returns. Mistakes found here end in
// usageError before any run function is called.
int runCli(const QStringList& arguments, const CliStreams& io) {
    // Drops the program name. An empty list stays empty and ends in the "no command given"
    // message.
    const QStringList args = arguments.mid(1);
    if (args.isEmpty()) return usageError(io, {}, QStringLiteral("no command given"));
    const QString command = args.first();
    // Recognised only as the first argument, and anything after it is ignored: "help say" prints
    // the same full text.
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h") ||
        command == QStringLiteral("help")) {
        // chopped(1) removes the final line break, so that the split does not yield an extra blank
        // line at the end.
        for (const QString& line : usageText().chopped(1).split(u'\n'))
            io.out(line);
        return kExitOk;
    }

    // Only a view of one of the constexpr tables, so nothing is copied. The chain also rejects
    // unknown commands, which is why the dispatch further down can end without an else.
    std::span<const OptionSpec> specs;
    if (command == QStringLiteral("recognize"))
        specs = kRecognizeOptions;
    else if (command == QStringLiteral("replay"))
        specs = kReplayOptions;
    else if (command == QStringLiteral("speak-text"))
        specs = kSpeakTextOptions;
    else if (command == QStringLiteral("voice"))
        specs = kVoiceOptions;
    else if (command == QStringLiteral("say"))
        specs = kSayOptions;
    else if (command == QStringLiteral("profiles"))
        specs = kProfilesOptions;
    else if (command == QStringLiteral("make-profile"))
        specs = kMakeProfileOptions;
    else
        return usageError(io, {}, QStringLiteral("unknown command \"%1\"").arg(command));

    ParsedArgs parsed;
    QString error;
    // Parsing comes before the help test, so "say --bogus --help" is an error and not a request
    // for help.
    if (!parseArgs(args.mid(1), specs, parsed, error)) return usageError(io, command, error);
    // Answered before the required options are checked, so "say --help" works without --voice and
    // --out.
    if (parsed.has(QStringLiteral("help"))) {
        for (const QString& line : usageText().chopped(1).split(u'\n'))
            io.out(line);
        return kExitOk;
    }

    if (command == QStringLiteral("profiles")) {
        if (!noPositional(parsed, error)) return usageError(io, command, error);
        return runProfiles(io);
    }
    if (command == QStringLiteral("make-profile")) {
        // The checks share one error string, and || stops at the first failure, so the message
        // printed belongs to the check that failed.
        if (!requireOptions(parsed, {"title", "area", "client", "text-colour", "out"}, error) ||
            !noPositional(parsed, error))
            return usageError(io, command, error);
        const auto v = [&parsed](const char* name) { return parsed.value(QLatin1String(name)); };
        // The values are matched to the fields by position and are all strings, so a swapped pair
        // would still compile. Options not given arrive as empty strings.
        const MakeProfileOptions o{v("title"),  v("window-title"), v("process"),        v("area"),
                                   v("client"), v("text-colour"),  v("speaker-colour"), v("tolerance"),
                                   v("frames"), v("parse"),        v("language"),       v("out")};
        return runMakeProfile(o, io);
    }
    if (command == QStringLiteral("recognize")) {
        RecognizeOptions o;
        // parseOptionalWindow both checks the option and fills o.window, so the window is already
        // set when the remaining fields are copied.
        if (!requireGameOrProfile(parsed, error) || !requireOptions(parsed, {"screen"}, error) ||
            !noPositional(parsed, error) || !parseOptionalWindow(parsed, o.window, error))
            return usageError(io, command, error);
        o.game = parsed.value(QStringLiteral("game"));
        o.profileFile = parsed.value(QStringLiteral("profile"));
        // Reads the whole list from the map, as value() would return only the last image.
        // "--screen A --screen B" gives the same list as "--screen A B".
        o.screenImages = parsed.options.value(QStringLiteral("screen"));
        o.debugImages = parsed.has(QStringLiteral("debug-images"));
        o.gamepad = parsed.has(QStringLiteral("gamepad"));
        o.twoPlayers = parsed.has(QStringLiteral("two-players"));
        return runRecognize(o, io);
    }
    if (command == QStringLiteral("replay")) {
        ReplayOptions o;
        if (!requireGameOrProfile(parsed, error) || !requireOptions(parsed, {"frames"}, error) ||
            !noPositional(parsed, error) || !parseOptionalWindow(parsed, o.window, error))
            return usageError(io, command, error);
        o.game = parsed.value(QStringLiteral("game"));
        o.profileFile = parsed.value(QStringLiteral("profile"));
        o.frames = parsed.options.value(QStringLiteral("frames"));
        o.debugImages = parsed.has(QStringLiteral("debug-images"));
        o.gamepad = parsed.has(QStringLiteral("gamepad"));
        o.twoPlayers = parsed.has(QStringLiteral("two-players"));
        // Without the option the struct's own default stays. runReplay takes an interval of 0 or
        // less to mean one frame per cycle, so such a number is refused here instead of silently
        // switching to that mode.
        if (parsed.has(QStringLiteral("interval-ms"))) {
            bool ok = false;
            o.intervalMs = parsed.value(QStringLiteral("interval-ms")).toInt(&ok);
            if (!ok || o.intervalMs <= 0)
                return usageError(io, command,
                                  QStringLiteral("--interval-ms wants a positive number of milliseconds"));
        }
        o.server = parsed.value(QStringLiteral("server"));
        // runReplay voices sentences only when wavDir is not empty, so an empty folder name is
        // reported here; otherwise the run would go through without sound files.
        if (parsed.has(QStringLiteral("wav-dir"))) {
            o.wavDir = parsed.value(QStringLiteral("wav-dir"));
            if (o.wavDir.isEmpty())
                return usageError(io, command, QStringLiteral("--wav-dir needs a folder"));
        }
        return runReplay(o, io);
    }
    if (command == QStringLiteral("speak-text")) {
        if (!requireOptions(parsed, {"game"}, error)) return usageError(io, command, error);
        // Unquoted words are joined with one space, so Hello there becomes "Hello there", while a
        // quoted TEXT keeps its inner spacing. Trimming serves only the emptiness test, and the
        // text is passed on as it was given.
        const QString text = parsed.positional.join(u' ');
        if (text.trimmed().isEmpty()) return usageError(io, command, QStringLiteral("TEXT is required"));
        return runSpeakText(parsed.value(QStringLiteral("game")), parsed.value(QStringLiteral("speaker")),
                            text, io);
    }
    if (command == QStringLiteral("voice")) {
        if (!requireOptions(parsed, {"game", "speaker"}, error) || !noPositional(parsed, error))
            return usageError(io, command, error);
        return runVoice(parsed.value(QStringLiteral("game")), parsed.value(QStringLiteral("speaker")), io);
    }

    // Only say can get here: the other commands have returned above and unknown ones were refused
    // when the table was chosen.
    SayOptions o;
    if (!requireOptions(parsed, {"voice", "out"}, error)) return usageError(io, command, error);
    o.text = parsed.positional.join(u' ');
    if (o.text.trimmed().isEmpty()) return usageError(io, command, QStringLiteral("TEXT is required"));
    o.voice = parsed.value(QStringLiteral("voice"));
    o.outFile = parsed.value(QStringLiteral("out"));
    o.server = parsed.value(QStringLiteral("server"));
    // Settings that are not given take the neutral values. They travel as strings and are not
    // checked here; runSay passes them to validateSoundSettings, which also rejects the empty
    // string left by "--volume=".
    const voice::SoundSettings neutral = voice::SoundSettings::neutral();
    o.settings.volume = parsed.value(QStringLiteral("volume"), neutral.volume);
    o.settings.tempo = parsed.value(QStringLiteral("tempo"), neutral.tempo);
    o.settings.pitch = parsed.value(QStringLiteral("pitch"), neutral.pitch);
    o.settings.fx125Hz = parsed.value(QStringLiteral("eq125"), neutral.fx125Hz);
    o.settings.fx1kHz = parsed.value(QStringLiteral("eq1k"), neutral.fx1kHz);
    o.settings.fx8kHz = parsed.value(QStringLiteral("eq8k"), neutral.fx8kHz);
    return runSay(o, io);
}

} // namespace glx::cli
