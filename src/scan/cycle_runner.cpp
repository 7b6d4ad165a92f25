/*
 * Repeats a scan cycle while the scan state is "on": find the window, choose the subtitle area,
 * capture, prepare, recognise, interpret, and voice what is new. runProfile drives the steps;
 * CycleInfo carries one cycle's findings, and interpretRecognition hands Candidate values to
 * voiceCandidate. RunState is the memory between cycles: previous text, ring of voiced lines,
 * recent recognitions and layout source. Order matters: the layout needs the geometry and sizes
 * that locateGameWindow fills, and the wait that pace sets after recognition is served at the
 * cycle's end. Hooks of the profile can take over the layout, preparation or recognition.
 */
#include "scan/cycle_runner.h"

#include "capture/scale.h"
#include "core/text_replace.h"
#include "recognition/small_text.h"
#include "scan/derived_layout.h"
#include "scan/scan_host.h"
#include "text/cleanup.h"
#include "text/difference.h"
#include "text/parse.h"
#include "text/spelling.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace glx::scan {
namespace {

constexpr int kEndOfCycleSleepMs = 10;

QString replaceSemicolons(const QString& text) {
    return core::textReplace(text, QStringLiteral(";"), QStringLiteral(":"), true, false);
}

// The text from the first `openSign` through the first `closeSign` after it goes.
QString removeBracketed(const QString& text, char16_t openSign, char16_t closeSign) {
    const qsizetype open = text.indexOf(openSign);
    if (open < 0) return text;
    // The search starts behind the opening sign, so a closing sign before it does not count: "a> b
    // <c> d" loses "<c>" and keeps the first ">". Only one pair goes per call, and text with an
    // unclosed sign comes back whole.
    const qsizetype close = text.indexOf(closeSign, open + 1);
    if (close < 0) return text;
    return text.left(open) + text.mid(close + 1);
}

QString applySpeakerRule(SpeakerRule rule, const QString& parsed) {
    switch (rule) {
    case SpeakerRule::NameCleanup:
        return text::nameCleanup(parsed);
    case SpeakerRule::Nobody:
        return kNoSpeaker;
    case SpeakerRule::AsParsed:
        break;
    }
    return parsed;
}

QString fileName(const char* pattern, int counter) {
    return QString::fromUtf8(pattern).arg(counter);
}

// `counter` is the number of voiced lines for VoicedLine files and the number of cycles for
// EveryCycle files, so file names of the two kinds count independently.
void writeDebugFiles(ScanHost& host, const Profile& profile, DebugWhen when, int counter,
                     const cv::Mat& capture, const cv::Mat& prepared) {
    if (profile.debugFiles.isEmpty() || !host.saveDebugImages()) return;
    for (const DebugFile& file : profile.debugFiles) {
        if (file.when != when) continue;
        saveDebugImage(fileName(file.pattern, counter),
                       file.image == DebugImage::Capture ? capture : prepared);
    }
}

// A derived area read without bringing it to its row's scale: text at
// least as tall as in a 1920x1080 window, which every row reads as captured.
bool readAsCaptured(const Profile& profile, int clientHeight) {
    return profile.scaleFreePreparer && clientHeight >= 1080;
}

// Tells runProfile whether to clone the first frame. With a single frame the preparation works in
// that frame's own pixels, and without a clone a capture file would show the prepared strip.
bool wantsCaptureCopy(const Profile& profile) {
    for (const DebugFile& file : profile.debugFiles)
        if (file.image == DebugImage::Capture) return true;
    return false;
}

// The new-line and repeat steps for one candidate; `previous` becomes the
// text the next candidate is compared with.
void voiceCandidate(ScanContext& ctx, const Profile& profile, RunState& run, const CycleInfo& cycle,
                    const Candidate& c, const cv::Mat& capture, const cv::Mat& prepared) {
    ScanHost& host = ctx.host;
    QString lineText = c.lineText;
    // countedLength, where given, replaces the size of the text. With a limit of 2, "да" alone
    // would fail (2 > 2), but counted with its trailing blank it is 3 and passes.
    const bool longEnough =
        !c.lengthTest || c.countedLength.value_or(lineText.size()) > profile.lineLongerThan;
    bool voiced = false;
    // Two filters follow each other: the line must differ from the previous text by more than 20
    // (exactly 20 is dropped without a log line), and then must not stand in the ring. The first
    // absorbs small reading changes while a subtitle stays on screen; the second catches exact
    // returns of older lines.
    if (longEnough && text::differenceMeasure(run.previousText, lineText) > 20) {
        if (run.ringMatches(lineText) > 0) {
            // A repeat neither raises the counter nor enters the ring again, so its block carries
            // the number of the last voiced line and the recognition time already in the state.
            host.log(repeatBlock(run.voicedCounter, ctx.state.recognitionTimeSec, c.parsedText));
        } else {
            // Raised before the debug files and the log block are written, so both carry this
            // line's number.
            ++run.voicedCounter;
            voiced = true;
            writeDebugFiles(host, profile, DebugWhen::VoicedLine, run.voicedCounter, capture, prepared);
            // Stored before assignVoice receives the line: the ring must hold the text in the form
            // in which later candidates arrive, even if the voice assignment alters its copy.
            run.ringStore(lineText);
            ctx.state.recognitionTimeSec = (host.nowMs() - cycle.startMs) / 1000.0;
            ctx.state.speakerName = text::mendNameStart(c.speaker);
            const VoiceOutcome voice = host.assignVoice(ctx.state.speakerName, lineText,
                                                        ctx.state.gameDictionary, ctx.state.commonDictionary);
            // Taken after assignVoice, so without a shownText the log and the next comparison use
            // the line as the assignment left it.
            const QString shown = c.shownText.value_or(lineText);
            const capture::GameWindowGeometry& g = ctx.state.geometry;
            QString variant;
            // previousText still holds the older line here, because it is replaced only at the end
            // of the method; moving that step up would make this measure compare the line with
            // itself.
            if (profile.logVariant != LogVariant::ScreenLabelOnly)
                variant += QStringLiteral("РазныеТекты=%1%\r\n")
                               .arg(text::differenceMeasure(run.previousText, shown));
            if (profile.logVariant == LogVariant::WindowAndScreen)
                variant +=
                    QStringLiteral("Разрешение=%1x%2 (%3)\r\n").arg(g.W).arg(g.H).arg(cycle.sizes.screen);
            else if (profile.logVariant == LogVariant::ShortScreenLabel)
                variant += QStringLiteral("Разр. экрана=") + cycle.label + QStringLiteral("\r\n");
            else
                variant += QStringLiteral("Разрешение экрана=") + cycle.label + QStringLiteral("\r\n");
            if (profile.logVariant == LogVariant::ScreenLabelLanguageText) {
                variant += QStringLiteral("Нейросеть=") + ctx.sys.GameLangText +
                           QStringLiteral("\r\n-----\r\n") + c.parsedText + QStringLiteral("\r\n-----\r\n");
            }
            host.log(newLineBlock(run.voicedCounter, ctx.state.speakerName, voice.npcType, voice.voiceIndex,
                                  ctx.gridVoice.cell(voice.voiceIndex, 2), cycle.ocr.confidenceText, variant,
                                  ctx.state.recognitionTimeSec, cycle.leadLines));
            if (profile.musicLine &&
                !ctx.gridVoice.cell(voice.voiceIndex, 3).contains(QStringLiteral("Yandex")))
                host.log(QStringLiteral("♫ ") + shown);
        }
    }
    // With previousOnlyWhenVoiced, a line that was too short, too similar or a repeat leaves the
    // previous text alone. Otherwise such a line becomes the base of the next comparison too, so
    // slow changes are measured step by step and not from the last voiced line.
    if (voiced || !profile.previousOnlyWhenVoiced) run.previousText = c.shownText.value_or(lineText);
}

} // namespace

