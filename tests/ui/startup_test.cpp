/*
 * Opens the main window on a prepared settings file and checks what start-up, selection changes
 * and shutdown leave in the settings record, the widgets and the file. The window loads its
 * settings while it opens, so a test writes or removes the file before calling open(). Live state
 * is read through the returned window, while saved state is read from the IniFile that
 * closeAndReadSettings() hands back, which is why that call ends a check of the window. Effects
 * driven by timers need the event loop, so those tests wait on a condition with a time limit. The
 * active visual style belongs to the process and not to a window, so it outlasts a fixture.
 */
#include "main_window_fixture.h"
#include "pulse_server.h"

#include "core/grid_model.h"
#include "ui/grid_view.h"
#include "ui/visual_styles.h"
#include "voice/audio/audio_engine.h"
#include "voice/voice_pipeline.h"

#include <QCheckBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWebEngineView>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace glx::ui::test {
namespace {

TEST(Startup, SettingsWithOnlyTokenShowDefaults) {
    MainWindowFixture f;
    // Token is the one key in the file, so the other values expected below can only come from
    // defaults.
    f.writeSettings("[System]\r\nToken=abc\r\n");
    TForm2& w = f.open();

    EXPECT_TRUE(f.messages.isEmpty() && f.errors.isEmpty())
        << f.messages.join('|').toStdString() << f.errors.join('|').toStdString();
    EXPECT_TRUE(w.startupCompleted());
    const auto& s = w.sys();
    EXPECT_EQ(s.Token, "abc");
    EXPECT_EQ(s.LangVoice, "RUS");
    EXPECT_EQ(s.Select_Games, 0);
    EXPECT_EQ(s.Select_Voice, 0);
    EXPECT_EQ(s.TipScanaOkna, 1);
    EXPECT_EQ(s.MaxSpeedProcess, 100);
    EXPECT_EQ(s.Theme_name, "Lavender Classico");
    EXPECT_EQ(s.cbb_key, "1");
    EXPECT_EQ(s.DPI_old, 0);
    // The start width is checked only for being set, because this test does not fix its exact
    // value.
    EXPECT_GT(s.FormWidthStart, 0);

    const MainWindowUi& ui = w.ui();
    EXPECT_TRUE(ui.rb_po_nazvaniyu_okna->isChecked());
    // Mode 1 corresponds to the first button, and the other two must be off, so exactly one of the
    // three is checked.
    EXPECT_FALSE(ui.rb_po_nazvaniyu_processa->isChecked() || ui.rb_scan_vsego_okna->isChecked());
    EXPECT_EQ(ui.Lbl_info->text(),
              QString::fromUtf8("Запустите программу с файла glossivox а не с murmurix"));
    // The warning font is compared as a ratio, so the check holds for any base size: a 9 pt
    // comment label needs an 18 pt warning.
    EXPECT_DOUBLE_EQ(ui.Lbl_info->font().pointSizeF(), 2 * ui.lbl_comment->font().pointSizeF())
        << ui.Lbl_info->font().pointSizeF() << " " << ui.lbl_comment->font().pointSizeF();
    // This has to stop the test when the table is empty, since row 0 is read further down.
    ASSERT_GT(w.gamesModel().rows(), 0);
    EXPECT_EQ(ui.lbl_comment->text(),
              QString::fromUtf8("Найдено игр: ") + QString::number(w.gamesModel().rows()));

    // Row 0 of the games grid is the chosen one; column 0 is renumbered.
    EXPECT_EQ(ui.GridGames->presentation()->rowBackground(0), kLime);
    // Starts at 1 because row 0 is the chosen row and has just been checked for lime.
    for (int r = 1; r < w.gamesModel().rows(); ++r)
        EXPECT_NE(ui.GridGames->presentation()->rowBackground(r), kLime);
    EXPECT_EQ(w.gamesModel().cell(0, 0), "1");
    // Comparing with the model's own cell keeps the test independent of which game comes first in
    // the table.
    EXPECT_EQ(w.selectedGame(), w.gamesModel().cell(0, "GG_Game"));

    // The start-up variant of the rescale pass.
    EXPECT_EQ(ui.GridGames->columnWidth(1), 180);
    EXPECT_EQ(ui.GridGames->rowHeightPx(), 21);

    // The saved theme becomes active by the one-shot timer.
    EXPECT_TRUE(
        MainWindowFixture::waitUntil([] { return activeVisualStyle() == "Lavender Classico"; }, 2000));
}

// The buttons stand for modes 1, 2 and 3. A saved 7 matches none of them, so no button is checked,
// and the number must survive both loading and saving instead of being reset to the default 1.
TEST(Startup, SearchModeOutsideTheThreeButtonsIsKept) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nTipScanaOkna=7\r\n");
    TForm2& w = f.open();
    EXPECT_EQ(w.sys().TipScanaOkna, 7);
    EXPECT_FALSE(w.ui().rb_po_nazvaniyu_okna->isChecked());
    EXPECT_FALSE(w.ui().rb_po_nazvaniyu_processa->isChecked());
    EXPECT_FALSE(w.ui().rb_scan_vsego_okna->isChecked());
    const core::IniFile ini = f.closeAndReadSettings();
    EXPECT_EQ(ini.readString("System", "TipScanaOkna"), "7");
}

