/*
 * Holds the steps that cycles are built from: finding the game window, pacing, the confidence
 * gate, the ring of voiced lines and the texts of the log blocks. locateGameWindow fills the
 * geometry and the size texts the rest of a cycle relies on. pace leaves a deadline in the shared
 * state and finishPacing later waits for it, so they work as a pair in that order.
 */
#include "scan/cycle_steps.h"

#include "capture/window_search.h"
#include "core/paths.h"
#include "scan/scan_host.h"

#include <QLocale>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>

namespace glx::scan {

// The slots start as empty strings and their number stays fixed, so ringMatches counts an empty
// line as known until the slots are overwritten. A size of 0 gives a ring that remembers nothing.
RunState::RunState(int ringSize) {
    for (int i = 0; i < ringSize; ++i)
        m_ring << QString();
}

int RunState::ringMatches(const QString& line) const {
    return static_cast<int>(m_ring.count(line));
}

void RunState::ringStore(const QString& line) {
    if (m_ring.isEmpty()) return;
    m_ring[m_ringIndex] = line;
    // The oldest slot is overwritten next: with 3 slots, index 2 is followed by 0.
    m_ringIndex = (m_ringIndex + 1 >= m_ring.size()) ? 0 : m_ringIndex + 1;
}

QString gameWindowNotFoundLine(const QString& game) {
    return QStringLiteral("Окно игры «%1» не найдено — запустите игру").arg(game);
}

QString gameWindowFoundLine(const QString& game) {
    return QStringLiteral("Окно игры «%1» найдено").arg(game);
}

namespace {

// Says in the log that the game's window is missing, once, and that it has
// been found once it appears; nothing while neither changes.
void reportGameWindow(ScanContext& ctx, bool found) {
    const int now = found ? 1 : 0;
    const int before = ctx.state.gameWindowFound;
    ctx.state.gameWindowFound = now;
    // From the starting value -1, a window found at once is not logged, while a missing one is.
    // After that, 0 to 1 logs "found" and 1 to 0 logs "not found".
    if (now == before) return;
    if (!found)
        ctx.host.log(gameWindowNotFoundLine(ctx.state.gameTitle));
    else if (before == 0)
        ctx.host.log(gameWindowFoundLine(ctx.state.gameTitle));
}

} // namespace

bool locateGameWindow(ScanContext& ctx, const ProfileIdentity& id, SizeTexts& sizes) {
    ScanHost& host = ctx.host;
    ctx.state.gameTitle = ctx.gridGames.cell(ctx.sys.Select_Games, 1);
    // Stays true for the whole screen and for an unknown mode, where no window is searched for.
    bool windowFound = true;
    switch (ctx.sys.TipScanaOkna) {
    case 1: {
        const capture::TitleSearchResult found =
            capture::titleSearch(host.windows(), id.titleSearchTitle, ctx.state.geometry, host);
        ctx.state.matchingWindows = found.count;
        windowFound = found.count > 0;
        // Several matching windows are the one case that returns false: the size texts stay
        // unfilled and gameWindowFound keeps its value. A missing window still returns true, so
        // the caller's loop goes on looking.
        if (found.count > 1) {
            host.clickStartStop();
            host.showWarning(capture::kSeveralWindowsCaption,
                             capture::severalWindowsWarningText(id.titleSearchTitle, found.list));
            return false;
        }
        break;
    }
    case 2:
        windowFound = capture::titleAndProcessSearch(host.windows(), id.processTitles, id.processNames,
                                                     ctx.state.geometry, host);
        break;
    case 3:
        ctx.state.geometry = capture::wholeScreenGeometry(host.screen().screenSize());
        break;
    default:
        break; // an unknown mode leaves the geometry as it is
    }
    reportGameWindow(ctx, windowFound);
    const capture::ScreenSize screen = host.screen().screenSize();
    sizes.screen = QStringLiteral("%1x%2").arg(screen.width).arg(screen.height);
    sizes.window = QStringLiteral("%1x%2").arg(ctx.state.geometry.W).arg(ctx.state.geometry.H);
    return true;
}

void pace(ScanContext& ctx, qint64 cycleStartMs) {
    ScanHost& host = ctx.host;
    const qint64 elapsed = host.nowMs() - cycleStartMs;
    // With a minimum of 500 ms, a recognition that took 180 is paced to 500 and one that took 700
    // stays at 700. If voicing then uses 100 ms, finishPacing waits for the remaining 220.
    const qint64 paced = std::max<qint64>(elapsed, ctx.sys.MaxSpeedProcess);
    // The wait itself comes at the end of the cycle (finishPacing).
    ctx.state.pacedUntilMs = cycleStartMs + paced;
    if (ctx.sys.chk_SkorostSrabativaniya == 1) {
        QString line = QStringLiteral("Сработал за %1     Замедлено до %2").arg(elapsed).arg(paced);
        if (ctx.state.recognitionsReused > 0)
            line += QStringLiteral("     Повторно распознано=%1").arg(ctx.state.recognitionsReused);
        host.log(line);
    }
}

void finishPacing(ScanContext& ctx) {
    const qint64 until = ctx.state.pacedUntilMs;
    // Cleared at once, so a cycle that sets no deadline does not wait for an old one.
    ctx.state.pacedUntilMs = -1;
    if (until < 0) return;
    const qint64 left = until - ctx.host.nowMs();
    if (left > 0) ctx.host.sleepMs(static_cast<int>(left));
}

QString recognisedText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

bool passesGate(const QString& text, const QString& confidenceText, int threshold) {
    // The CR LF that recognisedText adds to a line counts here: one line of a single letter gives
    // 3 and stops, one of two letters gives 4 and goes on.
    if (text.size() <= 3) return false;
    bool ok = false;
    // The system's number format is tried first, then the C format, so both "95,5" and "95.5" can
    // be read under a locale with a decimal comma. Text that is no number fails the gate, and so
    // does a confidence equal to the threshold.
    double confidence = QLocale::system().toDouble(confidenceText.trimmed(), &ok);
    if (!ok) confidence = QLocale::c().toDouble(confidenceText.trimmed(), &ok);
    return ok && confidence > threshold;
}

QString formatSeconds(double seconds) {
    QLocale locale = QLocale::system();
    // Without this option a long time would be grouped into thousands, as in "1,234.50".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(seconds, 'f', 2);
}

QString blockHeader(int voicedCounter) {
    return QStringLiteral("\r\n░░░░░░░░%1░░░░░░░░\r\n").arg(voicedCounter);
}

QString repeatBlock(int voicedCounter, double recognitionTimeSec, const QString& parsedText) {
    return blockHeader(voicedCounter) + QStringLiteral("СОВПАДЕНИЕ ДИАЛОГА\r\n") + QStringLiteral("Время=") +
           formatSeconds(recognitionTimeSec) + QStringLiteral(" сек\r\n") + parsedText;
}

QString newLineBlock(int voicedCounter, const QString& speaker, const QString& npcType, int voiceIndex,
                     const QString& voiceName, const QString& confidenceText, const QString& variantLines,
                     double recognitionTimeSec, const QString& leadLines) {
    // voiceIndex counts from 0 but is shown from 1, so 0 reads "Голос[1]". leadLines and
    // variantLines are inserted as they are and must bring their own line ends.
    return blockHeader(voicedCounter) + leadLines + QStringLiteral("NPC=") + speaker +
           QStringLiteral("\r\n") + QStringLiteral("Группа NPC=") + npcType + QStringLiteral("\r\n") +
           QStringLiteral("Голос[") + QString::number(voiceIndex + 1) + QStringLiteral("]=") + voiceName +
           QStringLiteral("\r\n") + QStringLiteral("Точность=") + confidenceText + QStringLiteral("%\r\n") +
           variantLines + QStringLiteral("Распознал=") + formatSeconds(recognitionTimeSec) +
           QStringLiteral(" сек");
}

void saveDebugImage(const QString& relativePath, const cv::Mat& image) {
    // A cycle with an empty area has no pixels to write, so it leaves no file.
    if (image.empty()) return;
    try {
        cv::imwrite(core::programPath(relativePath).toStdString(), image);
    } catch (const cv::Exception&) {
        // A debug image that cannot be written must not stop the scan.
    }
}

} // namespace glx::scan
