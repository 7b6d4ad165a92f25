#pragma once

#include "recognition/ocr_engine.h"
#include "scan/game_identity.h"
#include "scan/profile.h"
#include "scan/scan_state.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <opencv2/core.hpp>

#include <any>
#include <optional>
#include <vector>

namespace glx::scan {

// Per-run state of a profile loop, created afresh on every Start.
class RunState {
public:
    explicit RunState(int ringSize);

    int cycleCounter = 0;
    int voicedCounter = 0;
    QString previousText = QStringLiteral("none");
    // Layout values local to the profile; kept when no row applies.
    int nameRows = 0;
    // The measured row of a derived layout; nothing while a row matches.
    std::optional<LayoutSource> layoutSource;
    // The client size the log last spoke of (a derived or unreadable size),
    // so that each is said once per run.
    QString sizeNoted;
    // What a profile's hooks keep from cycle to cycle (a layout chosen by
    // more than the client size, a detected scale, an alternation); empty
    // at the start of a run.
    std::any profileState;

    // The last answers of the OCR call in this run, by input (see
    // recogniseOnce() in the cycle runner). A cycle recognises at most three
    // images (a name strip and a line prepared two ways), so four entries
    // keep them all.
    struct Recognition {
        cv::Mat input;
        QString language;
        recognition::TextLayout text = recognition::TextLayout::Block;
        recognition::OcrResult result;
    };
    std::vector<Recognition> recognitions;

    // Number of ring slots whose text equals `line` exactly (with case).
    int ringMatches(const QString& line) const;
    // Writes the line into the slot at the write index and advances it,
    // returning to slot 0 after the last one.
    void ringStore(const QString& line);
    const QStringList& ring() const { return m_ring; }
    int ringIndex() const { return m_ringIndex; }

private:
    QStringList m_ring;
    int m_ringIndex = 0;
};

// Size texts of one cycle ("1920x1080").
struct SizeTexts {
    QString screen;
    QString window;
};

// Cycle steps 2 to 4: refreshes the game title, runs the window search of
// `TipScanaOkna` and forms the size texts. Returns false when the loop must
// end at once: the title search found several windows, Start/Stop has been
// clicked (the Stop path ran) and the warning has been shown.
bool locateGameWindow(ScanContext& ctx, const ProfileIdentity& id, SizeTexts& sizes);
// The log lines of a change of the game window's presence during a run.
QString gameWindowNotFoundLine(const QString& game);
QString gameWindowFoundLine(const QString& game);

// Pacing: holds the cycle to at least `MaxSpeedProcess` ms from its start,
// then writes the speed line when `chk_SkorostSrabativaniya` is 1 (with the
// run's count of reused recognitions once there is one). The wait is taken
// by finishPacing() at the end of the cycle, once the line has been voiced.
void pace(ScanContext& ctx, qint64 cycleStartMs);
// The rest of the paced cycle time; nothing when the cycle was not paced.
void finishPacing(ScanContext& ctx);

// The recognised lines as one text, each line followed by CR LF.
QString recognisedText(const QStringList& lines);

// The confidence gate: the text is longer than 3 characters and the
// confidence, read as a decimal number, is greater than `threshold`.
bool passesGate(const QString& text, const QString& confidenceText, int threshold);

// Seconds formatted as "0.00" with the system's decimal separator.
QString formatSeconds(double seconds);

// "\r\n░░░░░░░░N░░░░░░░░" — the header of both log blocks.
QString blockHeader(int voicedCounter);
QString repeatBlock(int voicedCounter, double recognitionTimeSec, const QString& parsedText);

// The new-line block: header, "NPC=", "Группа NPC=", "Голос[i]=",
// "Точность=", then the profile's `variantLines` (each already ended by
// CR LF), then "Распознал=". `leadLines` (ended by CR LF) come right after
// the header.
QString newLineBlock(int voicedCounter, const QString& speaker, const QString& npcType, int voiceIndex,
                     const QString& voiceName, const QString& confidenceText, const QString& variantLines,
                     double recognitionTimeSec, const QString& leadLines = QString());

// Writes a debug image below the program folder's log folder; failures are
// ignored (the folder may be read-only), the scan goes on.
void saveDebugImage(const QString& relativePath, const cv::Mat& image);

} // namespace glx::scan