// Goes through all three modes: 2 comes from the file, then clicks lead to 3 and 1. Each click
// must update the record at once and release the button that was on before.
TEST(Startup, SearchModeButtonsSetTheMode) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nTipScanaOkna=2\r\n");
    TForm2& w = f.open();
    EXPECT_TRUE(w.ui().rb_po_nazvaniyu_processa->isChecked());
    w.ui().rb_scan_vsego_okna->click();
    EXPECT_EQ(w.sys().TipScanaOkna, 3);
    EXPECT_FALSE(w.ui().rb_po_nazvaniyu_processa->isChecked());
    w.ui().rb_po_nazvaniyu_okna->click();
    EXPECT_EQ(w.sys().TipScanaOkna, 1);
    // The file began with 2, so reading 1 shows that closing saved the last click.
    EXPECT_EQ(f.closeAndReadSettings().readString("System", "TipScanaOkna"), "1");
}

TEST(Shutdown, CleanExitWritesItsKeysAndLeavesTheAccountKeys) {
    MainWindowFixture f;
    // The seed mixes keys that shutdown rewrites with account keys it must leave alone. It goes
    // through fromUtf8 because the login is in Cyrillic. LoadGamePreset deliberately differs from
    // Select_Games, so that a rewrite can be told from an untouched value.
    const QString settings = QString::fromUtf8(
        "[System]\r\nToken=tok-1\r\nLogin=игрок\r\nPass=secret-2\r\nAutologin=true\r\nGameLangText=RUS+"
        "ENG\r\n"
        "Select_Games=2\r\nLoadGamePreset=9\r\nSelect_Voice=3\r\n[Voices]\r\nGridVoice=old\r\n");
    f.writeSettings(settings);
    TForm2& w = f.open();
    // Gives the window a known position, which must come back as Left 40 and Top 30.
    w.move(40, 30);
    const core::IniFile ini = f.closeAndReadSettings();

    EXPECT_EQ(ini.readString("System", "Select_Games"), "2");
    // The seeded 9 is replaced by the selected games row, 2.
    EXPECT_EQ(ini.readString("System", "LoadGamePreset"), "2");
    EXPECT_EQ(ini.readString("System", "Select_Voice"), "3");
    EXPECT_TRUE(ini.keyExists("Voices", "GridVoice"));
    // With "x" as the fallback, an empty result means that the key is there with an empty value. A
    // missing key would give "x", and an unchanged one would give "old".
    EXPECT_EQ(ini.readString("Voices", "GridVoice", "x"), "");
    EXPECT_TRUE(ini.keyExists("Form", "Top"));
    EXPECT_TRUE(ini.keyExists("Form", "Left"));
    EXPECT_EQ(ini.readString("Form", "Left"), "40");
    EXPECT_EQ(ini.readString("Form", "Top"), "30");
    // From here to GameLangText the values must equal the seed exactly, including the Cyrillic
    // login and the plus sign in the language list.
    EXPECT_EQ(ini.readString("System", "Token"), "tok-1");
    EXPECT_EQ(ini.readString("System", "Login"), QString::fromUtf8("игрок"));
    EXPECT_EQ(ini.readString("System", "Pass"), "secret-2");
    EXPECT_EQ(ini.readString("System", "Autologin"), "true");
    EXPECT_EQ(ini.readString("System", "GameLangText"), "RUS+ENG");
    // The seed had no Theme or HotKeys section, so these two values are defaults that shutdown
    // wrote out.
    EXPECT_EQ(ini.readString("Theme", "Theme_name"), "Lavender Classico");
    EXPECT_EQ(ini.readString("HotKeys", "cbb_key"), "1");
}