namespace {

// Size and type are compared first, which makes the byte count valid for both images. The rows are
// compared one at a time because a matrix may have padding between its rows, and those bytes are
// not part of the picture.
bool sameBytes(const cv::Mat& a, const cv::Mat& b) {
    if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
    const size_t rowBytes = static_cast<size_t>(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0) return false;
    return true;
}

// Bounds both the memory held by image copies and the number of comparisons made before a new
// image reaches the engine.
constexpr size_t kRememberedRecognitions = 4;

// The dictionary that mends the lines of a game read in Russian; none for
// other languages or when the system has no Russian dictionary.
const text::Spelling* spellingFor(const QString& gameLangText) {
    return gameLangText.contains(QStringLiteral("RUS")) ? text::Spelling::shared() : nullptr;
}

} // namespace

recognition::OcrResult recogniseOnce(ScanContext& ctx, RunState& run, const cv::Mat& image,
                                     recognition::TextLayout text, const QString& otherLanguage) {
    ScanHost& host = ctx.host;
    const QString& language = otherLanguage.isEmpty() ? ctx.sys.GameLangText : otherLanguage;
    const bool repeatable = host.recognitionIsRepeatable();
    if (repeatable) {
        // The list runs from least to most recently used. After A, B, C, D a hit on A gives B, C,
        // D, A; a new image E then drops B.
        for (auto it = run.recognitions.begin(); it != run.recognitions.end(); ++it) {
            if (it->language != language || it->text != text || !sameBytes(it->input, image)) continue;
            // The entry is moved out before erase, which invalidates the iterator and would
            // destroy the result with it.
            RunState::Recognition hit = std::move(*it);
            run.recognitions.erase(it);
            run.recognitions.push_back(std::move(hit)); // most recent last
            ++ctx.state.recognitionsReused;
            host.recognitionReused(run.recognitions.back().result);
            return run.recognitions.back().result;
        }
    }
    recognition::OcrResult result = host.recognise(image, language, text);
    // Only real answers are kept: a failed start of the engine must be seen again.
    if (repeatable && result.status == recognition::OcrStatus::Recognised) {
        if (run.recognitions.size() >= kRememberedRecognitions)
            run.recognitions.erase(run.recognitions.begin());
        // The clone is required: a cv::Mat copy shares its pixels, and a later write into the
        // caller's image would change the remembered input, so that the stored answer belonged to
        // a different picture.
        run.recognitions.push_back({image.clone(), language, text, result});
    }
    return result;
}

