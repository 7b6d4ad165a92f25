// The info page and the FAQ page are laid out over the whole width of their
// views at the screen scale the process runs with: Qt's device-pixel ratio
// scales them, and the browser zoom adds nothing on top. The widths are the
// page's own, read through JavaScript.
#include "main_window_fixture.h"

#include "ui/faq_window.h"
#include "ui/settings_window.h"
#include "xsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdlib>

namespace glx::ui::test {
namespace {

struct PageWidths {
    int content = -1;  // document width, CSS pixels
    int viewport = -1; // width the page is laid out on, CSS pixels
};

PageWidths readWidths(QWebEngineView& view) {
    PageWidths w;
    bool done = false;
    view.page()->runJavaScript(
        QStringLiteral("JSON.stringify([document.documentElement.scrollWidth, window.innerWidth])"),
        [&](const QVariant& v) {
            const QJsonArray a = QJsonDocument::fromJson(v.toString().toUtf8()).array();
            if (a.size() == 2) {
                w.content = a[0].toInt();
                w.viewport = a[1].toInt();
            }
            done = true;
        });
    MainWindowFixture::waitUntil([&] { return done; }, 8000);
    return w;
}

bool fits(const PageWidths& w, const QWebEngineView& view) {
    return w.viewport > 0 && std::abs(w.viewport - view.width()) <= 2 && w.content <= w.viewport;
}

// A page laid out again after a scale change: on a busy machine the layout
// may take a while, so the widths are read until they fit or time runs out.
void expectFits(QWebEngineView& view, const char* what) {
    PageWidths w = readWidths(view);
    if (!fits(w, view)) {
        MainWindowFixture::waitUntil(
            [&] {
                w = readWidths(view);
                return fits(w, view);
            },
            15000);
    }
    ASSERT_GT(w.viewport, 0) << what;
    // One CSS pixel per device-independent pixel of the view: a page zoomed
    // again on top of Qt's scale would have a narrower viewport.
    EXPECT_NEAR(w.viewport, view.width(), 2) << what << " zoom " << view.zoomFactor();
    EXPECT_LE(w.content, w.viewport) << what << " is wider than its view";
}

void waitLoaded(QWebEngineView& view, const QString& fileEnd) {
    MainWindowFixture::waitUntil(
        [&] { return view.url().toLocalFile().endsWith(fileEnd) && !view.page()->isLoading(); }, 10000);
    // The start-up zoom timer has run and the page has been laid out again.
    MainWindowFixture::processEventsFor(1500);
}

TEST(PageFit, InfoPageAndFaqFillTheirViews) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nToken=t\r\nSelect_Games=1\r\n");
    TForm2& w = f.open();
    w.show();
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (!scale.isEmpty()) {
        EXPECT_NEAR(w.devicePixelRatioF(), scale.toDouble(), 0.01);
    }
    const QByteArray xftDpi = qgetenv("GLX_TEST_XFT_DPI");
    if (!xftDpi.isEmpty()) {
        EXPECT_NEAR(w.devicePixelRatioF(), xftDpi.toDouble() / 96.0, 0.01);
    }

    waitLoaded(*w.ui().Chromium1, QStringLiteral(".htm"));
    expectFits(*w.ui().Chromium1, "info page");

    w.openFaqWindow();
    QWebEngineView& faq = *w.faqWindow()->browser();
    waitLoaded(faq, QStringLiteral("FAQ.htm"));
    expectFits(faq, "FAQ");
}

// What the X server holds of `window` against what the window paints, both
// brought to 64 x 48 grey pixels: the mean difference of a grey pixel. A
// window left with a backing store of the old scale shows a clipped picture
// and blank margins.
double shownAgainstPainted(QWidget& window) {
    const QSize small(64, 48);
    const QImage shown = window.screen()
                             ->grabWindow(window.winId())
                             .toImage()
                             .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    const QImage painted = window.grab()
                               .toImage()
                               .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_Grayscale8);
    if (shown.size() != small || painted.size() != small) return 255.0;
    double diff = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            diff += std::abs(qGray(shown.pixel(x, y)) - qGray(painted.pixel(x, y)));
    return diff / (small.width() * small.height());
}