TEST(Startup, MissingSettingsFileLoadsNothingAndShutdownCreatesIt) {
    MainWindowFixture f;
    f.removeSettings();
    TForm2& w = f.open();
    // Comparing the whole list also proves that exactly one message was shown.
    EXPECT_EQ(f.messages, QStringList{QString::fromUtf8("Файл \\sys\\system.ini не найден!")});
    EXPECT_FALSE(w.startupCompleted());
    EXPECT_EQ(w.gamesModel().rows(), 0);
    EXPECT_EQ(w.presetModel().rows(), 0);
    EXPECT_FALSE(w.timer("tmr_ChangeTheme")->isActive());
    // The bytes are taken before closing, so that the comparison at the end can reveal any rewrite
    // during shutdown.
    const QByteArray gamesBefore = f.folder.read("presets/Games.csv");

    const core::IniFile ini = f.closeAndReadSettings();
    EXPECT_TRUE(QFile::exists(f.folder.file("sys/system.ini")));
    // The file the next start reads holds usable values, not blanks.
    EXPECT_EQ(ini.readString("System", "LangVoice"), "RUS");
    EXPECT_EQ(ini.readString("System", "TipScanaOkna"), "1");
    EXPECT_EQ(ini.readString("System", "MaxSpeedProcess"), "100");
    EXPECT_EQ(ini.readString("Theme", "Theme_name"), "Lavender Classico");
    EXPECT_TRUE(ini.keyExists("Form", "Top"));
    // Shutdown writes usable defaults but must not invent a token that was never loaded.
    EXPECT_FALSE(ini.keyExists("System", "Token"));
    EXPECT_EQ(f.folder.read("presets/Games.csv"), gamesBefore) << "an unloaded games table is not rewritten";
}

TEST(Startup, MissingGamesTableShowsTheErrorAndStops) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nToken=t\r\n");
    // The table has to go before open(), which is when the window tries to load it.
    QFile::remove(f.folder.file("presets/Games.csv"));
    TForm2& w = f.open();
    // Must stop the test on a mismatch, because first() below needs a list that is not empty.
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_TRUE(f.errors.first().contains("Games.csv")) << f.errors.first().toStdString();
    EXPECT_FALSE(w.startupCompleted());
    EXPECT_EQ(w.gamesModel().rows(), 0);
    EXPECT_FALSE(w.timer("tmr_ChangeTheme")->isActive());
    // Called only for the effect of closing. If shutdown saved the empty model, it would create
    // the missing table again, and the next check would catch that.
    f.closeAndReadSettings();
    EXPECT_FALSE(QFile::exists(f.folder.file("presets/Games.csv")));
}

