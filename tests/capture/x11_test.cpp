/*
 * Runs the X11 capture backend against a virtual X server on which FakeGame processes open windows
 * of known place, caption and colour. The fixture's tests share one server but open a backend
 * each, then compare what the window searches, captures and probes report with what was drawn.
 * Windows started later lie above earlier ones, so the order of the start() calls is part of what
 * the search tests expect. The last two tests do without the fixture: one asks for a display that
 * cannot be opened, the other runs its own server with a window manager.
 */
#include "capture/backend.h"
#include "capture/probes.h"
#include "capture/window_search.h"
#include "capture/x11/x11_backend.h"

#include "fake_game.h"
#include "recording_host.h"
#include "support/xvfb.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <memory>

namespace glx::capture {
namespace {

using test::FakeGame;
using test::RecordingHost;

// The executable name matters as much as the caption, since listings report it as fileName and the
// process search matches on it. The colour keeps its default here; tests that read pixels set it
// on the returned options.
FakeGame::Options game(const QString& title, int x, int y, int w, int h,
                       const QString& exe = "fake-game-window") {
    FakeGame::Options options;
    options.title = title;
    options.exeName = exe;
    options.x = x;
    options.y = y;
    options.width = w;
    options.height = h;
    return options;
}

class X11Capture : public ::testing::Test {
protected:
    // With no server the tests are skipped, but a server that runs and cannot be opened is a
    // failure. Either way GoogleTest leaves out the test body, so screen() never dereferences an
    // empty pointer.
    void SetUp() override {
        auto& server = test::sharedXvfb();
        if (!server.ok()) GTEST_SKIP() << "no X server: " << server.error().toStdString();
        m_backend = openX11Backend(server.display());
        ASSERT_TRUE(m_backend.screen) << m_backend.error.toStdString();
    }
    // ASSERT macros need a function returning void, so a game that did not come up is recorded
    // with EXPECT and the test still goes on. The caller owns the returned process.
    std::unique_ptr<FakeGame> start(const FakeGame::Options& options) {
        auto fake = std::make_unique<FakeGame>(options);
        EXPECT_TRUE(fake->ready()) << fake->error().toStdString();
        return fake;
    }
    X11Screen& screen() { return *m_backend.screen; }
    X11WindowLister& windows() { return *m_backend.windows; }

    X11Backend m_backend;
};

// The list runs from the topmost window down, while the geometry left behind is that of the last
// match. "(2)" was started later and becomes #1, yet 10,20 1280x720 belongs to #2. The editor is
// the topmost of the three and its caption holds the title too, but the count stays at 2.
TEST_F(X11Capture, TwoGameWindowsInZOrderAndThePresetEditorSkipped) {
    auto lower = start(game("Grand Theft Auto V", 10, 20, 1280, 720));
    auto upper = start(game("Grand Theft Auto V (2)", 300, 200, 800, 600));
    auto editor = start(game("Настройки - Grand Theft Auto V", 50, 50, 400, 300));
    RecordingHost host;
    GameWindowGeometry geometry;
    const TitleSearchResult result = titleSearch(windows(), "Grand Theft Auto V", geometry, host);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(result.list, "\r#1 - Grand Theft Auto V (2)\r#2 - Grand Theft Auto V");
    EXPECT_EQ(geometry, (GameWindowGeometry{10, 20, 1280, 720}));
    EXPECT_EQ(host.labels.back().caption, "Окно игры: НАЙДЕНО [1280x720]");
    EXPECT_TRUE(host.logs.isEmpty());
}

TEST_F(X11Capture, GameProcessWinsOverThePlayerAboveIt) {
    auto rdr = start(game("Red Dead Redemption 2", 0, 0, 1280, 720, "RDR2.exe"));
    auto player = start(game("Red Dead Redemption 2 - mpc", 100, 100, 960, 540, "mpc-hc64.exe"));
    const auto listed = windows().topLevelWindows();
    // Only a lower bound, since the server is shared between tests; the two windows just started
    // must still be the top two.
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0].fileName, "mpc-hc64.exe");
    EXPECT_EQ(listed[1].fileName, "RDR2.exe");

