/*
 * Checks how grids colour, number and illustrate their rows, how the application-wide visual style
 * is switched, and how log lines from worker threads reach the main window. The grid tests put a
 * GridView over a GridModel and read the outcome through its GridPresentation or palette, without
 * showing a window. The active style is shared by the whole process, so tests that switch it
 * return to kStartVisualStyle at their end. The log test needs a real window and a UI thread that
 * keeps processing events while the workers run.
 */
#include "main_window_fixture.h"

#include "core/grid_model.h"
#include "ui/grid_view.h"
#include "ui/image_lists.h"
#include "ui/visual_styles.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <thread>

namespace glx::ui::test {
namespace {

TEST(Grid, RowHighlightMovesTheLimeRowAndKeepsOtherColours) {
    core::GridModel model(core::gridGamesColumns());
    for (int i = 0; i < 6; ++i)
        model.addRow();
    GridView grid(&model);
    GridPresentation* p = grid.presentation();
    const QColor blue(Qt::blue);
    p->setRowBackground(4, blue);

    rowHighlight(grid, 2);
    EXPECT_EQ(p->rowBackground(2), kLime);
    rowHighlight(grid, 5);
    EXPECT_EQ(p->rowBackground(5), kLime);
    EXPECT_FALSE(p->rowBackground(2).isValid()) << "the previous lime row goes back to the grid's own colour";
    EXPECT_EQ(p->rowBackground(4), blue) << "a row neither chosen nor lime keeps its colour";
    EXPECT_FALSE(p->rowBackground(0).isValid());
    // The colour must also come out through the model's BackgroundRole, which is what Qt's item
    // delegates paint from.
    EXPECT_EQ(p->data(p->index(5, 1), Qt::BackgroundRole).value<QColor>(), kLime);

    // Rows come and go with their colours.
    model.removeRowAt(0);
    // Removing row 0 moves the rows up by one: lime goes from 5 to 4 and blue from 4 to 3, so a
    // colour tied to the old index would show blue here.
    EXPECT_EQ(p->rowBackground(4), kLime);
    model.clear();
    model.addRow();
    EXPECT_FALSE(p->rowBackground(0).isValid());
}

TEST(Grid, StylingRenumbersAndUsesTheGridsOwnColours) {
    core::GridModel model(core::gridSetVoiceColumns(true));
    // The number cells start as "9", so the "1" and "3" expected below can only come from
    // gridStyling.
    for (int i = 0; i < 3; ++i)
        model.setCell(model.addRow(), 0, "9");
    GridView grid(&model);
    activateVisualStyle("Tablet Dark");
    gridStyling(grid);
    EXPECT_EQ(model.cell(0, 0), "1");
    EXPECT_EQ(model.cell(2, 0), "3");
    EXPECT_EQ(grid.palette().color(QPalette::Highlight), kLime);
    EXPECT_EQ(grid.palette().color(QPalette::HighlightedText), QColor(Qt::black));
    EXPECT_EQ(grid.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base))
        << "the grid's cells take the dark style's colour";
    const QFont font =
        grid.presentation()->data(grid.presentation()->index(1, 1), Qt::FontRole).value<QFont>();
    EXPECT_EQ(font.family(), "Tahoma");
    EXPECT_EQ(font.pointSize(), 8);
    // The checks above are EXPECTs, so the style is put back even when one of them fails.
    activateVisualStyle(kStartVisualStyle);
}

TEST(Grid, IconColumnsShowPicturesOfTheirList) {
    core::GridModel model(core::gridGamesColumns());
    const int r = model.addRow();
    // The cell text is the index of the picture to draw.
    model.setCell(r, "GG_Setting", "5");
    model.setCell(r, "GG_SlovarGame", "11");
    GridView grid(&model);
    GridPresentation* p = grid.presentation();
    p->setColumnImageList(model.columnIndex("GG_Setting"), ImageList::Game);
    const QPixmap setting =
        p->data(p->index(r, model.columnIndex("GG_Setting")), Qt::DecorationRole).value<QPixmap>();
    const QPixmap dictionary =
        p->data(p->index(r, model.columnIndex("GG_SlovarGame")), Qt::DecorationRole).value<QPixmap>();
    ASSERT_FALSE(setting.isNull());
    ASSERT_FALSE(dictionary.isNull());
    EXPECT_EQ(setting.width(), kImageSize100);
    // The index itself must not be drawn as text beside the picture.
    EXPECT_TRUE(
        p->data(p->index(r, model.columnIndex("GG_SlovarGame")), Qt::DisplayRole).toString().isEmpty());
    p->setImageSize(kImageSize150);
    EXPECT_EQ(
        p->data(p->index(r, model.columnIndex("GG_Setting")), Qt::DecorationRole).value<QPixmap>().width(),
        kImageSize150);
    // Every picture the grids and buttons use exists and is drawn.
    for (int i : {2, 3, 4, 5})
        EXPECT_FALSE(imageListPicture(ImageList::Game, i, 32).isNull()) << i;
    for (int i : {3, 4, 5, 6, 7, 9, 10, 11, 12})
        EXPECT_FALSE(imageListPicture(ImageList::Common, i, 48).isNull()) << i;
    // Index 11 exists in Common but not in Game, so the dictionary picture found above cannot have
    // come from the Game list.
    EXPECT_TRUE(imageListPicture(ImageList::Game, 11, 32).isNull());
    // A list giving one placeholder for every index would pass the null checks but fail here.
    EXPECT_NE(imageListPicture(ImageList::Game, 2, 32).toImage(),
              imageListPicture(ImageList::Game, 5, 32).toImage());
}

TEST(VisualStyles, EightNamedStylesFiveLightThreeDark) {
    ASSERT_EQ(visualStyles().size(), 8);
    EXPECT_EQ(visualStyleNames(), QStringList({"Lavender Classico", "Iceberg Classico", "Slate Classico",
                                               "Aqua Light Slate", "Sky", "Glossy", "Glow", "Tablet Dark"}));
    for (const VisualStyle& s : visualStyles()) {
        SCOPED_TRACE(s.name.toStdString());
        // For example, "Tablet Dark" gives "TABLETDARK".
        EXPECT_EQ(s.resourceName, s.name.toUpper().remove(' '));
        ASSERT_TRUE(activateVisualStyle(s.name));
        EXPECT_EQ(activeVisualStyle(), s.name);
        const QColor window = QApplication::palette().color(QPalette::Window);
        // Lightness runs from 0 to 255; the equality checks both ways, so a light style with a
        // dark window fails too.
        EXPECT_EQ(window.lightness() < 128, s.dark);
    }
    // The loop ended on the last style of the list, so the name expected next depends on the
    // list's order.
    EXPECT_FALSE(activateVisualStyle("Windows 10"));
    EXPECT_EQ(activeVisualStyle(), "Tablet Dark") << "an unknown name leaves the active style";
    activateVisualStyle(kStartVisualStyle);
}

TEST(Log, LinesFromTwoWorkersArriveWholeAndInOrder) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\n");
    TForm2& w = f.open();
    w.append("start");
    constexpr int kLines = 300;
    std::atomic<int> finished{0};
    auto worker = [&](QString tag) {
        for (int i = 0; i < kLines; ++i)
            w.logFromAnyThread(QStringLiteral("%1 строка %2 — конец").arg(tag).arg(i));
        ++finished;
    };
    std::thread a(worker, QStringLiteral("A")), b(worker, QStringLiteral("B"));
    // Events are processed here while the workers log; joining first would leave the UI thread
    // unable to serve them.
    const bool done = MainWindowFixture::waitUntil([&] { return finished.load() == 2; }, 20000);
    a.join();
    b.join();
    // Checked only after both joins, because a failed ASSERT returns and destroying a joinable
    // std::thread ends the process.
    ASSERT_TRUE(done);

