// Shows the main window on the test display and keeps a picture of it
// (build folder, tests/screenshots/main_window.png) for a look by eye.
#include "main_window_fixture.h"

#include "ui/grid_view.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace glx::ui::test {
namespace {

TEST(Screenshot, WindowShowsGridBrowserAndRussianTexts) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nToken=t\r\nSelect_Games=1\r\n");
    TForm2& w = f.open();
    w.append(QString::fromUtf8("Журнал: первая строка"));
    w.show();
    bool loaded = false;
    QObject::connect(w.ui().Chromium1, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    MainWindowFixture::waitUntil([&] { return loaded; }, 8000);
    MainWindowFixture::processEventsFor(1500); // the start-up timers and the first paint of the page
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(w.ui().Chromium1->url().toLocalFile().endsWith(".htm"));

    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QPoint origin = w.mapToGlobal(QPoint(0, 0));
    const QImage client = shot.copy(QRect(origin, w.size()));
    const QString dir = QStringLiteral(GLX_BINARY_DIR "/tests/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(client.save(dir + "/main_window.png"));

    // After the saved style was applied: the start-up warning is red and
    // twice lbl_comment's size, the game panel lime, the chosen games row lime.
    const QPoint info = w.ui().Lbl_info->geometry().topLeft() + QPoint(2, 2);
    EXPECT_EQ(client.pixelColor(w.ui().central->mapTo(&w, info)), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(w.ui().Lbl_info->font().pointSizeF(), 2 * w.ui().lbl_comment->font().pointSizeF());
    EXPECT_LT(w.ui().Lbl_info->geometry().right(), w.ui().lbl_windgame->geometry().left())
        << "the warning overlaps the status";
    ASSERT_TRUE(w.ui().pnl_DOS->isVisible());
    EXPECT_EQ(client.pixelColor(w.ui().pnl_DOS->mapTo(&w, QPoint(w.ui().pnl_DOS->width() - 5, 4))), kLime);
    const GridView* grid = w.ui().GridGames;
    const QRect row1 = grid->visualRect(grid->model()->index(1, 1));
    const QPoint inRow = grid->viewport()->mapTo(&w, row1.topLeft() + QPoint(row1.width() - 4, 3));
    EXPECT_EQ(client.pixelColor(inRow), kLime);
    // The browser drew the page: its area is not a single colour.
    const QRect browser(w.ui().Chromium1->mapTo(&w, QPoint(0, 0)), w.ui().Chromium1->size());
    const QImage page = client.copy(browser);
    bool varied = false;
    for (int y = 0; y < page.height() && !varied; y += 3)
        for (int x = 0; x < page.width() && !varied; x += 3)
            varied = page.pixel(x, y) != page.pixel(0, 0);
    EXPECT_TRUE(varied);
}

} // namespace
} // namespace glx::ui::test
