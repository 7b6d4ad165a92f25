// Visual styles reach the grids and the info page; grid captions are never
// cut, whatever the header's font size.
#include "main_window_fixture.h"

#include "ui/grid_view.h"
#include "ui/main_window_ui.h"
#include "ui/preset_editor.h"
#include "ui/visual_styles.h"

#include <QApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace glx::ui::test {
namespace {

// The page's computed background of its body, e.g. "rgb(31, 31, 31)".
QColor pageBackground(QWebEngineView& view) {
    // The script's answer arrives later through the event loop, so the function waits for the
    // callback to set the flag.
    QString css;
    bool done = false;
    view.page()->runJavaScript(QStringLiteral("getComputedStyle(document.body).backgroundColor"),
                               [&](const QVariant& v) {
                                   css = v.toString();
                                   done = true;
                               });
    MainWindowFixture::waitUntil([&] { return done; }, 8000);
    // The pattern takes both forms and ignores alpha: "rgba(31, 31, 31, 1)" gives 31, 31, 31.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("rgba?\\((\\d+), (\\d+), (\\d+)")).match(css);
    // Without a match the colour is invalid, so comparing it with a palette colour fails the test.
    if (!m.hasMatch()) return {};
    return QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// Connects before calling start, so that even a load that finishes at once is noticed. A failed
// load leaves the flag false, so the wait runs to its limit and the result is false. The
// connection is cut before the captured flag goes out of scope.
bool waitForLoad(QWebEngineView& view, const std::function<void()>& start) {
    bool loaded = false;
    const auto c = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    start();
    MainWindowFixture::waitUntil([&] { return loaded; }, 15000);
    QObject::disconnect(c);
    return loaded;
}

TEST(VisualStyles, GridsAndInfoPageFollowEveryStyle) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nToken=t\r\nSelect_Games=1\r\n");
    TForm2& w = f.open();
    w.show();
    QWebEngineView& page = *w.ui().Chromium1;
    // The window opens the page by itself. Waiting for its address first makes sure that the
    // reload below applies to the game's page.
    ASSERT_TRUE(
        MainWindowFixture::waitUntil([&] { return page.url().toLocalFile().endsWith(".htm"); }, 8000));
    ASSERT_TRUE(waitForLoad(page, [&] { page.reload(); }));

    for (const VisualStyle& style : visualStyles()) {
        SCOPED_TRACE(style.name.toStdString());
        w.themeApplication(style.name);
        const QColor base = QApplication::palette().color(QPalette::Base);
        // Lightness runs from 0 to 255, and a style counts as dark when its base colour is below
        // 100.
        EXPECT_EQ(base.lightness() < 100, style.dark);
        for (GridView* grid : {w.ui().GridGames, w.ui().GridVoice, w.ui().GridSetVoice}) {
            EXPECT_EQ(grid->palette().color(QPalette::Base), base) << grid->objectName().toStdString();
            // The selection colour stays lime under every style, unlike the base colour.
            EXPECT_EQ(grid->palette().color(QPalette::Highlight), kLime);
        }
        // There is no reload inside the loop, so the page already on display has to be recoloured.
        EXPECT_EQ(pageBackground(page), base) << "the info page after a change of style";
    }

    // A page loaded under a dark style takes it at once.
    w.themeApplication("Glow");
    ASSERT_TRUE(waitForLoad(page, [&] { page.reload(); }));
    EXPECT_EQ(pageBackground(page), QApplication::palette().color(QPalette::Base));
    // The style is shared by the process, so the next test needs the start style back.
    w.themeApplication(kStartVisualStyle);
}

TEST(VisualStyles, LimeRowKeepsBlackTextOnADarkStyle) {
    // Declared before the grid, which holds a pointer to it, so the model is destroyed last.
    core::GridModel model(core::gridGamesColumns());
    for (int i = 0; i < 3; ++i)
        model.addRow();
    GridView grid(&model);
    activateVisualStyle("Tablet Dark");
    gridStyling(grid);
    rowHighlight(grid, 1);
    GridPresentation* p = grid.presentation();
    // Row 1 is the highlighted one and needs black on lime, while row 0 keeps the text colour of
    // the dark palette.
    EXPECT_EQ(p->data(p->index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(p->data(p->index(0, 1), Qt::ForegroundRole).value<QColor>(),
              QApplication::palette().color(QPalette::Text));
    activateVisualStyle(kStartVisualStyle);
}

TEST(GridCaptions, NamedHeadersAreNeverCut) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nToken=t\r\nLangVoice=RUS\r\n");
    TForm2& w = f.open();
    w.show();
    TForm3* editor = w.presetEditor();
    editor->show();
    struct Case {
        const char* where;
        GridView* grid;
        const char* column;
    };
    const Case cases[] = {
        {"games", w.ui().GridGames, "GG_SlovarGame"},  {"voices", w.ui().GridVoice, "GV_Vol"},
        {"voices", w.ui().GridVoice, "GV_FX8khz"},     {"preset", w.ui().GridSetVoice, "GSV_Vol"},
        {"preset", w.ui().GridSetVoice, "GSV_FX8khz"}, {"editor", editor->grid(), "GSV_Vol"},
        {"editor", editor->grid(), "GSV_FX8khz"},
    };
    // The first pass uses the fonts as they are and the second doubles them, for example from 9 to
    // 18 pt. The first pass has already asked for 10 pixel columns, so the second also shows that
    // a larger font widens a column without a new width being set.
    for (const int scale : {1, 2}) {
        if (scale == 2)
            for (GridView* grid : {w.ui().GridGames, w.ui().GridVoice, w.ui().GridSetVoice, editor->grid()}) {
                QFont font = grid->horizontalHeader()->font();
                font.setPointSizeF(font.pointSizeF() * 2);
                grid->horizontalHeader()->setFont(font);
            }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.where) + " " + c.column + " x" + std::to_string(scale));
            QHeaderView* header = c.grid->horizontalHeader();
            // Columns are looked up by name, so the cases do not depend on column order.
            const int column = c.grid->source()->columnIndex(QLatin1String(c.column));
            ASSERT_GE(column, 0);
            const QString caption = c.grid->model()->headerData(column, Qt::Horizontal).toString();
            // The section must be at least as wide as the caption drawn in the header's current
            // font.
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(caption));
            // A rescale pass asking for a narrow column still leaves the caption whole.
            c.grid->setColumnWidth(column, 10);
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(caption));
        }
    }
}

} // namespace
} // namespace glx::ui::test
