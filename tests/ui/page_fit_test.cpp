// The info page and the FAQ page are laid out over the whole width of their
// views at the screen scale the process runs with: Qt's device-pixel ratio
// scales them, and the browser zoom adds nothing on top. The widths are the
// page's own, read through JavaScript.
#include "main_window_fixture.h"

#include "ui/faq_window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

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

void expectFits(QWebEngineView& view, const char* what) {
    const PageWidths w = readWidths(view);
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

    waitLoaded(*w.ui().Chromium1, QStringLiteral(".htm"));
    expectFits(*w.ui().Chromium1, "info page");

    w.openFaqWindow();
    QWebEngineView& faq = *w.faqWindow()->browser();
    waitLoaded(faq, QStringLiteral("FAQ.htm"));
    expectFits(faq, "FAQ");
}

// The same at 125 % and 150 %, each in a process of its own started with
// that scale (Qt reads the scale once, at start).
TEST(PageFit, AtScreenScales) {
    for (const char* scale : {"1.25", "1.5"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PageFit.InfoPageAndFaqFillTheirViews")});
        ASSERT_TRUE(child.waitForStarted(10000)) << scale;
        const bool finished = child.waitForFinished(180000);
        const QByteArray out = child.readAll();
        EXPECT_TRUE(finished) << scale;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << scale;
        EXPECT_EQ(child.exitCode(), 0) << "at scale " << scale << ":\n" << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << scale;
    }
}

} // namespace
} // namespace glx::ui::test
