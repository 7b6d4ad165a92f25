#pragma once

#include "capture/geometry.h"
#include "capture/window_lister.h"

#include <QString>
#include <QStringList>

namespace glx::capture {

// Texts and colours of the main window's status label `lbl_windgame`,
// as values: the UI shows them, the searches only decide them.
struct StatusLabel {
    QString caption;
    Rgb fontColour;
    friend bool operator==(const StatusLabel&, const StatusLabel&) = default;
};

inline const QString kLabelNotFound = QStringLiteral("Окно игры: не найдено");
inline constexpr Rgb kLabelNotFoundColour{0, 0, 0};
inline constexpr Rgb kLabelFoundColour{0, 128, 0};
inline const QString kMinimisedLogLine = QStringLiteral("Похоже, что игра свёрнута в трей...");
inline constexpr int kMinimisedPauseMs = 2000;
// Caption that marks the program's own voice preset editor.
inline const QString kPresetEditorCaptionMark = QStringLiteral("Настройки - ");
// Video player whose window may show a recording of the game.
inline const QString kVideoPlayerProcess = QStringLiteral("mpc-hc64.exe");
inline const QString kAnyProcess = QStringLiteral("*");
inline constexpr int kTitleSearchCaptionMax = 511;
inline constexpr int kProcessSearchCaptionMax = 255;

StatusLabel foundLabel(int width, int height);

// What the searches need from their caller: the scan loop wires these to its
// host (log memo, blocking sleep, status label). Called on the caller's thread.
class WindowSearchHost {
public:
    virtual ~WindowSearchHost() = default;
    virtual void log(const QString& line) = 0;
    // Blocks without pumping events.
    virtual void sleepMs(int ms) = 0;
    virtual void setStatusLabel(const StatusLabel& label) = 0;
};

// Matching-window count and list of the last title search.
struct TitleSearchResult {
    int count = 0;
    QString list; // "\r#1 - caption\r#2 - caption..."
};

// Search mode `TipScanaOkna`.
enum class SearchMode { Title = 1, TitleAndProcess = 2, WholeScreen = 3 };

// Title search: case-sensitive substring of the caption. With several matches
// the geometry and label come from the last one in z-order. Without a match the
// geometry keeps its previous value.
TitleSearchResult titleSearch(WindowLister& windows, const QString& title, GameWindowGeometry& geometry,
                              WindowSearchHost& host);

// Title-and-process search: the process names in their order, then
// "mpc-hc64.exe"; within a name, windows in z-order. "*" accepts any process.
// Returns whether a window was found; the geometry is 0, 0, 100, 100 when not.
bool titleAndProcessSearch(WindowLister& windows, const QStringList& titles, const QStringList& processNames,
                           GameWindowGeometry& geometry, WindowSearchHost& host);

// Whole-screen mode: the primary monitor, at its own origin, as the game window.
GameWindowGeometry wholeScreenGeometry(ScreenSize screen);

// Several-windows warning, shown by the scan loop when a title search counted
// more than one window: dialog caption and text.
inline const QString kSeveralWindowsCaption = QStringLiteral("Внимание!");
QString severalWindowsWarningText(const QString& title, const QString& matchingList);

// Aspect class of a client size: "-", "16:9", "16:10", "21:9", "5:4" or "4:3".
QString aspectClass(int width, int height);

} // namespace glx::capture
