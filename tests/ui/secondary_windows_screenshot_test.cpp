// The four secondary windows shown on the test display: every caption fits
// its control, no control overlaps another or leaves its parent, and a
// picture of each window is kept (build folder, tests/screenshots/) for a
// look by eye.
#include "main_window_fixture.h"

#include "ui/faq_window.h"
#include "ui/fx_editor.h"
#include "ui/preset_editor.h"
#include "ui/settings_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace glx::ui::test {
namespace {

// Controls whose text must be seen whole.
bool carriesText(const QWidget* w) {
    // qobject_cast gives null for other classes, so combo boxes and edits skip the size-hint check
    // in expectTidy. Check boxes and radio buttons derive from QAbstractButton and are included.
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w);
}

// Uses EXPECT throughout, so one pass reports each untidy control instead of stopping at the
// first.
void expectTidy(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show if the window did, so controls on hidden
        // panels are passed over. A child that is itself a window has its geometry in screen
        // coordinates, which cannot be compared with its parent's rectangle.
        if (!w->isVisibleTo(window) || w->isWindow() || w->objectName() == QLatin1String("btn_none"))
            continue;
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        QWidget* parent = w->parentWidget();
        EXPECT_TRUE(parent->rect().contains(w->geometry())) << name.toStdString() << " leaves its parent";
        if (carriesText(w)) {
            // One pixel of slack: a hint of 81 in a control 80 wide passes, 82 fails.
            EXPECT_LE(w->sizeHint().width(), w->width() + 1) << name.toStdString() << " cuts its text";
            EXPECT_LE(w->sizeHint().height(), w->height() + 1) << name.toStdString() << " cuts its text";
        }
        // Siblings share one coordinate system, so their geometries compare directly. Touching
        // edges pass: a control at x 0 with width 10 ends at pixel 9 and does not intersect one
        // that starts at 10.
        for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == w || !other->isVisibleTo(window) || other->objectName().isEmpty() ||
                other->objectName().startsWith(QLatin1String("qt_")) ||
                other->objectName() == QLatin1String("btn_none"))
                continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << name.toStdString() << " overlaps " << other->objectName().toStdString();
        }
    }
}

QImage shoot(QWidget* window, const QString& file) {
    MainWindowFixture::processEventsFor(300);
    // Takes the whole screen, so the window must be uncovered. The crop below uses global
    // coordinates as pixel positions, which holds for a primary screen at 0,0 with a device-pixel
    // ratio of 1.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QImage shot = screen.copy(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    const QString dir = QStringLiteral(GLX_BINARY_DIR "/tests/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/" + file));
    return shot;
}

bool varied(const QImage& img) {
    // Every third pixel is enough to tell a drawn page from a blank one. An empty image runs no
    // pass and counts as not varied.
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != img.pixel(0, 0)) return true;
    return false;
}

TEST(SecondaryWindows, EachWindowShowsItsControlsWhole) {
    MainWindowFixture f;
    // Key and cbb_key agree here: 101 is 0x65, the code of "numpad 5".
    f.writeSettings("[System]\r\nToken=t\r\nSelect_Games=7\r\nMaxSpeedProcess=250\r\n[HotKeys]\r\nKey="
                    "101\r\ncbb_key=numpad 5\r\n");
    TForm2& w = f.open();
    w.show();
    MainWindowFixture::processEventsFor(700); // theme and preset timers

    w.GridGamesSelect(3, 7);
    TForm3* editor = w.presetEditor();
    editor->rescaleEditorHalf(1.0, false);
    expectTidy(editor);
    const QImage editorShot = shoot(editor, "preset_editor.png");
    EXPECT_TRUE(varied(editorShot));
    editor->gridSelect(2, 0);
    shoot(editor, "preset_editor_npc_panel.png");
    editor->npcPanelCancel();
    editor->gridSelect(8, 1);
    TfFX* fx = w.fxEditor();
    expectTidy(fx);
    shoot(fx, "fx_editor.png");
    fx->close();
    editor->close();

    w.openSettingsWindow(true);
    TFSettingProgramm* s = w.settingsWindow();
    w.paintHotkeyIndicators(true, false, true);
    expectTidy(s);
    shoot(s, "settings_window.png");
    s->close();

    w.openFaqWindow();
    TFormFAQ* faq = w.faqWindow();
    bool loaded = false;
    QObject::connect(faq->browser(), &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    // The result of the wait is not used: after a timeout the run goes on, and the check of the
    // flag below reports it.
    MainWindowFixture::waitUntil([&] { return loaded; }, 8000);
    MainWindowFixture::processEventsFor(1000);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(faq->browser()->url().toLocalFile().endsWith("sys/htm/FAQ.htm"));
    EXPECT_EQ(faq->browser()->geometry(), faq->rect()) << "the browser fills the window";
    EXPECT_TRUE(varied(shoot(faq, "faq_window.png")));
}

} // namespace
} // namespace glx::ui::test