recognition::OcrResult recogniseLine(ScanContext& ctx, RunState& run, const cv::Mat& prepared) {
    if (prepared.empty()) return {};
    recognition::OcrResult result = recogniseOnce(ctx, run, prepared);
    // Works on the returned copy, so the remembered recognition keeps the engine's own lines and
    // the stop is worked out again on a reused answer.
    recognition::closeMissedFullStop(result.lines, prepared);
    return result;
}

// A row with a sizeText matches that exact text, such as "1920x1080", and its range is ignored.
// Otherwise both limits of width and height are inclusive.
bool LayoutRow::applies(const QString& windowSizeText, int W, int H) const {
    if (sizeText) return windowSizeText == QLatin1String(sizeText);
    return W >= range.minW && W <= range.maxW && H >= range.minH && H <= range.maxH;
}

// MarginCentred keeps x as the margin on both sides: W = 1920 and x = 300 give w = 1320.
// WidthCentred keeps w and moves x: W = 1920 and w = 1000 give x = 460. A half pixel goes to the
// even neighbour, so 182.5 becomes 182.
SubtitleRect LayoutRow::rectFor(int W) const {
    SubtitleRect r = rect;
    switch (widthRule) {
    case WidthRule::MarginCentred:
        r.w = W - 2 * r.x;
        break;
    case WidthRule::WidthCentred:
        r.x = capture::roundHalfEven((W - r.w) / 2.0);
        break;
    case WidthRule::Given:
        break;
    }
    return r;
}

std::optional<LayoutValues> chooseLayout(const Profile& profile, int W, int H, int screenWidth,
                                         int screenHeight) {
    // A computed layout has the last word: when it returns nothing, the rows are not tried.
    if (profile.computedLayout) return profile.computedLayout(LayoutInput{W, H, screenWidth, screenHeight});
    const QString sizeText = QStringLiteral("%1x%2").arg(W).arg(H);
    // The first matching row wins, so where ranges overlap the order of the rows decides. Only a
    // size that no row accepts is handed to deriveLayout.
    for (const LayoutRow& row : profile.layout)
        if (row.applies(sizeText, W, H)) return LayoutValues{row.rectFor(W), row.nameRows};
    return deriveLayout(profile.layout, W, H);
}

