/*
 * Converts player-made game profiles between their text form, the plain data struct and the
 * Profile that the scan cycle runs. Reading goes from bytes to parsed fields to validation, and
 * writing validates before it formats, so both directions obey the same rules. The subtitle area
 * is stored as shares of the client and becomes pixels only when a layout is computed. The preview
 * builds the same Profile as a real run, so its parse mode, speaker rule and gate come from one
 * place.
 */
#include "scan/player_profile.h"

#include "capture/scale.h"
#include "core/paths.h"
#include "core/text_file.h"
#include "scan/cycle_steps.h"
#include "text/cleanup.h"
#include "text/parse.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace glx::scan {
namespace {

constexpr int kMaxTitleLength = 100;
// Shares are written with six decimals: a pixel of a 7680-wide client is
// still restored exactly.
constexpr int kShareDecimals = 6;
// Each share is rounded to six decimals on its own and can be off by half a millionth. The sum x +
// w of an area touching the right edge may therefore read back up to a millionth above 1, and must
// still be accepted.
constexpr double kShareSlack = 1e-6;

// The parser refuses a key that is not in this list. A new field needs an entry here, a branch in
// parsePlayerProfile and a line in formatPlayerProfile; with the entry alone it would be accepted
// and its value ignored.
const char* const kFields[] = {"format", "title",       "window-title",   "process",
                               "area",   "text-colour", "speaker-colour", "tolerance",
                               "frames", "parse",       "language"};

PlayerProfileError fault(const QString& field, const QString& message) {
    return {field, message};
}

// Returns false so that a check can report its fault and leave in one statement; a null error just
// drops the details.
bool fail(PlayerProfileError* error, const QString& field, const QString& message) {
    if (error) *error = fault(field, message);
    return false;
}

QString colourText(const recognition::PickedColour& c) {
    return QStringLiteral("%1,%2,%3").arg(c.r).arg(c.g).arg(c.b);
}

// QString::number writes a dot whatever the system locale, which matters because commas separate
// the four shares: 0.25 becomes 0.250000.
QString shareText(double v) {
    return QString::number(v, 'f', kShareDecimals);
}

// Only the form is checked here: exactly four finite numbers. Whether they lie inside the window
// is left to validatePlayerProfile.
std::optional<AreaShare> areaFromText(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = QLocale::c().toDouble(parts[i].trimmed(), &ok);
        // The conversion accepts words such as inf and nan without an error, so finiteness needs
        // its own test.
        if (!ok || !std::isfinite(v[i])) return std::nullopt;
    }
    return AreaShare{v[0], v[1], v[2], v[3]};
}

// Values are saved one to a line, so a line break inside a title would cut its line in two and the
// saved file could not be read back.
bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

std::optional<recognition::PickedColour> colourFromText(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 3) return std::nullopt;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Spaces around a number are allowed, so "255, 200, 0" is read. An empty part, as in
        // "1,,3", fails the conversion and refuses the whole text.
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < 0 || v[i] > 255) return std::nullopt;
    }
    return recognition::PickedColour{v[0], v[1], v[2]};
}

QString languageCode(PlayerLanguage language) {
    switch (language) {
    case PlayerLanguage::Eng:
        return QStringLiteral("ENG");
    case PlayerLanguage::RusEng:
        return QStringLiteral("RUS+ENG");
    case PlayerLanguage::Rus:
        // Rus leaves the switch and shares the final return, so a value without a case of its own
        // also yields "RUS".
        break;
    }
    return QStringLiteral("RUS");
}

QString parseName(PlayerParse parse) {
    switch (parse) {
    case PlayerParse::Above:
        return QStringLiteral("above");
    case PlayerParse::None:
        return QStringLiteral("none");
    case PlayerParse::Colon:
        break;
    }
    return QStringLiteral("colon");
}

// The word in the profile file is derived from the OCR code, so changing a code in languageCode
// also changes which files can be read.
QString languageName(PlayerLanguage language) {
    return languageCode(language).toLower();
}

