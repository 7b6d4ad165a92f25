// The "Red Dead Redemption 2" profile: one centred subtitle strip per window
// size, a black-screen probe that only logs, the glyph-repairing preparer,
// and up to two speakers per frame.
#include "capture/probes.h"
#include "core/paths.h"
#include "core/text_replace.h"
#include "recognition/rdr2_preparer.h"
#include "scan/cycle_steps.h"
#include "scan/profiles.h"
#include "scan/scan_host.h"
#include "text/difference.h"
#include "text/parse.h"

namespace glx::scan {
namespace {

const ProfileIdentity& kIdentity = *findProfileIdentity(QStringLiteral("Red Dead Redemption 2"));

// Window size text -> subtitle rectangle relative to the client origin.
const QVector<LayoutRow> kLayout = {
    {"1280x720", {356, 533, 568, 140}},    {"1280x1024", {241, 767, 797, 185}},
    {"1440x900", {358, 660, 725, 170}},    {"1600x900", {449, 643, 702, 200}},
    {"1680x1050", {420, 743, 840, 220}},   {"1920x1080", {530, 800, 860, 154}},
    {"2560x1080", {830, 800, 900, 200}},   {"2560x1440", {660, 1060, 1240, 260}},
    {"3440x1440", {1100, 1040, 1240, 280}}, {"3840x1600", {1260, 1140, 1320, 340}},
    {"3840x2160", {1052, 1560, 1736, 440}}, {"5120x1440", {1940, 1040, 1240, 280}},
};

constexpr int kGate = 65;
constexpr int kRingSize = 20;
constexpr int kParseMode = 10;
constexpr int kBlackScreenPauseMs = 1000;
constexpr int kEndOfCycleSleepMs = 10;

// Nine points that are all black while the game shows a black screen; the
// first that is not black ends the test. The last five are screen
// coordinates derived from the rectangle's size alone.
bool blackScreen(ScanContext& ctx) {
    const capture::GameWindowGeometry& g = ctx.state.geometry;
    const SubtitleRect& r = ctx.state.rect;
    const int points[9][2] = {
        {g.X + 50, g.Y + 50},
        {g.X + r.w - 50, g.Y + 100},
        {g.X + 50, g.Y + r.y - 50},
        {g.X + r.w - 50, g.Y + r.y - 50},
        {r.w / 2 - 50, r.h / 2 - 50},
        {r.w / 2 + 50, r.h / 2 - 50},
        {r.w / 2 - 50, r.h / 2 + 50},
        {r.w / 2 + 50, r.h / 2 + 50},
        {r.w / 2, r.h / 2},
    };
    const QString black = QStringLiteral("0-10");
    for (const auto& p : points)
        if (capture::pixelProbe(ctx.host.screen(), p[0], p[1], black, black, black) != 1) return false;
    return true;
}

} // namespace

void runRedDeadRedemption2(ScanContext& ctx) {
    ScanHost& host = ctx.host;
    ctx.sys.GameLangText = kIdentity.ocrLanguage;
    RunState run(kRingSize);
    ctx.state.scanState = kScanOn;

    while (ctx.state.scanState == kScanOn) {
        ++run.cycleCounter;
        SizeTexts sizes;
        if (!locateGameWindow(ctx, kIdentity, sizes)) return;
        if (const LayoutRow* row = findLayoutRow(kLayout, sizes.window)) ctx.state.rect = row->rect;

        const qint64 cycleStartMs = host.nowMs();
        host.processEvents();

        if (blackScreen(ctx)) {
            host.log(QStringLiteral("%1 Полностью чёрный экран").arg(run.cycleCounter));
            host.processEvents();
            host.sleepMs(kBlackScreenPauseMs);
        }

        const capture::GameWindowGeometry g = ctx.state.geometry;
        const SubtitleRect r = ctx.state.rect;
        cv::Mat image = host.screen().capture(g.X + r.x, g.Y + r.y, r.w, r.h);
        host.processEvents();

        // An empty rectangle (no layout row has applied yet) gives an image
        // without pixels: nothing to prepare or recognise, the gate stops it.
        recognition::OcrResult ocr;
        if (!image.empty()) {
            recognition::prepareRdr2(image, sizes.window);
            host.processEvents();
            host.showPreview(image);
            ocr = host.recognise(image, ctx.sys.GameLangText);
        } else {
            host.showPreview(image);
        }

        pace(ctx, cycleStartMs);
        host.processEvents();

        QString text = recognisedText(ocr.lines);
        if (passesGate(text, ocr.confidenceText, kGate)) {
            text = core::textReplace(text, QStringLiteral(";"), QStringLiteral(":"), true, false);
            const text::ParseResult parsed =
                text::parseDialogue(text::splitLines(text), kParseMode, ctx.state.speakerName);
            ctx.state.speakerName = parsed.speaker;

            for (const text::DialoguePair& pair : parsed.pairs) {
                const QString parsedText = pair.line;
                QString lineText = pair.line.toLower();
                if (lineText.size() > 2 && text::differenceMeasure(run.previousText, lineText) > 20) {
                    if (run.ringMatches(lineText) > 0) {
                        host.log(repeatBlock(run.voicedCounter, ctx.state.recognitionTimeSec, parsedText));
                    } else {
                        ++run.voicedCounter;
                        if (host.saveDebugImages())
                            saveDebugImage(QStringLiteral("\\log\\RDR2_%1_b.bmp").arg(run.voicedCounter), image);
                        run.ringStore(lineText);
                        ctx.state.recognitionTimeSec = (host.nowMs() - cycleStartMs) / 1000.0;
                        ctx.state.speakerName = pair.speaker;
                        const VoiceOutcome voice = host.assignVoice(ctx.state.speakerName, lineText,
                                                                    ctx.state.gameDictionary,
                                                                    ctx.state.commonDictionary);
                        const QString variant =
                            QStringLiteral("РазныеТекты=%1%\r\n").arg(text::differenceMeasure(run.previousText, lineText)) +
                            QStringLiteral("Разрешение=%1x%2 (%3)\r\n").arg(g.W).arg(g.H).arg(sizes.screen);
                        host.log(newLineBlock(run.voicedCounter, ctx.state.speakerName, voice.npcType,
                                              voice.voiceIndex, ctx.gridVoice.cell(voice.voiceIndex, 2),
                                              ocr.confidenceText, variant, ctx.state.recognitionTimeSec));
                        if (!ctx.gridVoice.cell(voice.voiceIndex, 3).contains(QStringLiteral("Yandex")))
                            host.log(QStringLiteral("♫ ") + lineText);
                    }
                }
                run.previousText = lineText;
            }
        }

        host.processEvents();
        host.sleepMs(kEndOfCycleSleepMs);
    }
}

} // namespace glx::scan
