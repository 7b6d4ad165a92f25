// The desktops games really run on: Wine processes, two monitors, a screen
// whose size changes while scanning, a shared segment the server loses, a
// picture that stays black.
#include "capture/window_search.h"
#include "capture/x11/x11_backend.h"

#include "fake_game.h"
#include "recording_host.h"
#include "support/xvfb.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// Xlib last: its macros break Qt headers.
#include "capture/x11/x11_connection.h"

namespace glx::capture {
namespace {

using test::FakeGame;
using test::RecordingHost;

FakeGame::Options game(const QString& title, int x, int y, int w, int h, const QString& colour = {}) {
    FakeGame::Options options;
    options.title = title;
    options.x = x;
    options.y = y;
    options.width = w;
    options.height = h;
    options.colour = colour;
    return options;
}

// Runs xrandr on the current DISPLAY; false with its output on failure.
::testing::AssertionResult xrandr(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("xrandr"), args);
    if (!process.waitForStarted(5000)) return ::testing::AssertionFailure() << "xrandr is not installed";
    process.waitForFinished(10000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return ::testing::AssertionFailure()
               << "xrandr " << args.join(' ').toStdString() << ": " << process.readAll().toStdString();
    }
    return ::testing::AssertionSuccess();
}

bool haveXrandr() {
    QProcess process;
    process.start(QStringLiteral("xrandr"), {QStringLiteral("--version")});
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDisplay = qgetenv("DISPLAY");
        m_server = std::make_unique<test::XvfbServer>(3840, 1080);
        if (!m_server->ok()) GTEST_SKIP() << m_server->error().toStdString();
        // The backend's connection stays open for the whole test, so the
        // server keeps the monitors set below (Xvfb resets when its last
        // client leaves).
        m_backend = openX11Backend(m_server->display());
        ASSERT_TRUE(m_backend.screen) << m_backend.error.toStdString();
        m_backend.screen->setLogSink([this](const QString& line) { m_log.append(line); });
    }
    void TearDown() override {
        m_backend = {};
        m_server.reset();
        qputenv("DISPLAY", m_previousDisplay);
    }
    std::unique_ptr<FakeGame> start(const FakeGame::Options& options) {
        auto fake = std::make_unique<FakeGame>(options);
        EXPECT_TRUE(fake->ready()) << fake->error().toStdString();
        return fake;
    }
    X11Screen& screen() { return *m_backend.screen; }
    X11WindowLister& windows() { return *m_backend.windows; }

    QByteArray m_previousDisplay;
    std::unique_ptr<test::XvfbServer> m_server;
    X11Backend m_backend;
    QStringList m_log;
};

TEST_F(Desktop, WineGameIsFoundByItsWindowsExecutable) {
    // A Wine game: /proc/PID/exe is the loader, argv[0] the Windows path.
    FakeGame::Options wine = game("Grand Theft Auto V", 100, 50, 1280, 720);
    wine.exeName = "wine64-preloader";
    wine.argv0 = "C:\\Program Files\\Rockstar Games\\Grand Theft Auto V\\GTA5.exe";
    auto gta = start(wine);
    // A native program of the same caption under another name stays apart.
    FakeGame::Options other = game("Grand Theft Auto V - wiki", 200, 200, 640, 480);
    other.exeName = "firefox-esr";
    auto browser = start(other);

    const auto listed = windows().topLevelWindows();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].fileName, "firefox-esr");
    EXPECT_EQ(listed[1].fileName, "GTA5.exe");

    RecordingHost host;
    GameWindowGeometry geometry;
    ASSERT_TRUE(titleAndProcessSearch(windows(), {"Grand Theft Auto V"}, {"GTA5.exe"}, geometry, host));
    EXPECT_EQ(geometry, (GameWindowGeometry{100, 50, 1280, 720}));
    EXPECT_EQ(host.labels.back().caption, "Окно игры: НАЙДЕНО [1280x720]");
}

TEST_F(Desktop, SandboxedGameIsNamedByTheProcessTheServerSees) {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {"--pid", "--fork", "true"});
    if (!probe.waitForFinished(5000) || probe.exitCode() != 0) GTEST_SKIP() << "no PID namespaces here";
    FakeGame::Options sandboxed = game("Red Dead Redemption 2", 0, 0, 800, 600);
    sandboxed.exeName = "RDR2.exe";
    sandboxed.ownPidNamespace = true;
    auto rdr = start(sandboxed);
    const auto listed = windows().topLevelWindows();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].fileName, "RDR2.exe");
}