// Searches by comparing with parseName, so reading and writing use the same words. A new
// enumerator must be added to this list or its saved name is refused on reading. The match is
// case-sensitive.
std::optional<PlayerParse> parseFromName(const QString& name) {
    for (PlayerParse p : {PlayerParse::Colon, PlayerParse::Above, PlayerParse::None})
        if (parseName(p) == name) return p;
    return std::nullopt;
}

std::optional<PlayerLanguage> languageFromName(const QString& name) {
    for (PlayerLanguage l : {PlayerLanguage::Rus, PlayerLanguage::Eng, PlayerLanguage::RusEng})
        if (languageName(l) == name) return l;
    return std::nullopt;
}

// Checks run in a fixed order and stop at the first fault, so error describes one problem at a
// time. On success error is not touched.
bool validatePlayerProfile(const PlayerProfileData& d, PlayerProfileError* error) {
    const QString title = d.title.trimmed();
    if (title.isEmpty()) return fail(error, "title", QStringLiteral("название игры не задано"));
    // The parser trims titles already, but data from other callers may not be trimmed. A title
    // with outer spaces is refused rather than corrected, because the value is const here and is
    // used as it stands for file names and lookups.
    if (title != d.title || title.size() > kMaxTitleLength || title.contains(u'^') ||
        hasControlCharacter(title) || !core::isSafeFileComponent(title) || title.startsWith(u'.'))
        return fail(error, "title",
                    QStringLiteral("название \"%1\" не годится для имени файла (без / \\ ^, до %2 знаков, "
                                   "без пробелов по краям)")
                        .arg(d.title)
                        .arg(kMaxTitleLength));
    // Games are looked up by title, so a player's game may not share one with a built-in game.
    const auto& builtIn = supportedGames();
    if (std::any_of(builtIn.begin(), builtIn.end(),
                    [&](const GameEntry& g) { return g.identity.dispatchTitle == title; }))
        return fail(error, "title", QStringLiteral("\"%1\" уже есть среди встроенных игр").arg(title));
    if (d.windowTitle.trimmed().isEmpty() || hasControlCharacter(d.windowTitle))
        return fail(error, "window-title", QStringLiteral("не задана часть заголовка окна игры"));
    // An empty process name passes, since it stands for any process.
    if (hasControlCharacter(d.processName) || d.processName.contains(u'/'))
        return fail(error, "process", QStringLiteral("имя процесса \"%1\" не годится").arg(d.processName));
    const AreaShare& a = d.area;
    // Written as conditions that must hold, so a NaN share, which fails every comparison, is
    // refused too. With x = 0.5 and w = 0.6 the sum 1.1 is refused, while 0.1 and 0.9 reach the
    // edge and pass.
    const bool inside = a.x >= 0 && a.y >= 0 && a.w > 0 && a.h > 0 && a.x + a.w <= 1 + kShareSlack &&
                        a.y + a.h <= 1 + kShareSlack;
    if (!inside)
        return fail(error, "area",
                    QStringLiteral("область должна лежать внутри окна: доли x,y,w,h от 0 до 1, ширина и "
                                   "высота больше 0"));
    const auto colourOk = [](const recognition::PickedColour& c) {
        return c.r >= 0 && c.r <= 255 && c.g >= 0 && c.g <= 255 && c.b >= 0 && c.b <= 255;
    };
    if (!colourOk(d.textColour))
        return fail(error, "text-colour", QStringLiteral("нужны три числа 0..255: R,G,B"));
    if (d.speakerColour && !colourOk(*d.speakerColour))
        return fail(error, "speaker-colour", QStringLiteral("нужны три числа 0..255: R,G,B"));
    if (d.tolerance < 0 || d.tolerance > kMaxTolerance)
        return fail(error, "tolerance",
                    QStringLiteral("допуск цвета должен быть от 0 до %1").arg(kMaxTolerance));
    if (d.frames != 1 && d.frames != 3)
        return fail(error, "frames",
                    QStringLiteral("кадров должно быть 1 (сцена стоит) или 3 (сцена движется)"));
    return true;
}