// The window is drawn whole in the new scale: on a busy machine its repaint
// may reach the X server late, so this waits for it before judging.
void expectShownAsPainted(QWidget& window) {
    constexpr double kSameImage = 8.0;
    MainWindowFixture::waitUntil([&] { return shownAgainstPainted(window) < kSameImage; }, 15000);
    EXPECT_LT(shownAgainstPainted(window), kSameImage) << window.objectName().toStdString();
}

// Runs `test` in a process of its own started with `name` set to `value`
// (Qt reads these once, at start).
void expectPassesInChild(const char* test, const char* name, const char* value) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(test)});
    ASSERT_TRUE(child.waitForStarted(10000)) << name << "=" << value;
    const bool finished = child.waitForFinished(180000);
    const QByteArray out = child.readAll();
    EXPECT_TRUE(finished) << name << "=" << value;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << name << "=" << value;
    EXPECT_EQ(child.exitCode(), 0) << name << "=" << value << ":\n" << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << name << "=" << value;
}

// The same at 125 %, 150 % and 200 %, set for Qt alone and, as desktops set
// it, through the X resources' font resolution.
TEST(PageFit, AtScreenScales) {
    const char* fits = "PageFit.InfoPageAndFaqFillTheirViews";
    for (const char* scale : {"1.25", "1.5", "2"})
        expectPassesInChild(fits, "QT_SCALE_FACTOR", scale);
    for (const char* dpi : {"120", "144"})
        expectPassesInChild(fits, "GLX_TEST_XFT_DPI", dpi);
}

// The desktop's scale changes while both pages are open, on the same screen
// (a desktop's display settings, published by its settings daemon): both
// pages are laid out again to fit their views.
TEST(PageFit, FollowScaleChangesOnTheSameScreen) {
    if (qEnvironmentVariableIsEmpty("GLX_TEST_XSETTINGS_CONF")) {
        expectPassesInChild("PageFit.FollowScaleChangesOnTheSameScreen", "GLX_TEST_XSETTINGS_DPI", "96");
        return;
    }
    MainWindowFixture f;
    f.writeSettings("[System]\r\nToken=t\r\nSelect_Games=1\r\n");
    TForm2& w = f.open();
    w.show();
    waitLoaded(*w.ui().Chromium1, QStringLiteral(".htm"));
    w.openFaqWindow();
    QWebEngineView& faq = *w.faqWindow()->browser();
    waitLoaded(faq, QStringLiteral("FAQ.htm"));
    ASSERT_NEAR(w.devicePixelRatioF(), 1.0, 0.01);

    w.openSettingsWindow(true);
    QWidget& settings = *w.settingsWindow();

    for (int dpi : {144, 192, 120}) {
        SCOPED_TRACE(dpi);
        ASSERT_TRUE(changeXSettingsDpi(dpi));
        ASSERT_TRUE(MainWindowFixture::waitUntil(
            [&] { return std::abs(w.devicePixelRatioF() - dpi / 96.0) < 0.01; }, 10000))
            << "the screen scale stayed " << w.devicePixelRatioF();
        // The rescale pass runs twice a second; then the pages are laid out.
        MainWindowFixture::processEventsFor(2000);
        expectFits(*w.ui().Chromium1, "info page");
        expectFits(faq, "FAQ");
        // Every window keeps its size in the new scale and is drawn whole:
        // what the X server shows of the settings window is what it paints.
        for (QWidget* window : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.faqWindow()), &settings})
            EXPECT_EQ(window->windowHandle()->size(), window->size()) << window->objectName().toStdString();
        expectShownAsPainted(settings);
    }
}

} // namespace
} // namespace glx::ui::test