TEST_F(Desktop, TwoMonitorsPrimaryIsTheScreenAndEachGameWindowIsCapturedWhereItIs) {
    if (!haveXrandr()) GTEST_SKIP() << "xrandr is not installed";
    // Left monitor 0..1919, right monitor 1920..3839 is the primary one.
    ASSERT_TRUE(xrandr({"--setmonitor", "LEFT", "1920/530x1080/300+0+0", "screen"}));
    ASSERT_TRUE(xrandr({"--setmonitor", "*RIGHT", "1920/530x1080/300+1920+0", "none"}));

    const ScreenSize size = screen().screenSize();
    EXPECT_EQ(size, (ScreenSize{1920, 1080, 1920, 0}));
    EXPECT_EQ(wholeScreenGeometry(size), (GameWindowGeometry{1920, 0, 1920, 1080}));

    // Whole-screen scan reads the primary monitor at its origin: a window
    // filling it shows, the left monitor's does not.
    auto right = start(game("Right side", 1920, 0, 1920, 1080, "10,200,30"));
    auto left = start(game("Left game", 300, 400, 800, 600, "200,40,90"));
    const GameWindowGeometry whole = wholeScreenGeometry(screen().screenSize());
    const cv::Mat strip = screen().capture(whole.X + 100, whole.Y + 900, 1720, 150);
    ASSERT_EQ(strip.size(), cv::Size(1720, 150));
    EXPECT_EQ(strip.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 200, 10));
    EXPECT_EQ(strip.at<cv::Vec3b>(149, 1719), cv::Vec3b(30, 200, 10));

    // The game on the secondary monitor is found and captured where it is.
    RecordingHost host;
    GameWindowGeometry geometry;
    titleSearch(windows(), "Left game", geometry, host);
    EXPECT_EQ(geometry, (GameWindowGeometry{300, 400, 800, 600}));
    const cv::Mat game = screen().capture(geometry.X, geometry.Y, geometry.W, geometry.H);
    cv::Mat expected(600, 800, CV_8UC3, cv::Scalar(90, 40, 200));
    EXPECT_EQ(cv::norm(game, expected, cv::NORM_INF), 0.0);

    // A game on the primary monitor is found there too.
    titleSearch(windows(), "Right side", geometry, host);
    EXPECT_EQ(geometry, (GameWindowGeometry{1920, 0, 1920, 1080}));
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join('\n').toStdString();
}

