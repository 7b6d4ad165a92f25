// Games the player makes, on real widgets: the profile-maker window pointed
// with the mouse (area dragged, letter clicked) shows what Tesseract reads
// and saves the file; the games-list buttons import, export and delete such
// files, never replacing one without asking.
#include "main_window_fixture.h"
#include "scan/player_games.h"
#include "ui/player_games_actions.h"
#include "ui/player_profile_window.h"
#include "ui/screenshot_picker.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glx::ui::test {
namespace {

// Drives the dialog that describes a game's subtitles and the buttons that manage the profile
// files, checking both the widgets and the files on disk. The dialog tests draw a scene with a
// known text, colour and area, hand it over as a screenshot, wait for the recognised text in the
// preview, then save and read the profile back. The import test works on the main window and puts
// callbacks in place of file choosers, questions and messages, so that a run needs no one to
// answer. A profile's path follows from its title, which is what makes a second import a
// replacement.
const QColor kMagenta(235, 70, 200);
// QRect counts its last pixel as inside, so right() is 8 + 624 - 1 = 631 and bottom() is 270 + 60
// - 1 = 329.
const QRect kArea(8, 270, 624, 60); // of a 640x360 client

// A still game scene with one magenta subtitle in kArea.
QImage gameScreenshot() {
    QImage image(640, 360, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 640, 360);
    sky.setColorAt(0, QColor(30, 60, 90));
    sky.setColorAt(1, QColor(120, 150, 60));
    p.fillRect(image.rect(), sky);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    font.setBold(true);
    // Smoothed edges would blend the letters with the sky. Without them a letter's pixels are
    // exactly kMagenta, which letterPixel() compares for equality.
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.setPen(kMagenta);
    p.drawText(kArea, Qt::AlignCenter, QStringLiteral("Ведьма: Никто не пройдёт через этот лес."));
    return image;
}

cv::Mat toBgr(const QImage& image) {
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    // The Mat built here only points into bgr, which dies on return, so clone() must copy the
    // pixels first. The row stride is passed because QImage may pad its rows.
    return cv::Mat(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()),
                   static_cast<size_t>(bgr.bytesPerLine()))
        .clone();
}

// A pixel well inside a letter: its 5x5 block is all text colour.
QPoint letterPixel(const QImage& image) {
    // The margin of 2 keeps the 5x5 block around (x, y) inside kArea, so a hit is surrounded by
    // text on all sides. The scan goes row by row and returns the first hit.
    for (int y = kArea.top() + 2; y < kArea.bottom() - 2; ++y)
        for (int x = kArea.left() + 2; x < kArea.right() - 2; ++x) {
            bool solid = true;
            for (int dy = -2; dy <= 2 && solid; ++dy)
                for (int dx = -2; dx <= 2 && solid; ++dx)
                    solid = image.pixelColor(x + dx, y + dy) == kMagenta;
            if (solid) return {x, y};
        }
    // A default QPoint is (0, 0), which isNull() reports. A real hit has y of at least 272, so the
    // two can't be confused.
    return {};
}

QPoint onPicker(const ScreenshotPicker& picker, QPoint imagePixel) {
    const double s = picker.scale();
    // Adding s / 2 aims at the middle of the scaled pixel, so that rounding down doesn't land on
    // its neighbour. At scale 1.5, image pixel 100 covers 150 to 151.5 and becomes 150.75, cut to
    // 150.
    return QPoint(static_cast<int>(imagePixel.x() * s + s / 2), static_cast<int>(imagePixel.y() * s + s / 2));
}