TEST(GameView, RefreshShowsTheGamesPanelAndPreset) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nToken=t\r\n");
    TForm2& w = f.open();
    const MainWindowUi& ui = w.ui();

    struct Case {
        const char* game;
        const char* panel; // nullptr: no panel
        bool hasPreset;
    };
    // The order matters too: Fallout 4 has no preset and follows Red Dead Redemption 2, which has
    // one, so its case also proves that the old preset rows are cleared. The two Divinity titles
    // share a panel although one title is the beginning of the other.
    const Case cases[] = {
        {"Divinity - Original Sin 2", "pnl_DOS", false},
        {"Divinity - Original Sin", "pnl_DOS", false},
        {"Red Dead Redemption 2", nullptr, true},
        {"Fallout 4", "pnl_BethINI", false},
        {"Neverwinter Nights Enhanced Edition", "pnl_Neverwinter", false},
        {"Dying Light", "pnl_DyingLight", false},
        {"The Elder Scrolls Online", "pnl_modTESO", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        const int row = gameRow(w, QString::fromUtf8(c.game));
        ASSERT_GE(row, 0);
        // The refresh takes its row from the settings record, so the record is changed first and
        // no click is simulated.
        w.sys().Select_Games = row;
        w.gameViewRefresh(*ui.GridSetVoice);
        EXPECT_EQ(w.selectedGame(), QString::fromUtf8(c.game));
        // isVisibleTo() judges a panel relative to the window, so the result does not depend on
        // the window being on screen. For a game without a panel the null pointer ends the
        // condition before any name is compared, and every panel must be hidden.
        for (QFrame* p : ui.gamePanels())
            EXPECT_EQ(p->isVisibleTo(&w), c.panel && p->objectName() == c.panel)
                << p->objectName().toStdString();
        EXPECT_EQ(w.presetModel().rows() > 0, c.hasPreset);
        // The page name joins the voice language, here the default RUS, with the game's title.
        EXPECT_EQ(ui.Chromium1->url().toLocalFile(),
                  f.folder.file("sys/htm/RUS_" + QString::fromUtf8(c.game) + ".htm"));
        // Column 0 counts from 1, so row 0 shows "1". The loop does nothing for a game without a
        // preset.
        for (int r = 0; r < w.presetModel().rows(); ++r)
            EXPECT_EQ(w.presetModel().cell(r, 0), QString::number(r + 1));
    }
}

TEST(GameView, PresetReloadTimerRefreshesOnce) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nToken=t\r\n");
    TForm2& w = f.open();
    const int rdr = gameRow(w, "Red Dead Redemption 2");
    ASSERT_GE(rdr, 0);
    MainWindowFixture::processEventsFor(300); // let the start-up timers run
    // Changing the record alone does not refresh the view. The timer started below has to do that,
    // so a later change of selectedGame() is its work.
    w.sys().Select_Games = rdr;
    QTimer* t = w.timer("tmr_LoadPresetToGrid");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->interval(), 100);
    t->start();
    EXPECT_TRUE(
        MainWindowFixture::waitUntil([&] { return w.selectedGame() == "Red Dead Redemption 2"; }, 2000));
    // The timer must be idle after one refresh, otherwise the preset would be reloaded every 100
    // ms.
    EXPECT_FALSE(t->isActive());
    EXPECT_GT(w.presetModel().rows(), 0);
}

TEST(MainWindow, GamepadBoxEnablesTheTwoPlayerBox) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\n");
    TForm2& w = f.open();
    QCheckBox* pad = w.ui().cb_gamepad;
    QCheckBox* two = w.ui().cb_DOS1_2players;
    EXPECT_FALSE(two->isEnabled());
    pad->click();
    EXPECT_TRUE(two->isEnabled());
    two->click();
    EXPECT_TRUE(two->isChecked());
    // Switching the gamepad off must also clear the dependent box, so that no ticked option is
    // left behind where the user cannot change it.
    pad->click();
    EXPECT_FALSE(two->isEnabled());
    EXPECT_FALSE(two->isChecked());
}

