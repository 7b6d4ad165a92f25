/*
 * Checks the two ways of finding a game's window, by title alone and by title plus process name,
 * against a made-up list of windows. A RecordingHost collects the status labels, log lines and
 * pauses a search asks for, so nothing really sleeps and the requests can be compared. The
 * searches write into a geometry passed by the caller, and the tests pin down what it holds after
 * a match, a minimised match and a miss.
 */
#include "capture/still/still_backend.h"
#include "capture/window_search.h"

#include "recording_host.h"

#include <gtest/gtest.h>

namespace glx::capture {
namespace {

using test::RecordingHost;

// Leaves the visible, minimised and hasOwner fields at their defaults; tests that need them set
// them on the result.
StillWindow window(const QString& caption, const QString& exe, int x, int y, int w, int h) {
    StillWindow win;
    win.caption = caption;
    win.fileName = exe;
    win.x = x;
    win.y = y;
    win.width = w;
    win.height = h;
    return win;
}

TEST(TitleSearch, CountsListsAndTakesTheLastMatch) {
    StillWindowLister windows({
        window("Grand Theft Auto V", "GTA5.exe", 10, 20, 1280, 720),
        window("Настройки - Grand Theft Auto V", "murmurix", 0, 0, 800, 600),
        window("Grand Theft Auto V - запись", "mpc-hc64.exe", 50, 60, 1920, 1080),
        window("grand theft auto v", "other", 0, 0, 640, 480), // case differs: no match
        window("", "nameless", 0, 0, 640, 480),
    });
    RecordingHost host;
    GameWindowGeometry geometry;
    // The title must begin the caption, in the same case: the window with a prefix before it and
    // the lower-case one are not counted.
    const TitleSearchResult result = titleSearch(windows, "Grand Theft Auto V", geometry, host);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(result.list, "\r#1 - Grand Theft Auto V\r#2 - Grand Theft Auto V - запись");
    // Both matches are listed, but the geometry is that of the later one, even though it belongs
    // to a player and not the game.
    EXPECT_EQ(geometry, (GameWindowGeometry{50, 60, 1920, 1080}));
    // One "not found" label at the start plus one for each of the two matches.
    ASSERT_EQ(host.labels.size(), 3u);
    EXPECT_EQ(host.labels.front(), (StatusLabel{"Окно игры: не найдено", {0, 0, 0}}));
    EXPECT_EQ(host.labels.back(), (StatusLabel{"Окно игры: НАЙДЕНО [1920x1080]", {0, 128, 0}}));
    EXPECT_TRUE(host.logs.isEmpty());
    EXPECT_EQ(severalWindowsWarningText("Grand Theft Auto V", result.list),
              "У вас открыто несколько окон с названием игры: Grand Theft Auto V\r\n"
              "\r#1 - Grand Theft Auto V\r#2 - Grand Theft Auto V - запись\r\n\r\n"
              "Закройте лишнии окна, оставив только окно с игрой!");
}

TEST(TitleSearch, NoMatchKeepsTheGeometryAndSaysNotFound) {
    StillWindowLister windows({window("Notepad", "notepad", 0, 0, 300, 300)});
    StillWindow hidden = window("ELEX", "ELEX.exe", 0, 0, 1920, 1080);
    hidden.visible = false;
    // The first window is copied out of the list before the list is replaced. The ELEX window
    // matches by title, so only its being hidden keeps it from being found.
    windows.setWindows({windows.windows().front(), hidden});
    RecordingHost host;
    GameWindowGeometry geometry{1, 2, 3, 4};
    const TitleSearchResult result = titleSearch(windows, "ELEX", geometry, host);
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.list.isEmpty());
    // A miss leaves the caller's numbers alone here, unlike titleAndProcessSearch(), which resets
    // them to 0, 0, 100, 100.
    EXPECT_EQ(geometry, (GameWindowGeometry{1, 2, 3, 4}));
    ASSERT_EQ(host.labels.size(), 1u);
    EXPECT_EQ(host.labels.front().caption, kLabelNotFound);
}

TEST(TitleSearch, CaptionBeyondItsMaximumLengthLeavesThePlaceholder) {
    // The look-up by the caption as read (cut to 511 characters) finds no
    // window whose whole caption is that text.
    const QString caption = QStringLiteral("ELDEN RING ") + QString(600, u'x');
    // The caption has 11 + 600 = 611 characters. Its start still matches, so the window is
    // counted, but no geometry can be fetched for it.
    StillWindowLister windows({window(caption, "eldenring.exe", 5, 5, 1920, 1080)});
    RecordingHost host;
    GameWindowGeometry geometry{1, 2, 3, 4};
    const TitleSearchResult result = titleSearch(windows, "ELDEN RING", geometry, host);
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(geometry, (GameWindowGeometry{0, 0, 100, 100}));
    EXPECT_EQ(host.labels.back().caption, kLabelNotFound);
    EXPECT_TRUE(host.logs.isEmpty()); // 100 is not below 100
}

TEST(TitleSearch, EveryMinimisedMatchCostsAPause) {
    StillWindow first = window("Dying Light", "DyingLightGame.exe", -32000, -32000, 1920, 1080);
    first.minimised = true;
    // Not flagged as minimised, but 99 wide, which is below the limit of 100. Its caption also
    // starts with "Dying Light", so both windows match and each costs a log line and a pause.
    StillWindow second = window("Dying Light 2", "DyingLightGame.exe", 100, 100, 99, 700);
    StillWindowLister windows({first, second});
    RecordingHost host;
    GameWindowGeometry geometry;
    titleSearch(windows, "Dying Light", geometry, host);
    EXPECT_EQ(host.logs, QStringList({kMinimisedLogLine, kMinimisedLogLine}));
    EXPECT_EQ(host.sleeps, (std::vector<int>{2000, 2000}));
    // The second window's position is kept, while its 99x700 size is replaced by 100x100.
    EXPECT_EQ(geometry, (GameWindowGeometry{100, 100, 100, 100}));
}

TEST(TitleAndProcessSearch, ProcessOrderBeforeZOrder) {
    StillWindowLister windows({
        window("Red Dead Redemption 2", "mpc-hc64.exe", 0, 0, 1920, 1080), // the player is on top
        window("Red Dead Redemption 2", "RDR2.exe", 10, 10, 1280, 720),
    });
    RecordingHost host;
    GameWindowGeometry geometry;
    // Both captions fit, so the process name decides: the game is taken although the player lies
    // above it.
    EXPECT_TRUE(titleAndProcessSearch(windows, {"Red Dead Redemption 2"}, {"RDR2.exe"}, geometry, host));
    EXPECT_EQ(geometry, (GameWindowGeometry{10, 10, 1280, 720}));
    EXPECT_EQ(host.labels.back(), (StatusLabel{"Окно игры: НАЙДЕНО [1280x720]", {0, 128, 0}}));

    // Without the game, the player's window is taken.
    windows.setWindows({windows.windows().front()});
    EXPECT_TRUE(titleAndProcessSearch(windows, {"Red Dead Redemption 2"}, {"RDR2.exe"}, geometry, host));
    EXPECT_EQ(geometry, (GameWindowGeometry{0, 0, 1920, 1080}));
}

TEST(TitleAndProcessSearch, AnyProcessTitlesOwnersAndNotFound) {
    StillWindow owned = window("GTAIV", "GTAIV.exe", 1, 1, 800, 600);
    owned.hasOwner = true;
    StillWindowLister windows({
        owned,
        window("EFLC", "", 2, 2, 1024, 768), // a process we could not open
        window("GTAIV", "GTAIV.exe", 3, 3, 1280, 720),
    });
    RecordingHost host;
    GameWindowGeometry geometry;
    // "*" accepts any process, even one with an empty name. The first GTAIV window is skipped
    // because it has an owner. EFLC is then taken before the second GTAIV window, so the order of
    // windows counts before the order of titles.
    EXPECT_TRUE(titleAndProcessSearch(windows, {"GTAIV", "EFLC"}, {"*"}, geometry, host));
    EXPECT_EQ(geometry, (GameWindowGeometry{2, 2, 1024, 768}));

    // A named process never matches an empty file name.
    EXPECT_TRUE(titleAndProcessSearch(windows, {"GTAIV", "EFLC"}, {"GTAIV.exe"}, geometry, host));
    EXPECT_EQ(geometry, (GameWindowGeometry{3, 3, 1280, 720}));

    // Drops the labels of the two searches above, so that the comparison below sees only those of
    // the miss.
    host.labels.clear();
    EXPECT_FALSE(titleAndProcessSearch(windows, {"ELEX"}, {"ELEX.exe"}, geometry, host));
    EXPECT_EQ(geometry, (GameWindowGeometry{0, 0, 100, 100}));
    EXPECT_EQ(host.labels, (std::vector<StatusLabel>{{kLabelNotFound, kLabelNotFoundColour}}));
    // The 100x100 placeholder of a miss does not count as a minimised window, although a found
    // window 100 wide would under this search.
    EXPECT_TRUE(host.logs.isEmpty());
}

TEST(WindowSearches, MinimisedRulesDifferAtTheBoundary) {
    struct Case {
        int w, h;
        bool titleSearchFires;
        bool processSearchFires;
    };
    // The title search looks at the width alone and fires below 100, so 100x600 and 1920x80 pass.
    // The process search already fires at a width of 100 and also looks at the height, so it
    // reports both. Neither fires at 101x101.
    for (const Case& c : {Case{100, 600, false, true}, Case{1920, 80, false, true}, Case{99, 600, true, true},
                          Case{101, 101, false, false}, Case{0, 0, true, true}}) {
        StillWindowLister windows({window("Fallout4", "Fallout4.exe", 7, 8, c.w, c.h)});
        RecordingHost title;
        GameWindowGeometry geometry;
        titleSearch(windows, "Fallout4", geometry, title);
        EXPECT_EQ(title.logs.size(), c.titleSearchFires ? 1 : 0) << c.w << "x" << c.h;
        EXPECT_EQ(title.sleeps.size(), c.titleSearchFires ? 1u : 0u);
        if (c.titleSearchFires) {
            EXPECT_EQ(geometry, (GameWindowGeometry{7, 8, 100, 100}));
        }

        // A host of its own keeps the title search's log lines and pauses out of these counts.
        RecordingHost process;
        titleAndProcessSearch(windows, {"Fallout4"}, {"Fallout4.exe"}, geometry, process);
        EXPECT_EQ(process.logs.size(), c.processSearchFires ? 1 : 0) << c.w << "x" << c.h;
        EXPECT_EQ(process.sleeps, c.processSearchFires ? std::vector<int>{2000} : std::vector<int>{});
        if (c.processSearchFires) {
            EXPECT_EQ(geometry, (GameWindowGeometry{7, 8, 100, 100}));
        }
    }
}

TEST(WindowSearches, WholeScreen) {
    // The screen size is taken as it is, placed at the origin.
    EXPECT_EQ(wholeScreenGeometry({2560, 1440}), (GameWindowGeometry{0, 0, 2560, 1440}));
}

} // namespace
} // namespace glx::capture