TEST(PlayerProfileWindow, PointingWithTheMouseShowsTheReadingAndSavesTheProfile) {
    glx::test::ProgramFolder folder;
    PlayerProfileWindow window(nullptr);
    QStringList warnings;
    // Warnings land in this list instead of a message box, which would hold up the test.
    window.warn = [&warnings](const QString& text) { warnings << text; };
    window.show();
    const QImage shot = gameScreenshot();
    window.setScreenshot({toBgr(shot)}, QStringLiteral("Northern Tales"),
                         QStringLiteral("NorthernTales.exe"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Добавить игру: Northern Tales"));

    // Saving before the pointing is done says what is missing.
    QTest::mouseClick(window.ui().btn_save, Qt::LeftButton);
    // An assertion, not an expectation: the next line indexes the list.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("область"))) << warnings[0].toStdString();

    ScreenshotPicker* picker = window.ui().img_screenshot;
    // A press, a move and a release at another point make the drag that sets the area. The click
    // further down, without movement, picks the text colour.
    QTest::mousePress(picker, Qt::LeftButton, {}, onPicker(*picker, kArea.topLeft()));
    QTest::mouseMove(picker, onPicker(*picker, kArea.center()));
    QTest::mouseRelease(picker, Qt::LeftButton, {}, onPicker(*picker, kArea.bottomRight()));
    const QPoint letter = letterPixel(shot);
    ASSERT_FALSE(letter.isNull());
    QTest::mouseClick(picker, Qt::LeftButton, {}, onPicker(*picker, letter));
    EXPECT_TRUE(window.ui().lbl_text_colour->text().contains(QStringLiteral("235,70,200")));

    const auto reads = [&window](const char* speaker, const char* text) {
        // Recognition finishes some time after the pointing, so the labels are polled rather than
        // read once. Speaker and text must match in the same poll, otherwise a half-updated
        // preview could pass.
        return MainWindowFixture::waitUntil(
            [&] {
                return window.ui().lbl_preview_speaker->text() ==
                           QStringLiteral("Говорит: ") + QString::fromUtf8(speaker) &&
                       window.ui().lbl_preview_text->text() ==
                           QStringLiteral("Текст: ") + QString::fromUtf8(text);
            },
            30000);
    };
    // The scene says "Ведьма: Никто…". The part before the colon becomes the speaker, the rest the
    // spoken text, and both come out in lower case.
    EXPECT_TRUE(reads("ведьма", "никто не пройдёт через этот лес."))
        << window.ui().lbl_preview_speaker->text().toStdString() << " / "
        << window.ui().lbl_preview_text->text().toStdString();
    EXPECT_TRUE(window.ui().lbl_preview_confidence->text().contains(QStringLiteral("будет озвучено")))
        << window.ui().lbl_preview_confidence->text().toStdString();
    EXPECT_FALSE(window.ui().img_preview->pixmap().isNull());

    // A change of the parse is read again at once: no names, one voice.
    window.ui().cbb_parse->setCurrentIndex(2);
    EXPECT_TRUE(reads("Нет", "ведьма: никто не пройдёт через этот лес."))
        << window.ui().lbl_preview_text->text().toStdString();

    QTest::mouseClick(window.ui().btn_save, Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    scan::PlayerProfileData saved;
    QString line;
    // On failure the reader's explanation in line goes into the test output.
    ASSERT_TRUE(scan::readPlayerProfile(folder.file("profiles/Northern Tales.profile"), saved, &line))
        << line.toStdString();
    EXPECT_EQ(saved.title, QStringLiteral("Northern Tales"));
    EXPECT_EQ(saved.processName, QStringLiteral("NorthernTales.exe"));
    EXPECT_EQ(saved.textColour, (recognition::PickedColour{235, 70, 200}));
    EXPECT_EQ(saved.parse, scan::PlayerParse::None);
    // The profile keeps the area as fractions of the client size, so it must be turned back into
    // pixels of the same 640x360 client before it can be compared with kArea.
    const scan::SubtitleRect r = scan::areaInClient(saved.area, 640, 360);
    // The drag is as exact as one widget pixel of the scaled screenshot.
    const int slack = static_cast<int>(1.0 / picker->scale()) + 1;
    EXPECT_NEAR(r.x, kArea.x(), slack);
    EXPECT_NEAR(r.y, kArea.y(), slack);
    // r.x + r.w is one past the last pixel, 632 for an exact area, while right() is 631. The slack
    // is at least 1 and absorbs this.
    EXPECT_NEAR(r.x + r.w, kArea.right(), slack);
    EXPECT_NEAR(r.y + r.h, kArea.bottom(), slack);
    EXPECT_TRUE(QFile::exists(folder.file("presets/SlovarGame_Northern Tales.txt")));
}

TEST(PlayerProfileWindow, ChangingAGameKeepsItsTitleAndRewritesItsFile) {
    glx::test::ProgramFolder folder;
    scan::PlayerProfileData d;
    d.title = QStringLiteral("Сказки Севера");
    d.windowTitle = QStringLiteral("Northern Tales");
    // Becomes fractions of the client: x 8 / 640 = 0.0125, y 270 / 360 = 0.75.
    d.area = scan::areaFromPixels(kArea.x(), kArea.y(), kArea.width(), kArea.height(), 640, 360);
    d.textColour = {235, 70, 200};
    // The profile has to be on disk before the window opens, or saving would create a file and the
    // replace question could not be tested.
    ASSERT_TRUE(scan::installPlayerProfile(d));

    // Passing a profile opens the window for changing that game instead of adding one.
    PlayerProfileWindow window(nullptr, d);
    int questions = 0;
    // Counts the questions and answers no, so a question raised by mistake shows up below.
    window.ask = [&questions](const QString&) {
        ++questions;
        return false;
    };
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Изменить игру: Сказки Севера"));
    // The file name comes from the title, so an editable title would let the change end up in a
    // different file.
    EXPECT_TRUE(window.ui().edt_title->isReadOnly());
    // The saved pointing reads the new screenshot at once.
    window.setScreenshot({toBgr(gameScreenshot())}, QStringLiteral("Northern Tales"), QString());
    EXPECT_TRUE(MainWindowFixture::waitUntil(
        [&] { return window.ui().lbl_preview_text->text().contains(QStringLiteral("через этот лес")); },
        30000))
        << window.ui().lbl_preview_text->text().toStdString();

    window.ui().sld_tolerance->setValue(25);
    window.ui().rb_moving->setChecked(true);
    QTest::mouseClick(window.ui().btn_save, Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(questions, 0); // its own file is no other game's
    scan::PlayerProfileData saved;
    ASSERT_TRUE(scan::readPlayerProfile(scan::playerProfilePath(d.title), saved));
    EXPECT_EQ(saved.title, d.title);
    EXPECT_EQ(saved.windowTitle, d.windowTitle);
    EXPECT_EQ(saved.tolerance, 25);
    // The "moving" radio button is stored as a frame count of 3.
    EXPECT_EQ(saved.frames, 3);
}

// The games-list buttons sit where nothing else of the window is: a game's
// own panel (the Divinity check boxes, the Neverwinter button) stays
// clickable whatever game is chosen.
TEST(PlayerGamesButtons, CoverNothingOfTheWindow) {
    MainWindowFixture fx;
    TForm2& w = fx.open();
    QWidget* central = w.ui().central;
    const char* const buttons[] = {"btn_add_game", "btn_edit_game", "btn_delete_game", "btn_export_game",
                                   "btn_import_game"};
    for (const char* name : buttons) {
        // Geometry is relative to the parent, so the rectangles can be compared only among direct
        // children of central.
        auto* button = central->findChild<QPushButton*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(central->rect().contains(button->geometry())) << name;
        for (QWidget* other : central->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Widgets shown now, and every game's panel, shown or not; the
            // focus button lies off the window.
            const bool panel = other->objectName().startsWith(QLatin1String("pnl_"));
            // isVisibleTo() tells whether a widget would appear together with w, so the result
            // doesn't depend on w being on screen. Hidden widgets other than panels are skipped,
            // as they take no clicks.
            if (other == button || other->geometry().left() < 0 || (!panel && !other->isVisibleTo(&w)))
                continue;
            EXPECT_FALSE(button->geometry().intersects(other->geometry()))
                << name << " covers " << other->objectName().toStdString();
        }
    }
}

TEST(PlayerGamesButtons, ImportAsksBeforeReplacingExportAndDeleteWork) {
    MainWindowFixture fx;
    TForm2& w = fx.open();
    auto* actions = w.findChild<PlayerGamesActions*>();
    ASSERT_NE(actions, nullptr);
    QStringList questions;
    QStringList told;
    // The ask callback captures this by reference, so changing it later changes the reply to the
    // next question.
    bool answer = false;
    actions->ask = [&](const QString& q) {
        questions << q;
        return answer;
    };
    actions->tell = [&told](const QString& text) { told << text; };
    QTemporaryDir shared;

    scan::PlayerProfileData d;
    d.title = QStringLiteral("Сказки Севера");
    d.windowTitle = QStringLiteral("Northern Tales");
    d.area = {0.1, 0.8, 0.8, 0.15};
    d.textColour = {235, 70, 200};
    // The file name deliberately differs from the title: the import must name the installed file
    // after the title inside.
    const QString source = shared.filePath(QStringLiteral("from a friend.profile"));
    ASSERT_TRUE(scan::writePlayerProfile(source, d));
    actions->chooseImportFile = [&source] { return source; };
    const QString installed = scan::playerProfilePath(d.title);

    // Nothing is installed under this title yet, so no question is due.
    actions->importGame();
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_TRUE(QFile::exists(installed));
    const int row = gameRow(w, d.title);
    // Rows count from 0. Fifteen games take rows 0 to 14, the imported one gets 15, and the label
    // below says 16.
    ASSERT_EQ(row, 15);
    // The import also selects the new game. exportGame() and deleteGame() take no argument, so the
    // later steps rely on this selection.
    EXPECT_EQ(w.sys().Select_Games, row);
    EXPECT_EQ(w.selectedGame(), d.title);
    EXPECT_EQ(w.ui().lbl_comment->text(), QStringLiteral("Найдено игр: 16"));
    EXPECT_TRUE(w.findChild<QPushButton*>("btn_delete_game")->isEnabled());

    // The same game again, changed: kept unless the player says to replace it.
    scan::PlayerProfileData changed = d;
    changed.tolerance = 70;
    ASSERT_TRUE(scan::writePlayerProfile(source, changed));
    actions->importGame();
    ASSERT_EQ(questions.size(), 1);
    scan::PlayerProfileData now;
    ASSERT_TRUE(scan::readPlayerProfile(installed, now));
    // The answer was no, so the installed file still has the old tolerance although the source
    // file has 70.
    EXPECT_EQ(now.tolerance, d.tolerance);
    answer = true;
    actions->importGame();
    ASSERT_TRUE(scan::readPlayerProfile(installed, now));
    EXPECT_EQ(now.tolerance, 70);

    // A broken file says why and installs nothing.
    fx.folder.write("broken.profile", "format=1\ntitle=Другая\narea=1,2,3\ntext-colour=1,2,3\n");
    actions->chooseImportFile = [&fx] { return fx.folder.file("broken.profile"); };
    actions->importGame();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("поле \"area\""))) << told[0].toStdString();
    EXPECT_EQ(gameRow(w, QStringLiteral("Другая")), -1);

    const QString exported = shared.filePath(QStringLiteral("to share.profile"));
    actions->chooseExportFile = [&exported](const QString&) { return exported; };
    actions->exportGame();
    scan::PlayerProfileData back;
    ASSERT_TRUE(scan::readPlayerProfile(exported, back));
    // Compares the whole profile, including the tolerance of 70 taken over by the second import.
    EXPECT_EQ(back, now);

    answer = false;
    actions->deleteGame();
    EXPECT_TRUE(QFile::exists(installed));
    answer = true;
    actions->deleteGame();
    EXPECT_FALSE(QFile::exists(installed));
    EXPECT_EQ(gameRow(w, d.title), -1);
    EXPECT_EQ(w.ui().lbl_comment->text(), QStringLiteral("Найдено игр: 15"));
    // With the imported game gone, the selection no longer rests on a game that can be deleted.
    EXPECT_FALSE(w.findChild<QPushButton*>("btn_delete_game")->isEnabled());
    // The player's voice settings and dictionary of the game stay.
    EXPECT_TRUE(QFile::exists(fx.folder.file("presets/SlovarGame_Сказки Севера.txt")));
}

} // namespace
} // namespace glx::ui::test