TEST(MainWindow, StartStopButtonRunsTheScanLoopOrAnInstalledHandler) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\n");
    TForm2& w = f.open();
    // The scan loop is the button's handler. A game without a scan profile
    // (a title added to the games table by hand) says so in the log and
    // leaves the window idle, ready for another game.
    w.gamesModel().setCell(0, 1, QStringLiteral("Своя игра"));
    // The arguments are column, then row: this selects row 0, whose title has just been replaced.
    w.GridGamesSelect(1, 0);
    ASSERT_EQ(w.selectedGame(), QStringLiteral("Своя игра"));
    // The handler runs inside click(), so the idle state can be checked straight afterwards
    // without waiting.
    w.ui().TsBtn_Start->click();
    EXPECT_EQ(w.ui().TsBtn_Start->text(), QString::fromUtf8("СТАРТ     "));
    EXPECT_TRUE(w.ui().GridGames->isEnabled());
    EXPECT_EQ(w.scanState(), QStringLiteral("off"));
    EXPECT_TRUE(w.ui().mmo_log->toPlainText().contains(QStringLiteral("Своя игра")));

    int clicks = 0;
    w.setStartStopHandler([&] { ++clicks; });
    w.ui().TsBtn_Start->click();
    w.clickStartStop();
    // An installed handler takes the place of the scan loop for both routes, the real button and
    // clickStartStop(), hence two calls.
    EXPECT_EQ(clicks, 2);
}

TEST(MainWindow, ThemeTimerAppliesOnlyKnownStyles) {
    struct Case {
        const char* saved;
        const char* active;
    };
    // An unknown name must leave Aqua Light Slate active, yet still be kept in the record and the
    // file as the user's saved choice.
    const Case cases[] = {{"Glow", "Glow"}, {"No Such Style", "Aqua Light Slate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // Without this, Glow from the first case would still be active when the second one starts.
        activateVisualStyle(kStartVisualStyle);
        MainWindowFixture f;
        f.writeSettings(QStringLiteral("[Theme]\r\nTheme_name=%1\r\n").arg(c.saved));
        TForm2& w = f.open();
        // Waits for the timer to stop and not for a style, because an unknown name brings no new
        // style to wait for.
        EXPECT_TRUE(
            MainWindowFixture::waitUntil([&] { return !w.timer("tmr_ChangeTheme")->isActive(); }, 2000));
        EXPECT_EQ(activeVisualStyle(), c.active);
        EXPECT_EQ(w.sys().Theme_name, c.saved);
        EXPECT_EQ(f.closeAndReadSettings().readString("Theme", "Theme_name"), c.saved);
    }
    // Puts the shared style back for the tests that run later in this process.
    activateVisualStyle(kStartVisualStyle);
}

} // namespace
} // namespace glx::ui::test

namespace glx::ui::test {
namespace {

TEST(StartupAudio, SavedDefaultDeviceKeepsTheDefaultAndAsksForAChoice) {
    MainWindowFixture f;
    f.writeSettings(
        QString::fromUtf8("[System]\r\nSelect_Voice=42\r\n[AudioOut]\r\nAudioOut_name=По умолчанию\r\n"));
    TForm2& w = f.open();
    EXPECT_TRUE(w.startupCompleted());
    EXPECT_EQ(w.sys().AudioOut_id, 0);
    EXPECT_EQ(w.ui().lbl_inf_audioout->text(), QString::fromUtf8("В настройках выберете аудиоустройство!"));
    EXPECT_TRUE(w.workersRunning());
    // A saved voice row beyond the catalogue falls back to row 0.
    EXPECT_EQ(w.sys().Select_Voice, 0);
    // Six rows make 0 to 5 the valid range, so the saved 42 lies outside it.
    ASSERT_EQ(w.voiceModel().rows(), 6);
    EXPECT_EQ(w.ui().GridVoice->presentation()->rowBackground(0), kLime);
    const core::IniFile ini = f.closeAndReadSettings();
    EXPECT_EQ(ini.readString("AudioOut", "AudioOut_name"), QString::fromUtf8("По умолчанию"));
    EXPECT_EQ(ini.readString("System", "Select_Voice"), "0");
}

TEST(StartupAudio, WorkersRunOnlyAfterAFullStartupAndStopAtClose) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nSelect_Voice=3\r\n");
    TForm2& w = f.open();
    EXPECT_TRUE(w.workersRunning());
    EXPECT_EQ(w.ui().GridVoice->presentation()->rowBackground(3), kLime);
    EXPECT_NE(w.voicePipeline(), nullptr);
    // Closes the window without destroying it, so that its workers and pipeline can still be
    // queried.
    w.formClose();
    EXPECT_FALSE(w.workersRunning());
    EXPECT_EQ(w.voicePipeline(), nullptr);

