#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

class QFontMetrics;

#include <optional>
#include <vector>

namespace glx::framegen {

// One line of dialogue: who speaks and what. An empty speaker draws no name.
struct Dialogue {
    QString speaker;
    QString line;
};

// What the generator varies beyond a game's known style, since real frames
// differ from any one rendering: the font, its weight and size, letter case,
// a dark outline or drop shadow, and how busy the scene is.
struct StyleVariation {
    QString fontFamily; // empty: the style's font (DejaVu Sans)
    bool bold = true;
    double sizeScale = 1.0; // 0.85 .. 1.15
    bool upperCase = false;
    int outlinePx = 0;    // dark outline around the glyphs
    int shadowPx = 0;     // dark drop shadow offset
    int sceneShapes = 40; // moving shapes in the scene
};

// A variation drawn from `seed`: fonts of the system's sans and serif
// families, bold or regular, size within ±15 %, one in five upper-case, no,
// light or heavy outline and shadow, 20 to 120 scene shapes. With
// `fontKnown` the text is drawn exactly as the game draws it (games whose
// preparer encodes the game font's glyph shapes): only the scene varies.
StyleVariation randomVariation(unsigned seed, bool fontKnown = false);
// Whether the game's preparer works from the shapes of the game's own font
// (glyph templates), so the font is known for sure.
bool fontKnownGame(const QString& game);
QString describe(const StyleVariation& variation);

struct FrameRequest {
    QString game;                     // "Red Dead Redemption 2", "Fallout 4"
    QSize windowSize;                 // client size of the game window
    int frameIndex = 0;               // moves the background
    std::optional<Dialogue> dialogue; // nothing: a frame without subtitles
    unsigned seed = 1;
    // A second speaker shown at the same time (Red Dead Redemption 2 only):
    // `dialogue` on the upper row, this one on the lower, each "Name: line" on
    // a single row of its own. Ignored without `dialogue`.
    std::optional<Dialogue> second = std::nullopt;
    // Nothing: the style exactly as the game draws it.
    std::optional<StyleVariation> variation = std::nullopt;
    // The probe-gated games' input layout or interface scale
    // (probe_game_styles.h); empty: the game's default.
    QString mode = QString();
};

// What one frame shows: one dialogue, or two speakers at once.
struct Subtitle {
    Dialogue first;
    std::optional<Dialogue> second;
};

// Games the generator can draw and their window sizes.
QStringList supportedGames();
// Whether the game's profile reads three frames 50 ms apart (the generator
// then moves the scene between frameIndex, frameIndex + 1 and + 2).
bool multiFrameGame(const QString& game);
std::vector<QSize> supportedSizes(const QString& game);
// The profile's capture rectangle for the size, in client coordinates.
std::optional<QRect> subtitleRect(const QString& game, QSize windowSize);

// Renders one full client-area frame (QImage::Format_RGB32). Needs a
// QGuiApplication (fonts). Gives a null image and sets `error` for a game or
// size it does not know, a line too long for two lines of the layout, or a
// second speaker the game does not show or whose line does not fit one row.
QImage renderFrame(const FrameRequest& request, QString* error = nullptr);

// The same frame as a CV_8UC3 BGR image, the capture format.
cv::Mat toBgr(const QImage& frame);

// Parses a dialogue text: one subtitle a line, "speaker^line" or just "line",
// or two speakers at once as "speaker^line||speaker2^line2"; empty lines and
// lines starting with "#" are skipped.
std::vector<Subtitle> parseSubtitles(const QString& text);
// The inverse for one subtitle: "speaker^line" or "speaker^line||speaker2^line2".
QString formatSubtitle(const Subtitle& subtitle);

// Greedy word wrap into at most `maxLines` lines no wider than `width`; the
// first line starts after `firstIndent` pixels. Nothing when it does not fit.
std::optional<QStringList> wrapText(const QString& text, const QFontMetrics& metrics, int width,
                                    int firstIndent, int maxLines);

} // namespace glx::framegen
