// "Fallout 4": one strip, the speaker's name in green at its top, the line in
// cyan below. The name is recognised first; only a name longer than one
// character lets the line be recognised (and the cycle be paced).
#include "recognition/box_filters.h"
#include "scan/cycle_runner.h"
#include "scan/profile_layout_rows.h"
#include "scan/profiles.h"
#include "scan/scan_host.h"
#include "text/cleanup.h"
#include "text/line_join.h"

namespace glx::scan {
namespace {

// The name signs without the sentence punctuation (".", ",", "?", "!").
const QStringList& lineSigns() {
    static const QStringList signs = text::nameSigns().mid(0, text::nameSigns().size() - 4);
    return signs;
}

void recogniseNameThenLine(ScanContext& ctx, RunState& run, CycleInfo& cycle, const cv::Mat& strip,
                           cv::Mat& prepared) {
    ScanHost& host = ctx.host;
    cycle.ocr = {};
    if (strip.empty()) return;
    cv::Mat nameImage;
    recognition::fallout4NameFilter(strip, nameImage, run.nameRows);
    const recognition::OcrResult name = recogniseOnce(ctx, run, nameImage);
    const QString nameText = recognisedText(name.lines);
    if (nameText.size() <= 1) return; // no speaker: no line, no pacing

    ctx.state.speakerName = text::removeTexts(nameText, text::nameSigns()).trimmed();
    recognition::fallout4LineFilter(strip, prepared, run.nameRows);
    host.showPreview(prepared);
    cycle.ocr = recogniseLine(ctx, run, prepared);
    pace(ctx, cycle.startMs);
    host.processEvents();
    QString line = recognisedText(cycle.ocr.lines);
    line.replace(u'\r', u' ');
    cycle.ocr.lines = text::splitLines(text::removeTexts(line, lineSigns()));
}

Profile makeProfile() {
    Profile p;
    // x, y, w, h of the strip and the height of its name part.
    p.layout = {
        exactRow("1280x720", 195, 538, 890, 175, 24),
        exactRow("1600x900", 240, 674, 1120, 210, 30),
        exactRow("1920x1080", 326, 807, 1268, 254, 38),
        exactRow("2560x1440", 380, 1077, 1800, 336, 48),
        range4K(640, 1598, 512, 73),
        exactRow("3440x1440", 820, 1077, 1800, 336, 48),
    };
    p.recognition = &recogniseNameThenLine;
    p.gate = 75;
    p.parseMode = ParseMode::Whole;
    p.removeAngleBrackets = true;
    p.debugFiles = {{"\\log\\Fallout4_%1.bmp", DebugWhen::VoicedLine, DebugImage::Capture}};
    return p;
}

} // namespace

const Profile& fallout4Profile() {
    static const Profile profile = makeProfile();
    return profile;
}

} // namespace glx::scan