    // A second window, opened without settings, stops early in start-up and must create neither
    // workers nor an audio engine.
    MainWindowFixture missing;
    missing.removeSettings();
    TForm2& m = missing.open();
    EXPECT_FALSE(m.workersRunning());
    EXPECT_EQ(m.audioEngine(), nullptr);
}

} // namespace
} // namespace glx::ui::test

namespace glx::ui::test {
namespace {

TEST(StartupAudio, SavedDeviceNameSelectsThatDevice) {
    if (!pulseUnavailableReason().isEmpty()) GTEST_SKIP() << pulseUnavailableReason().toStdString();
    MainWindowFixture f;
    f.writeSettings("[AudioOut]\r\nAudioOut_name=" + kTestSinkDescription + "\r\n");
    TForm2& w = f.open();
    const QStringList devices = voice::audio::AudioEngine::outputDevices();
    const int index = devices.indexOf(kTestSinkDescription);
    // Index 0 is the default device and indexOf() gives -1 for an unknown name, so a real match is
    // at least 1.
    ASSERT_GE(index, 1) << devices.join(", ").toStdString();
    EXPECT_EQ(w.sys().AudioOut_id, index);
    EXPECT_EQ(w.ui().lbl_inf_audioout->text(),
              QString::fromUtf8("Звук будет через: ") + kTestSinkDescription);

    // A name that no longer matches a device keeps the default device.
    MainWindowFixture gone;
    gone.writeSettings("[AudioOut]\r\nAudioOut_name=Unplugged USB\r\n");
    TForm2& g = gone.open();
    EXPECT_EQ(g.sys().AudioOut_id, 0);
    EXPECT_EQ(g.ui().lbl_inf_audioout->text(), QString::fromUtf8("В настройках выберете аудиоустройство!"));
}

} // namespace
} // namespace glx::ui::test

namespace glx::ui::test {
namespace {

// The two bad rows are treated differently. Games row 99 selects nothing and is saved again as 99,
// while voice row -3 becomes 0 in the record and in the file.
TEST(Startup, RowsOutsideTheGridsDoNotBreakTheStartup) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nSelect_Games=99\r\nSelect_Voice=-3\r\n");
    TForm2& w = f.open();
    EXPECT_TRUE(w.startupCompleted());
    EXPECT_TRUE(f.errors.isEmpty());
    EXPECT_EQ(w.selectedGame(), "");
    EXPECT_EQ(w.presetModel().rows(), 0);
    for (QFrame* p : w.ui().gamePanels())
        EXPECT_FALSE(p->isVisibleTo(&w));
    EXPECT_EQ(w.sys().Select_Voice, 0);
    const core::IniFile ini = f.closeAndReadSettings();
    EXPECT_EQ(ini.readString("System", "Select_Games"), "99") << "the saved choice is kept as it was";
    EXPECT_EQ(ini.readString("System", "Select_Voice"), "0");
}

} // namespace
} // namespace glx::ui::test