    // Other parts of the window may log too (the speech server check); the
    // workers' lines must all be there, whole, each worker's in its order.
    QStringList lines;
    for (QTextBlock blk = w.ui().mmo_log->document()->begin(); blk.isValid(); blk = blk.next())
        lines << blk.text();
    const int startAt = lines.indexOf("start");
    ASSERT_GE(startAt, 0);
    int nextA = 0, nextB = 0;
    for (int i = startAt + 1; i < lines.size(); ++i) {
        const QString& l = lines[i];
        if (!l.startsWith("A ") && !l.startsWith("B ")) continue;
        const bool isA = l.startsWith("A ");
        int& next = isA ? nextA : nextB;
        EXPECT_EQ(l, QStringLiteral("%1 строка %2 — конец").arg(isA ? "A" : "B").arg(next)) << "line " << i;
        ++next;
    }
    // Catches lines lost at the very end, which leave no wrong line for the loop to find.
    EXPECT_EQ(nextA, kLines);
    EXPECT_EQ(nextB, kLines);

    // After the shut-down began, workers are not blocked by the UI thread.
    w.formClose();
    // The join processes no events, so a call that waited for the UI thread would hang here
    // instead of returning false.
    std::thread late([&] { EXPECT_FALSE(w.logFromAnyThread("late")); });
    late.join();
}

} // namespace
} // namespace glx::ui::test