namespace {

// The cycle's layout: the area and the run's layout values, and the log's
// word on a derived or unreadable size, once per run and size. A profile
// that lays itself out in a hook (no rows, no computed layout) is left to it.
void applyLayout(ScanContext& ctx, RunState& run, const Profile& profile, const SizeTexts& sizes,
                 const capture::ScreenSize& screen) {
    // Without a game window the geometry says nothing about a size: the
    // not-found line is the word on it, and the previous area stays.
    if (ctx.state.gameWindowFound == 0) return;
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    const auto layout = chooseLayout(profile, g.W, g.H, screen.width, screen.height);
    if (layout) {
        ctx.state.rect = layout->rect;
        // Set again whenever a layout is found, since runProfile rescales the frames by it: a
        // window going back to a measured size must not keep the row of the derived one.
        run.layoutSource = layout->derivedFrom;
        run.nameRows = layout->derivedFrom ? layout->derivedFrom->nameRows : layout->nameRows;
        if (layout->derivedFrom) reportDerivedSize(ctx, run, sizes, layout->derivedFrom->sizeText);
        return;
    }
    if (profile.layout.isEmpty() && !profile.computedLayout) return;
    // The previous area (if any) stays, as before.
    reportUnreadableSize(ctx, run, sizes, unreadableSizeLine(g.W, g.H, measuredSizesText(profile.layout)));
}

} // namespace

void reportDerivedSize(ScanContext& ctx, RunState& run, const SizeTexts& sizes, const QString& measuredSize) {
    // sizeNoted holds the size last logged and is shared with reportUnreadableSize, so a size
    // noted by one of them is not logged by the other in the following cycles.
    if (run.sizeNoted == sizes.window) return;
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    ctx.host.log(derivedSizeLine(g.W, g.H, measuredSize));
    run.sizeNoted = sizes.window;
}

void reportUnreadableSize(ScanContext& ctx, RunState& run, const SizeTexts& sizes, const QString& logLine) {
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    // Stands before the test of sizeNoted, because the status is renewed each time while the log
    // line is not.
    ctx.host.setStatusLabel({unreadableSizeStatus(g.W, g.H), kUnreadableSizeColour});
    if (run.sizeNoted == sizes.window) return;
    ctx.host.log(logLine);
    run.sizeNoted = sizes.window;
}

QString profileLabel(const Profile& profile, const ScanContext& ctx, const SizeTexts& sizes) {
    switch (profile.label) {
    case LabelKind::GameScreenSize:
        return QStringLiteral("game ") + sizes.screen;
    case LabelKind::AspectAndWindow:
        return QStringLiteral("[") + ctx.state.aspectClass + QStringLiteral("] ") + sizes.window;
    case LabelKind::ScreenSize:
        break;
    }
    return sizes.screen;
}