// Does no checking itself; writePlayerProfile validates first. Process and speaker colour are left
// out when unset, and the parser reads their absence back as the same unset state.
QString formatPlayerProfile(const PlayerProfileData& d) {
    QStringList lines{
        QStringLiteral("# Профиль игры Glossivox, сделанный игроком"),
        QStringLiteral("format=%1").arg(kPlayerProfileFormat),
        QStringLiteral("title=") + d.title,
        QStringLiteral("window-title=") + d.windowTitle,
    };
    if (!d.processName.isEmpty()) lines << QStringLiteral("process=") + d.processName;
    lines << QStringLiteral("area=%1,%2,%3,%4")
                 .arg(shareText(d.area.x), shareText(d.area.y), shareText(d.area.w), shareText(d.area.h));
    lines << QStringLiteral("text-colour=") + colourText(d.textColour);
    if (d.speakerColour) lines << QStringLiteral("speaker-colour=") + colourText(*d.speakerColour);
    lines << QStringLiteral("tolerance=%1").arg(d.tolerance) << QStringLiteral("frames=%1").arg(d.frames)
          << QStringLiteral("parse=") + parseName(d.parse)
          << QStringLiteral("language=") + languageName(d.language);
    return lines.join(u'\n') + u'\n';
}

// Fields may come in any order. Each value is converted as its line is read, missing optional
// fields keep the struct's defaults, and ranges and combinations are checked once at the end.
std::optional<PlayerProfileData> parsePlayerProfile(const QString& text, PlayerProfileError* error) {
    PlayerProfileData d;
    QSet<QString> seen;
    const QStringList lines = core::splitLines(text);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        // A byte order mark is not white space, so trimming would leave it stuck to the first key
        // or in front of the header's "#".
        if (n == 0 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype eq = line.indexOf(u'=');
        const QString lineField = QStringLiteral("строка %1").arg(n + 1);
        // Covers both a line without "=" (-1) and one with nothing before it (0). Only the first
        // "=" splits the line, so "title=A=B" gives the title "A=B".
        if (eq <= 0) {
            fail(error, lineField, QStringLiteral("ожидается \"поле=значение\", записано \"%1\"").arg(line));
            return std::nullopt;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (std::none_of(std::begin(kFields), std::end(kFields),
                         [&](const char* f) { return key == QLatin1String(f); })) {
            fail(error, key, QStringLiteral("неизвестное поле (%1)").arg(lineField));
            return std::nullopt;
        }
        // A repeated field is an error instead of the last one winning, so a forgotten older line
        // cannot go unnoticed.
        if (seen.contains(key)) {
            fail(error, key, QStringLiteral("поле записано дважды (%1)").arg(lineField));
            return std::nullopt;
        }
        seen.insert(key);
        // Fills in the error and returns nullopt, so each branch below can refuse its value in one
        // statement.
        const auto bad = [&](const QString& want) {
            fail(error, key, QStringLiteral("%1, записано \"%2\"").arg(want, value));
            return std::nullopt;
        };
        bool ok = true;
        if (key == QLatin1String("format")) {
            // Compared as text, so "01" is refused although it is the same number.
            if (value != QString::number(kPlayerProfileFormat))
                return bad(QStringLiteral("эта версия читает формат %1").arg(kPlayerProfileFormat));
        } else if (key == QLatin1String("title")) {
            d.title = value;
        } else if (key == QLatin1String("window-title")) {
            d.windowTitle = value;
        } else if (key == QLatin1String("process")) {
            // A "*" is stored as an empty name, the same as leaving the line out.
            d.processName = value == QLatin1String("*") ? QString() : value;
        } else if (key == QLatin1String("area")) {
            const auto area = areaFromText(value);
            if (!area) return bad(QStringLiteral("нужны четыре доли окна x,y,w,h через запятую"));
            d.area = *area;
        } else if (key == QLatin1String("text-colour") || key == QLatin1String("speaker-colour")) {
            const auto colour = colourFromText(value);
            if (!colour) return bad(QStringLiteral("нужны три числа 0..255: R,G,B"));
            if (key == QLatin1String("text-colour"))
                d.textColour = *colour;
            else
                d.speakerColour = *colour;
        } else if (key == QLatin1String("tolerance")) {
            // Only the conversion is checked here; a number outside the range, such as 500, is
            // refused later by validatePlayerProfile.
            d.tolerance = value.toInt(&ok);
            if (!ok) return bad(QStringLiteral("нужно целое число 0..%1").arg(kMaxTolerance));
        } else if (key == QLatin1String("frames")) {
            d.frames = value.toInt(&ok);
            if (!ok) return bad(QStringLiteral("нужно 1 или 3"));
        } else if (key == QLatin1String("parse")) {
            const auto parse = parseFromName(value);
            if (!parse) return bad(QStringLiteral("нужно colon, above или none"));
            d.parse = *parse;
        } else if (key == QLatin1String("language")) {
            const auto language = languageFromName(value);
            if (!language) return bad(QStringLiteral("нужно rus, eng или rus+eng"));
            d.language = *language;
        }
    }
    // This asks only whether the line was present. An empty "title=" gets past it and is refused
    // by the validation below.
    for (const char* required : {"format", "title", "area", "text-colour"}) {
        if (!seen.contains(QLatin1String(required))) {
            fail(error, QLatin1String(required), QStringLiteral("поле не записано"));
            return std::nullopt;
        }
    }
    // Only a missing line takes the title as the caption to look for. A line written with an empty
    // value counts as seen, stays empty and fails validation.
    if (!seen.contains(QStringLiteral("window-title"))) d.windowTitle = d.title;
    if (!validatePlayerProfile(d, error)) return std::nullopt;
    return d;
}

// The caller's data is assigned only after the whole text has been accepted, so a failure leaves
// it unchanged. The log line shows the bare file name, not the path.
bool readPlayerProfile(const QString& path, PlayerProfileData& data, QString* logLine) {
    const QString shown = QFileInfo(path).fileName();
    QByteArray bytes;
    QString why;
    if (!core::readFileBytes(path, bytes, &why)) {
        if (logLine) *logLine = QStringLiteral("Профиль игры \"%1\" не загружен: %2").arg(shown, why);
        return false;
    }
    PlayerProfileError error;
    const auto parsed = parsePlayerProfile(QString::fromUtf8(bytes), &error);
    if (!parsed) {
        if (logLine)
            *logLine = QStringLiteral("Профиль игры \"%1\" не загружен: поле \"%2\": %3")
                           .arg(shown, error.field, error.message);
        return false;
    }
    data = *parsed;
    return true;
}

bool writePlayerProfile(const QString& path, const PlayerProfileData& data, QString* error) {
    PlayerProfileError invalid;
    // Validating first means that refused data never touches the file already on disk.
    if (!validatePlayerProfile(data, &invalid)) {
        if (error) *error = QStringLiteral("поле \"%1\": %2").arg(invalid.field, invalid.message);
        return false;
    }
    return core::writeFileAtomically(path, formatPlayerProfile(data).toUtf8(), error);
}

AreaShare areaFromPixels(int x, int y, int w, int h, int clientWidth, int clientHeight) {
    // A client without a size gives an all-zero area, which validatePlayerProfile refuses because
    // its width is 0.
    if (clientWidth <= 0 || clientHeight <= 0) return {};
    // Doubles keep the divisions from truncating to 0. In a 1920x1080 client the rectangle
    // 480,810,960,216 becomes 0.25, 0.75, 0.5, 0.2, which areaInClient turns into 320,540,640,144
    // at 1280x720.
    const double W = clientWidth;
    const double H = clientHeight;
    return {x / W, y / H, w / W, h / H};
}

SubtitleRect areaInClient(const AreaShare& a, int W, int H) {
    // The position is fixed before the size because the size limit depends on it. With W = 100, x
    // = 0.999 rounds to 100 and is held at 99, which leaves room for a width of exactly 1. The
    // std::max calls keep each upper bound from falling below the lower one, which std::clamp
    // requires.
    const int x = std::clamp(capture::roundHalfEven(a.x * W), 0, std::max(0, W - 1));
    const int y = std::clamp(capture::roundHalfEven(a.y * H), 0, std::max(0, H - 1));
    const int w = std::clamp(capture::roundHalfEven(a.w * W), 1, std::max(1, W - x));
    const int h = std::clamp(capture::roundHalfEven(a.h * H), 1, std::max(1, H - y));
    return {x, y, w, h};
}

void preparePlayerImage(const PlayerProfileData& data, std::span<const cv::Mat> frames, cv::Mat& out) {
    // Without a speaker colour the second slot only repeats the text colour, and the span below
    // passes just the first.
    recognition::PickedColour colours[2] = {data.textColour, data.speakerColour.value_or(data.textColour)};
    recognition::playerColourFilter(frames, out, std::span(colours, data.speakerColour ? 2 : 1),
                                    data.tolerance);
}

Profile buildPlayerProfile(const PlayerProfileData& data) {
    Profile p;
    const AreaShare area = data.area;
    // The lambdas hold their own copies, so the Profile may outlive the data it was built from. A
    // client with no width or height yields no layout.
    p.computedLayout = [area](const LayoutInput& in) -> std::optional<LayoutValues> {
        if (in.W <= 0 || in.H <= 0) return std::nullopt;
        return LayoutValues{areaInClient(area, in.W, in.H), 0};
    };
    p.label = LabelKind::ScreenSize;
    p.frames = data.frames;
    p.prepare = [data](std::span<const cv::Mat> frames, cv::Mat& out, const PrepareInput&) {
        preparePlayerImage(data, frames, out);
    };
    p.gate = kPlayerProfileGate;
    switch (data.parse) {
    case PlayerParse::Colon:
        // This mode starts with the speaker cleared, so a line without a name does not inherit the
        // one before it.
        p.parseMode = ParseMode::ColonBlankNoCarry;
        p.speaker = SpeakerRule::NameCleanup;
        break;
    case PlayerParse::Above:
        p.parseMode = ParseMode::Neverwinter;
        p.speaker = SpeakerRule::NameCleanup;
        break;
    case PlayerParse::None:
        // The whole recognised text is the line, so there is no parsed name and the speaker rule
        // has to supply the fixed one.
        p.parseMode = ParseMode::Whole;
        p.speaker = SpeakerRule::Nobody;
        break;
    }
    p.ringSize = 10;
    p.logVariant = LogVariant::ScreenLabel;
    p.debugFiles = {{"\\log\\PlayerGame_%1.bmp", DebugWhen::VoicedLine, DebugImage::Prepared}};
    return p;
}

PlayerPreviewText interpretPlayerRecognition(const PlayerProfileData& data,
                                             const recognition::OcrResult& ocr) {
    // The same steps as the cycle runner's for this profile's parse mode and
    // speaker rule, without the program-wide speaker a run carries over.
    const Profile profile = buildPlayerProfile(data);
    PlayerPreviewText out;
    out.confidence = ocr.confidence;
    // A failed gate does not stop the work: speaker and text are still filled in, so the preview
    // can show what was read along with the verdict.
    out.passesGate = passesGate(recognisedText(ocr.lines), ocr.confidenceText, profile.gate);
    QString working;
    if (profile.parseMode == ParseMode::Whole) {
        working = text::wholeText(ocr.lines);
        out.speaker = kNoSpeaker;
    } else {
        const text::ParseResult parsed =
            text::parseDialogue(ocr.lines, static_cast<int>(profile.parseMode), {});
        out.speaker = text::nameCleanup(parsed.speaker);
        working = parsed.text;
    }
    // The text is lower-cased before the cleanup, so the cleanup works on lower-case input here.
    out.text = text::ocrCleanup(working.toLower()).trimmed();
    return out;
}

ProfileIdentity playerIdentity(const PlayerProfileData& data) {
    // An empty name in the data is turned into the search's own marker for any process, so the
    // identity never carries the empty text itself.
    const QString process = data.processName.isEmpty() ? kAnyProcessName : data.processName;
    return {data.title, data.windowTitle, {data.windowTitle}, {process}, languageCode(data.language)};
}

} // namespace glx::scan