TEST_F(Desktop, ScreenResizedWhileScanningIsFollowed) {
    if (!haveXrandr()) GTEST_SKIP() << "xrandr is not installed";
    auto fake = start(game("Resized", 0, 0, 1920, 1080, "120,130,140"));
    cv::Mat strip;
    screen().captureInto(strip, 0, 830, 1920, 250);
    EXPECT_EQ(screen().screenSize(), (ScreenSize{3840, 1080, 0, 0}));
    ASSERT_TRUE(xrandr(
        {"--newmode", "1600x900", "118.25", "1600", "1696", "1856", "2112", "900", "903", "908", "934"}));
    ASSERT_TRUE(xrandr({"--addmode", "screen", "1600x900"}));
    ASSERT_TRUE(xrandr({"--output", "screen", "--mode", "1600x900", "--fb", "1600x900"}));

    // The next cycle sees the new size; a capture that reached past the new
    // edge comes back with black there, not an error.
    EXPECT_EQ(screen().screenSize(), (ScreenSize{1600, 900, 0, 0}));
    ASSERT_TRUE(fake->showFrame(0)); // the server dropped the picture with the old screen
    screen().captureInto(strip, 0, 830, 1920, 250);
    ASSERT_EQ(strip.size(), cv::Size(1920, 250));
    EXPECT_EQ(strip.at<cv::Vec3b>(0, 0), cv::Vec3b(140, 130, 120));
    EXPECT_EQ(strip.at<cv::Vec3b>(69, 1599), cv::Vec3b(140, 130, 120));
    EXPECT_EQ(strip.at<cv::Vec3b>(70, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(strip.at<cv::Vec3b>(0, 1600), cv::Vec3b(0, 0, 0));
    EXPECT_TRUE(screen().lastCaptureError().isEmpty());
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join('\n').toStdString();
}

TEST_F(Desktop, LostSharedSegmentIsReplacedByAFreshOne) {
    auto fake = start(game("Shared", 0, 0, 1920, 1080, "1,2,3"));
    cv::Mat strip;
    screen().captureInto(strip, 0, 830, 1920, 250);
    if (!screen().usesSharedMemory()) GTEST_SKIP() << "the server offers no shared memory";
    for (int round = 0; round < 3; ++round) {
        screen().connection().detachSegmentOnServer();
        strip.setTo(cv::Scalar(255, 255, 255));
        screen().captureInto(strip, 0, 830, 1920, 250);
        EXPECT_EQ(strip.at<cv::Vec3b>(10, 10), cv::Vec3b(3, 2, 1)) << round;
        EXPECT_TRUE(screen().usesSharedMemory()) << round;
        EXPECT_TRUE(screen().lastCaptureError().isEmpty());
    }
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join('\n').toStdString();
}

// How captures run where the root cannot be read (rootless XWayland): from
// the window under the area, black outside it; a capture with no window under
// it fails, which the log says once, and says again when captures work.
TEST_F(Desktop, CaptureFromTheWindowUnderTheArea) {
    auto left = start(game("Left", 100, 100, 400, 300, "10,20,30"));
    auto right = start(game("Right", 500, 100, 400, 300, "40,50,60"));
    screen().setCaptureFromWindows(true);

    const cv::Mat strip = screen().capture(200, 340, 400, 100); // centre (400, 390) is on "Left"
    ASSERT_EQ(strip.size(), cv::Size(400, 100));
    EXPECT_EQ(strip.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));
    EXPECT_EQ(strip.at<cv::Vec3b>(59, 299), cv::Vec3b(30, 20, 10));
    EXPECT_EQ(strip.at<cv::Vec3b>(0, 300), cv::Vec3b(0, 0, 0)); // "Right" is another window
    EXPECT_EQ(strip.at<cv::Vec3b>(60, 0), cv::Vec3b(0, 0, 0));  // below "Left"
    EXPECT_EQ(screen().pixel(899, 100), (Rgb{40, 50, 60}));
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join('\n').toStdString();

    EXPECT_EQ(screen().pixel(2000, 800), (Rgb{0, 0, 0}));
    EXPECT_FALSE(screen().lastCaptureError().isEmpty());
    const cv::Mat nothing = screen().capture(1500, 700, 300, 100);
    EXPECT_EQ(cv::countNonZero(nothing.reshape(1)), 0);
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log.front().startsWith("Не удалось прочитать точку экрана 2000, 800"))
        << m_log.front().toStdString();
    EXPECT_TRUE(m_log.front().contains("gamescope"));

    EXPECT_EQ(screen().pixel(150, 150), (Rgb{10, 20, 30}));
    EXPECT_TRUE(screen().lastCaptureError().isEmpty());
    ASSERT_EQ(m_log.size(), 2);
    EXPECT_EQ(m_log.back(), "Снимок экрана снова работает.");
}

TEST_F(Desktop, BlackPictureOverAVisibleWindowIsSaidOnce) {
    screen().setBlackHintAfter(3);
    // Black over the bare desktop is no sign of anything.
    for (int i = 0; i < 5; ++i)
        screen().capture(2000, 500, 400, 100);
    EXPECT_TRUE(m_log.isEmpty());

    auto fake = start(game("Black", 1000, 0, 1280, 720, "0,0,0"));
    for (int i = 0; i < 2; ++i)
        screen().capture(1100, 500, 400, 100);
    EXPECT_TRUE(m_log.isEmpty()) << "said before the picture stayed black";
    for (int i = 0; i < 20; ++i)
        screen().capture(1100, 500, 400, 100);
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log.front().contains("XWayland")) << m_log.front().toStdString();
    EXPECT_TRUE(m_log.front().contains("gamescope"));
}

} // namespace
} // namespace glx::capture