    RecordingHost host;
    GameWindowGeometry geometry;
    EXPECT_TRUE(titleAndProcessSearch(windows(), {"Red Dead Redemption 2"}, {"RDR2.exe"}, geometry, host));
    EXPECT_EQ(geometry, (GameWindowGeometry{0, 0, 1280, 720}));
    // "*": the topmost window whose caption holds the title.
    EXPECT_TRUE(titleAndProcessSearch(windows(), {"Red Dead Redemption 2"}, {"*"}, geometry, host));
    EXPECT_EQ(geometry, (GameWindowGeometry{100, 100, 960, 540}));
}

// One small side is enough for the process search to treat a window as minimised: 1920x80 fares
// like 100x600. It keeps the origin 40,30 but puts 100x100 in place of the size, whereas the title
// search accepts the real size and logs nothing.
TEST_F(X11Capture, NarrowAndFlatClientsInBothSearches) {
    for (const auto& [w, h] : {std::pair{100, 600}, std::pair{1920, 80}}) {
        auto fake = start(game("Fallout4", 40, 30, w, h, "Fallout4.exe"));
        RecordingHost title;
        GameWindowGeometry geometry;
        titleSearch(windows(), "Fallout4", geometry, title);
        EXPECT_EQ(geometry, (GameWindowGeometry{40, 30, w, h}));
        EXPECT_TRUE(title.logs.isEmpty()) << w << "x" << h;

        RecordingHost process;
        titleAndProcessSearch(windows(), {"Fallout4"}, {"Fallout4.exe"}, geometry, process);
        EXPECT_EQ(process.logs, QStringList{kMinimisedLogLine}) << w << "x" << h;
        // Braces make this a list holding the single value 2000, one recorded pause; parentheses
        // would make 2000 zeros.
        EXPECT_EQ(process.sleeps, std::vector<int>{2000});
        EXPECT_EQ(geometry, (GameWindowGeometry{40, 30, 100, 100}));
    }
}

// Random noise makes a shift of one pixel or a swap of channels visible, which a flat colour would
// hide. PNG is lossless, so the window can be compared with the matrices byte for byte, and the
// fixed seed repeats the same frames on every run.
TEST_F(X11Capture, CaptureReturnsExactlyWhatTheWindowShows) {
    QTemporaryDir dir;
    cv::Mat frames[2] = {cv::Mat(1080, 1920, CV_8UC3), cv::Mat(1080, 1920, CV_8UC3)};
    cv::RNG rng(5);
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        // The upper bound is exclusive, so 256 gives the full range 0..255.
        rng.fill(frames[i], cv::RNG::UNIFORM, 0, 256);
        files << dir.filePath(QStringLiteral("frame%1.png").arg(i));
        ASSERT_TRUE(cv::imwrite(files.back().toStdString(), frames[i]));
    }
    FakeGame::Options options = game("Capture", 0, 0, 1920, 1080);
    options.frames = files;
    auto fake = start(options);

    const cv::Mat strip = screen().capture(695, 100, 500, 184);
    ASSERT_EQ(strip.size(), cv::Size(500, 184));
    ASSERT_EQ(strip.type(), CV_8UC3);
    // NORM_INF is the largest difference in any channel, so 0.0 means that every byte agrees. The
    // window sits at 0,0, which lets the same rectangle serve for screen and frame.
    EXPECT_EQ(cv::norm(strip, frames[0](cv::Rect(695, 100, 500, 184)), cv::NORM_INF), 0.0);

    ASSERT_TRUE(fake->showFrame(1));
    // Starts empty, so captureInto has to give it its size as well as the new frame's pixels.
    cv::Mat reused;
    screen().captureInto(reused, 695, 100, 500, 184);
    EXPECT_EQ(cv::norm(reused, frames[1](cv::Rect(695, 100, 500, 184)), cv::NORM_INF), 0.0);

    // OpenCV indexes by row and then column and stores blue first; pixel() takes x and then y and
    // returns red first. Hence 333,777 against 777,333 and the reversed channels.
    const cv::Vec3b expected = frames[1].at<cv::Vec3b>(333, 777);
    EXPECT_EQ(screen().pixel(777, 333), (Rgb{expected[2], expected[1], expected[0]}));
}