QVector<Candidate> interpretRecognition(ScanContext& ctx, const Profile& profile,
                                        const recognition::OcrResult& ocr,
                                        std::optional<ParseMode> parseMode) {
    const ParseMode mode = parseMode.value_or(profile.parseMode);
    // The words of a Russian line misread by a letter are mended; the
    // speaker's name is left as read.
    const text::Spelling* spelling = spellingFor(ctx.sys.GameLangText);
    // The final comma is closed first, so the dictionary works on the finished line; the engine's
    // unsure words go along to guide the mending.
    auto finished = [spelling, &ocr](const QString& line) {
        const QString closed = text::closeFinalComma(line);
        return spelling ? spelling->mend(closed, ocr.unsureWords) : closed;
    };
    QVector<Candidate> out;
    QStringList lines = ocr.lines;
    text::ParseResult esoParse;
    if (mode == ParseMode::ElderScrollsOnline) {
        // This parse runs ahead of the gate, so the gate judges the lines it leaves, and the
        // speaker's name is updated even when the gate then stops the cycle.
        esoParse = text::parseElderScrollsOnline(lines);
        ctx.state.speakerName = esoParse.speaker;
        lines = esoParse.lines;
    } else if (mode == ParseMode::HogwartsPairs) {
        // The lines are joined for the cleanup and split again, so the gate and the parse both
        // work on the cleaned text.
        lines = text::splitLines(text::removeBrackets(text::hogwartsCleanup(recognisedText(lines))));
    }

    QString text = recognisedText(lines);
    if (!passesGate(text, ocr.confidenceText, profile.gate)) return out;
    if (profile.semicolonToColon) {
        text = replaceSemicolons(text);
        lines = text::splitLines(text);
    }

    switch (mode) {
    case ParseMode::Pairs: {
        // The current speaker goes into the parse and the resulting one comes back to the state,
        // which lets a name carry over from one cycle to the next.
        const text::ParseResult parsed =
            text::parseDialogue(lines, static_cast<int>(ParseMode::Pairs), ctx.state.speakerName);
        ctx.state.speakerName = parsed.speaker;
        for (const text::DialoguePair& pair : parsed.pairs) {
            const QString line = finished(pair.line);
            // The line is kept in two forms: with its capitals for the repeat block, and in lower
            // case for comparing, ringing and voicing, so a misread capital does not make a line
            // new.
            out.append(Candidate{pair.speaker, line, line.toLower(), true, std::nullopt});
        }
        return out;
    }
    case ParseMode::HogwartsPairs: {
        for (const text::TDialog& entry : text::parseHogwartsLegacy(lines)) {
            const QString line = finished(text::removeBrackets(entry.Text));
            // Unlike the other modes, the line keeps its capitals and skips the length test.
            // entry.Text, before bracket removal and mending, is what the log shows and the next
            // comparison uses.
            out.append(Candidate{entry.Name, line, line, false, entry.Text});
        }
        return out;
    }
    default:
        break;
    }

    // The common line steps: one line per cycle.
    QString working;
    if (mode == ParseMode::ElderScrollsOnline) {
        working = esoParse.text;
    } else if (mode == ParseMode::Whole) {
        working = text::wholeText(lines);
    } else {
        const text::ParseResult parsed =
            text::parseDialogue(lines, static_cast<int>(mode), ctx.state.speakerName);
        ctx.state.speakerName = applySpeakerRule(profile.speaker, parsed.speaker);
        working = parsed.text;
    }
    // The two branches above that do not call applySpeakerRule would otherwise leave a name in the
    // state for a profile without speakers.
    if (profile.speaker == SpeakerRule::Nobody) ctx.state.speakerName = kNoSpeaker;
    working = finished(working);
    // From here on only the compared text changes: bracketed parts and the further cleanup are
    // missing from lineText, while `working` goes into the candidate as parsedText.
    QString line = working.toLower();
    if (profile.removeAngleBrackets) line = removeBracketed(line, u'<', u'>');
    if (profile.removeSquareBrackets) line = removeBracketed(line, u'[', u']');
    // Trimmed: the parse leaves a blank after the last word. The comma is
    // closed again: the cleanup may have taken away the signs read after it.
    const QString cleaned = text::closeFinalComma(text::ocrCleanup(line));
    // The size is taken before trimming: "да " gives the text "да" with a counted length of 3.
    out.append(
        Candidate{ctx.state.speakerName, working, cleaned.trimmed(), true, std::nullopt, cleaned.size()});
    return out;
}

