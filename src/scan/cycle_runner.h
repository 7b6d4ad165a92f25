#pragma once

#include "recognition/ocr_engine.h"
#include "scan/cycle_steps.h"
#include "scan/game_identity.h"
#include "scan/profile.h"

#include <QString>

#include <opencv2/core.hpp>

#include <optional>

namespace glx::scan {

// What one cycle knows once the window is found and the layout applied.
struct CycleInfo {
    SizeTexts sizes;
    QString label;      // L of the new-line block
    qint64 startMs = 0; // the cycle start time
    recognition::OcrResult ocr;
    // Lines of the new-line block before "NPC=", each ended by CR LF.
    QString leadLines;
    // This cycle's parse mode when it is not the profile's (an input mode
    // with its own layout of speaker and line).
    std::optional<ParseMode> parseMode;
    // At a derived size, the first capture as taken, before it was brought
    // to the measured row's scale (empty at a measured size).
    cv::Mat asCaptured;
};

// The layout values for a client of W x H on a screen of the given size, or
// nothing when no row applies.
std::optional<LayoutValues> chooseLayout(const Profile& profile, int W, int H, int screenWidth,
                                         int screenHeight);

// A client size whose layout was derived from the measured size
// `measuredSize`: said once per run and size.
void reportDerivedSize(ScanContext& ctx, RunState& run, const SizeTexts& sizes, const QString& measuredSize);

// A client size the profile cannot read: the window's status says so in
// every cycle, the log once per run and size (`logLine`, which names the
// size and the sizes the profile reads).
void reportUnreadableSize(ScanContext& ctx, RunState& run, const SizeTexts& sizes, const QString& logLine);

// The label L of a profile for the cycle's sizes.
QString profileLabel(const Profile& profile, const ScanContext& ctx, const SizeTexts& sizes);

// The lines of a recognised text once a profile's parse and cleanups ran:
// what the voicing step compares, rings and voices.
struct Candidate {
    QString speaker;
    QString parsedText;     // ends the repeat block
    QString lineText;       // compared, kept in the ring, handed to the voice assignment
    bool lengthTest = true; // only lines longer than 2 characters go on
    // The text the log shows and the next line is compared with, when it is
    // not the line text as the voice assignment left it (Hogwarts Legacy).
    std::optional<QString> shownText;
    // The length the length test counts, when it is not the line text's: the
    // common line steps trim the blank the parse leaves after the last word,
    // but the test counts it, so that a two-letter reply ("Марк: Да") goes on.
    std::optional<qsizetype> countedLength = std::nullopt;
};

// The recognised lines through the profile's gate, parse, speaker rule and
// cleanups. Empty when the gate stops the cycle. Updates the program-wide
// speaker name as the parse modes do.
QVector<Candidate> interpretRecognition(ScanContext& ctx, const Profile& profile,
                                        const recognition::OcrResult& ocr,
                                        std::optional<ParseMode> parseMode = std::nullopt);

// The OCR call of every cycle step: the host's recognise(), except that an
// image byte-identical to one recognised earlier in this run, in the same
// language and text layout, takes that answer again (the engine is deterministic, so every
// gate, log line and repeat decision stays the same) and counts in
// ScanState::recognitionsReused. While a subtitle stays on screen the
// engine then does no work. `otherLanguage` ("RUS") replaces the game's
// GameLangText for this reading.
recognition::OcrResult recogniseOnce(ScanContext& ctx, RunState& run, const cv::Mat& image,
                                     recognition::TextLayout text = recognition::TextLayout::Block,
                                     const QString& otherLanguage = {});

// A subtitle line's reading: recogniseOnce(), nothing for an empty strip,
// and the full stop the engine dropped as a speck after the last letter
// added where the strip shows it (recognition::closeMissedFullStop). Names
// are read with recogniseOnce() alone.
recognition::OcrResult recogniseLine(ScanContext& ctx, RunState& run, const cv::Mat& prepared);

// The shared profile loop: sets GameLangText, creates the per-run state and
// runs the profile's cycles while the scan state is "on". Every cycle ends
// with a pump, the 10 ms sleep and ScanHost::cycleEnded().
void runProfile(ScanContext& ctx, const ProfileIdentity& identity, const Profile& profile);

} // namespace glx::scan