TEST_F(X11Capture, OffScreenPartsAreBlackAndEmptyAreasEmpty) {
    const ScreenSize size = screen().screenSize();
    ASSERT_GT(size.width, 0);
    auto fake = start([&] {
        FakeGame::Options options = game("Edge", size.width - 200, size.height - 100, 200, 100);
        options.colour = "200,100,50";
        return options;
    }());
    // Starts 50 columns and 20 rows before the screen's corner, so of the 120x60 result only
    // columns 0..49 and rows 0..19 are on screen. The four checks sit on both sides of those
    // edges.
    const cv::Mat corner = screen().capture(size.width - 50, size.height - 20, 120, 60);
    ASSERT_EQ(corner.size(), cv::Size(120, 60));
    EXPECT_EQ(corner.at<cv::Vec3b>(0, 0), cv::Vec3b(50, 100, 200));
    EXPECT_EQ(corner.at<cv::Vec3b>(19, 49), cv::Vec3b(50, 100, 200));
    EXPECT_EQ(corner.at<cv::Vec3b>(19, 50), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(corner.at<cv::Vec3b>(20, 0), cv::Vec3b(0, 0, 0));

    const cv::Mat left = screen().capture(-10, -10, 20, 20);
    ASSERT_EQ(left.size(), cv::Size(20, 20));
    EXPECT_EQ(left.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));

    // An area wholly off the screen keeps its requested size and is black; only a zero width or
    // height gives an empty matrix. reshape(1) is there because countNonZero takes a single
    // channel.
    const cv::Mat away = screen().capture(size.width + 10, 0, 30, 30);
    ASSERT_EQ(away.size(), cv::Size(30, 30));
    EXPECT_EQ(cv::countNonZero(away.reshape(1)), 0);

    EXPECT_TRUE(screen().capture(10, 10, 0, 184).empty());
    EXPECT_TRUE(screen().capture(10, 10, 500, 0).empty());
    EXPECT_EQ(screen().pixel(-1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(screen().pixel(size.width, 0), (Rgb{0, 0, 0}));
}

TEST_F(X11Capture, ProbesReadTheScreen) {
    FakeGame::Options low = game("Probe low", 0, 0, 50, 50);
    low.colour = "10,0,10";
    FakeGame::Options high = game("Probe high", 60, 0, 50, 50);
    high.colour = "11,11,11";
    auto a = start(low);
    auto b = start(high);
    // Ranges include both ends: 10 passes "0-10" and the other window's 11 does not. A lone number
    // asks for exactly that value.
    EXPECT_EQ(pixelProbe(screen(), 25, 25, u"0-10", u"0-10", u"0-10"), 1);
    EXPECT_EQ(pixelProbe(screen(), 85, 25, u"0-10", u"0-10", u"0-10"), 0);
    EXPECT_EQ(pixelProbe(screen(), 85, 25, u"11", u"11", u"11"), 1);
    EXPECT_EQ(relationalProbe(screen(), 25, 25, {10, 0, 10, 10, 0, 10, 10, -10, 0, 10, -10, 0}), 1);
    // Very wide limits apart from the leading 11, one above the pixel's red of 10, which is enough
    // to turn the answer to 0.
    EXPECT_EQ(relationalProbe(screen(), 25, 25, {11, 0, 0, 255, 255, 255, -255, -255, -255, 255, 255, 255}),
              0);
}

TEST_F(X11Capture, WindowThatVanishedIsLeftOut) {
    auto fake = start(game("Short lived", 0, 0, 320, 200));
    // Read while the game is alive, because the id is needed after the kill to ask for a window
    // that is gone.
    const quint64 id = fake->windowId();
    ASSERT_TRUE(windows().describe(id));
    fake->kill();
    // The server destroys the window when its client goes away.
    for (int i = 0; i < 100 && windows().describe(id); ++i)
        QThread::msleep(20);
    EXPECT_FALSE(windows().describe(id));
    EXPECT_FALSE(windows().findByCaption("Short lived"));
    for (const WindowInfo& info : windows().topLevelWindows())
        EXPECT_NE(info.id, id);
}

// A failed open leaves both pointers null and a text in error, and the general openCaptureBackend
// passes the failure on through ok().
TEST(X11Backend, NoDisplayIsAnErrorNotACrash) {
    const X11Backend backend = openX11Backend(":4097");
    EXPECT_FALSE(backend.screen);
    EXPECT_FALSE(backend.windows);
    EXPECT_FALSE(backend.error.isEmpty());
    BackendOptions options;
    options.display = ":4097";
    const CaptureBackend chosen = openCaptureBackend(options);
    EXPECT_FALSE(chosen.ok());
    EXPECT_FALSE(chosen.error.isEmpty());
}

// Under a reparenting window manager: frames around clients, stacking from
// _NET_CLIENT_LIST_STACKING, iconic windows.
TEST(X11WithWindowManager, ClientOriginStackingAndMinimised) {
    const QByteArray previousDisplay = qgetenv("DISPLAY");
    // Puts DISPLAY back on the early returns of the skip and assert macros too. Being declared
    // before the server, it is destroyed after it, so nothing the server does while stopping comes
    // later.
    struct Restore {
        QByteArray display;
        ~Restore() { qputenv("DISPLAY", display); }
    } restore{previousDisplay};
    test::XvfbServer server(1920, 1080, true);
    if (!server.ok()) GTEST_SKIP() << server.error().toStdString();
    X11Backend backend = openX11Backend(server.display());
    ASSERT_TRUE(backend.screen) << backend.error.toStdString();

    FakeGame::Options first = game("ELEX", 200, 150, 640, 360, "ELEX.exe");
    first.colour = "0,200,0";
    FakeGame lower(first);
    ASSERT_TRUE(lower.ready()) << lower.error().toStdString();
    FakeGame::Options second = game("ELEX 2", 400, 300, 320, 200, "ELEX.exe");
    second.colour = "0,0,200";
    FakeGame upper(second);
    ASSERT_TRUE(upper.ready()) << upper.error().toStdString();
    QThread::msleep(300); // let the window manager finish decorating

    const auto listed = backend.windows->topLevelWindows();
    std::vector<WindowInfo> ours;
    // Keeps the order of the listing, so ours[0] is the upper window, and drops whatever else the
    // desktop shows.
    for (const WindowInfo& info : listed) {
        if (info.caption.startsWith("ELEX")) ours.push_back(info);
    }
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(ours[0].caption, "ELEX 2");
    EXPECT_EQ(ours[1].caption, "ELEX");
    EXPECT_EQ(ours[1].fileName, "ELEX.exe");
    EXPECT_EQ(ours[1].clientWidth, 640);
    EXPECT_EQ(ours[1].clientHeight, 360);

    // The origin is the client's, not the frame's: its corners show the client's
    // colour and the pixel diagonally outside does not.
    const WindowInfo& elex = ours[1];
    EXPECT_EQ(backend.screen->pixel(elex.clientX, elex.clientY), (Rgb{0, 200, 0}));
    // Row 359 is the last of the client's 360. Column 100 keeps clear of the upper window: as
    // requested, that is x 300 against a left edge at 400.
    EXPECT_EQ(backend.screen->pixel(elex.clientX + 100, elex.clientY + 359), (Rgb{0, 200, 0}));
    EXPECT_NE(backend.screen->pixel(elex.clientX - 1, elex.clientY - 1), (Rgb{0, 200, 0}));

    FakeGame::Options iconic = game("Pathfinder Kingmaker", 100, 100, 800, 600, "Kingmaker.exe");
    iconic.iconic = true;
    FakeGame minimised(iconic);
    ASSERT_TRUE(minimised.ready()) << minimised.error().toStdString();
    const auto found = backend.windows->findByCaption("Pathfinder Kingmaker");
    ASSERT_TRUE(found);
    // An iconic window counts as visible and minimised at once, with no client width. The title
    // search therefore still counts it, but logs the minimised line and falls back to 100x100.
    EXPECT_TRUE(found->visible);
    EXPECT_TRUE(found->minimised);
    EXPECT_EQ(found->clientWidth, 0);

    RecordingHost host;
    GameWindowGeometry geometry;
    EXPECT_EQ(titleSearch(*backend.windows, "Pathfinder Kingmaker", geometry, host).count, 1);
    EXPECT_EQ(host.logs, QStringList{kMinimisedLogLine});
    EXPECT_EQ(geometry.W, 100);
    EXPECT_EQ(geometry.H, 100);
}

} // namespace
} // namespace glx::capture