void runProfile(ScanContext& ctx, const ProfileIdentity& identity, const Profile& profile) {
    ScanHost& host = ctx.host;
    ctx.sys.GameLangText = identity.ocrLanguage;
    // The spelling dictionary loads before the first cycle, not with its line.
    spellingFor(ctx.sys.GameLangText);
    RunState run(profile.ringSize);
    ctx.state.recognitionsReused = 0;
    // -1 means nothing reported yet, which differs from both missing (0) and found (1), so a
    // window missing at the start is logged in the first cycle.
    ctx.state.gameWindowFound = -1;
    ctx.state.pacedUntilMs = -1;
    ctx.state.scanState = kScanOn;
    // At least one frame, because frames[0] is used below without a test.
    std::vector<cv::Mat> frames(static_cast<size_t>(std::max(1, profile.frames)));
    const bool keepCapture = wantsCaptureCopy(profile);

    // The state is tested only here, so a stop arriving during a cycle lets that cycle run to its
    // end.
    while (ctx.state.scanState == kScanOn) {
        ++run.cycleCounter;
        CycleInfo cycle;
        // A false return ends the run at once, without the closing steps and without cycleEnded().
        if (!locateGameWindow(ctx, identity, cycle.sizes)) return;
        const capture::GameWindowGeometry g = ctx.state.geometry;
        const capture::ScreenSize screen = host.screen().screenSize();
        cycle.label = profileLabel(profile, ctx, cycle.sizes);
        applyLayout(ctx, run, profile, cycle.sizes, screen);

        // Started after the window search and the layout, so the pacing and the logged recognition
        // time leave those out.
        cycle.startMs = host.nowMs();
        host.processEvents();

        cv::Mat capture;
        cv::Mat prepared;
        // A hook that returns false skips everything from capture to voicing, but the cycle still
        // pumps events, sleeps and reports its end.
        const bool goOn = !profile.beforeCapture || profile.beforeCapture(ctx, run, cycle);
        if (goOn) {
            // Read after the hook, so an area the hook sets is used in the same cycle. The area is
            // relative to the window: a window at (100, 50) and an area at (300, 800) capture from
            // (400, 850).
            const SubtitleRect r = ctx.state.rect;
            for (size_t i = 0; i < frames.size(); ++i) {
                frames[i] = host.screen().capture(g.X + r.x, g.Y + r.y, r.w, r.h);
                if (frames.size() > 1) {
                    host.sleepMs(kFrameIntervalMs);
                    host.processEvents();
                }
            }
            if (frames.size() == 1) host.processEvents();
            if (keepCapture) capture = frames[0].clone();
            // A derived area is read at the scale of the row it comes from.
            PrepareInput input{cycle.sizes.window, g.W, g.H, screen.width, run.nameRows};
            const bool rescale = run.layoutSource && !readAsCaptured(profile, g.H);
            // The source row's size text is passed on even when the frames keep their captured
            // scale, so the preparation can pick that row's treatment; W and H change only
            // together with the pixels.
            if (run.layoutSource) input.windowSizeText = run.layoutSource->sizeText;
            if (rescale) {
                // The frame is replaced, not rescaled in place: the copy
                // keeps the pixels as captured.
                if (profile.recognition) cycle.asCaptured = frames[0];
                for (cv::Mat& frame : frames)
                    toMeasuredScale(frame, *run.layoutSource, profile.shrink, profile.enlarge);
                input.W = run.layoutSource->W;
                input.H = run.layoutSource->H;
                input.rescaled = true;
            }

            // An empty rectangle (no layout row has applied yet) gives an
            // image without pixels: nothing to prepare or recognise, and the
            // gate stops the cycle.
            if (profile.recognition) {
                // The hook replaces the whole other branch, including the preview, the small text
                // steps and the call of pace.
                profile.recognition(ctx, run, cycle, frames[0], prepared);
                if (!keepCapture) capture = frames[0];
            } else {
                if (frames[0].empty()) {
                    prepared = frames[0];
                } else if (profile.prepare) {
                    if (frames.size() == 1) {
                        // The assignment shares the pixels, so input and output of the preparation
                        // are the same image. With several frames the output starts as a separate,
                        // empty image.
                        prepared = frames[0]; // prepared in place
                        profile.prepare(std::span<const cv::Mat>(frames.data(), 1), prepared, input);
                    } else {
                        profile.prepare(frames, prepared, input);
                    }
                    host.processEvents();
                } else {
                    prepared = frames[0];
                }
                host.showPreview(prepared);
                // After the preview: the window shows the strip as prepared.
                if (!prepared.empty()) recognition::enlargeSmallText(prepared);
                // A capture enlarged to the measured scale reads better with soft edges.
                if (rescale && run.layoutSource->scale < 1.0) recognition::softenEnlargedSteps(prepared);
                if (!prepared.empty()) cycle.ocr = recogniseLine(ctx, run, prepared);
                // Called after recognition so that the logged time includes it; this only sets the
                // deadline, and voicing below uses up part of the wait.
                pace(ctx, cycle.startMs);
                host.processEvents();
                if (!keepCapture) capture = frames[0];
            }
            writeDebugFiles(host, profile, DebugWhen::EveryCycle, run.cycleCounter, capture, prepared);

            // The candidates are complete before the first is voiced. They are then taken in
            // order, and each can change the previous text and the ring that the next one is
            // tested against.
            for (const Candidate& c : interpretRecognition(ctx, profile, cycle.ocr, cycle.parseMode))
                voiceCandidate(ctx, profile, run, cycle, c, capture, prepared);
            // The frames go in every cycle, whatever the gate decided.
            for (cv::Mat& frame : frames)
                frame.release();
        }

        host.processEvents();
        finishPacing(ctx);
        host.sleepMs(kEndOfCycleSleepMs);
        host.cycleEnded(run.cycleCounter);
    }
}

} // namespace glx::scan
