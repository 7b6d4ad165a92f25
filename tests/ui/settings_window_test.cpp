// The program settings window over a real main window: the values it edits
// in the settings record, the hotkey flag, the device check sound and the
// process priority.
#include "main_window_fixture.h"
#include "wav_util.h"

#include "ui/key_codes.h"
#include "ui/key_state.h"
#include "ui/settings_window.h"
#include "ui/settings_window_priority.h"
#include "ui/visual_styles.h"
#include "voice/audio/audio_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glx::ui::test {
namespace {

// Gives each test its own settings folder and a folder for recorded sound. Tests call open() once
// with the extra settings they need, then reach the settings window through the main window it
// returns.
class SettingsWindowTest : public ::testing::Test {
protected:
    // Set before open() creates the main window, so the variable is in place for whatever the
    // program starts. The trailing slash makes the value a folder prefix, the same form the
    // channel check passes to setWavSink.
    void SetUp() override { qputenv("GLOSSIVOX_WAV_SINK", (sinkDir.path() + "/").toLocal8Bit()); }
    void TearDown() override { qunsetenv("GLOSSIVOX_WAV_SINK"); }

    TForm2& open(const QString& extra = {}) {
        // The extra text lands behind the [System] keys: without a section header it adds to
        // [System], with one it starts a new section.
        f.writeSettings("[System]\r\nToken=t\r\nMaxSpeedProcess=300\r\nchk_SkorostSrabativaniya=1\r\n" +
                        extra);
        TForm2& w = f.open();
        w.show();
        return w;
    }

    // Declared before the main window fixture and therefore destroyed after it, so the folder
    // outlives the window that may write there.
    QTemporaryDir sinkDir;
    MainWindowFixture f;
};

// Samples pin texts to virtual-key codes, and three positions pin the order: "Q" at 10 and "inset"
// at 36 leave 26 places from "Q" up to "inset".
TEST(HotkeyList, EightyNineEntriesInOrderEachWithAKeyThePollCanSee) {
    const QVector<HotkeyEntry>& list = hotkeyList();
    ASSERT_EQ(list.size(), 89);
    const std::vector<std::pair<QString, int>> samples = {
        {"1", 0x31},         {"0", 0x30},        {"Q", 0x51},        {"M", 0x4D},        {"inset", 0x2D},
        {"page down", 0x22}, {"numpad /", 0x6F}, {"numpad 5", 0x65}, {"numpad .", 0x6E}, {"F1", 0x70},
        {"F12", 0x7B},       {"~", 0xC0},        {"←", 0x08},        {"caps", 0x14},     {"\\", 0xDC},
        {"shift", 0x10},     {"/", 0xBF}};
    for (const auto& [text, code] : samples) {
        // The lookup returns null for an unknown text, so the ASSERT has to come before the code
        // is read.
        const HotkeyEntry* e = findHotkeyByText(text);
        ASSERT_NE(e, nullptr) << text.toStdString();
        EXPECT_EQ(e->virtualKey, code) << text.toStdString();
    }
    EXPECT_EQ(QString::fromUtf8(list[10].text), "Q");
    EXPECT_EQ(QString::fromUtf8(list[36].text), "inset");
    EXPECT_EQ(QString::fromUtf8(list.last().text), "/");
    EXPECT_EQ(findHotkeyByText("numpad5"), nullptr);
    EXPECT_EQ(findHotkeyByText("q"), nullptr) << "exact match only";
    // A key that can be chosen must be one the global hotkey can detect.
    for (const HotkeyEntry& e : list)
        EXPECT_FALSE(keysymsForVirtualKey(e.virtualKey).isEmpty()) << e.text;
}

TEST(ScanPacing, TrackBarSnapsToMultiplesOfFifty) {
    // Nearest multiple, with the halfway point going up: 124 / 50 = 2.48 gives 100, 125 / 50 = 2.5
    // gives 150, and 976 / 50 = 19.52 gives 1000.
    const std::pair<int, int> cases[] = {{137, 150}, {124, 100},   {125, 150},
                                         {100, 100}, {1000, 1000}, {976, 1000}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(snapScanPacing(in), out) << in;
}

// Contrasts two ways into the same window. The label merely shows it, while the button also fills
// the boxes and switches the hotkey off until the window closes.
TEST_F(SettingsWindowTest, SettingsButtonFillsTheWindowAndHoldsTheHotkeyUntilItCloses) {
    TForm2& w = open("[HotKeys]\r\nKey=0\r\ncbb_key=1\r\n");
    EXPECT_TRUE(w.hotkeyEnabled());

    // Through the output-device label first: shown, not refilled, the hotkey
    // stays on.
    Q_EMIT w.ui().lbl_inf_audioout->clicked();
    // This pointer is used again after close(), so closing has to hide the window and keep the
    // object alive.
    TFSettingProgramm* s = w.settingsWindow();
    ASSERT_TRUE(s->isVisible());
    EXPECT_EQ(s->ui().cb_AudioOut->count(), 0)
        << "the device box is empty before the settings button filled it";
    EXPECT_TRUE(w.hotkeyEnabled());
    s->close();

    w.ui().btn42->click();
    ASSERT_TRUE(s->isVisible());
    EXPECT_FALSE(w.hotkeyEnabled());
    const QRect main = w.frameGeometry();
    const QRect mine = s->frameGeometry();
    // Two pixels of tolerance, because QRect::center() works in whole pixels and loses the half of
    // an even size.
    EXPECT_LE(std::abs(mine.center().x() - main.center().x()), 2);
    EXPECT_LE(std::abs(mine.center().y() - main.center().y()), 2);

    const SettingsWindowUi& ui = s->ui();
    EXPECT_EQ(ui.cb_AudioOut->itemText(0), "По умолчанию");
    EXPECT_EQ(ui.cb_AudioOut->currentIndex(), 0);
    EXPECT_EQ(ui.cbb_key->currentText(), "1");
    // The file holds Key=0 beside cbb_key=1. The record ends up with 0x31, the code that belongs
    // to the name, so the name wins over the stored number.
    EXPECT_EQ(w.sys().Key, 0x31) << "the key shown is the key in use";
    EXPECT_EQ(ui.trck_MaxSpeedProcess->value(), 300);
    EXPECT_EQ(ui.lbl_MaxSpeedProcess->text(), "300 мс.");
    EXPECT_TRUE(ui.chk_SkorostSrabativaniya->isChecked());
    // The settings text above names no priority, and the box shows the caption of
    // kDefaultPriorityIndex.
    EXPECT_EQ(ui.cbb_prioritet->currentText(), "Выше среднего");

    s->close();
    EXPECT_TRUE(w.hotkeyEnabled());
}

// Follows each edit from the control to the record, then closes the program and reads the same
// values back from the file.
TEST_F(SettingsWindowTest, EditedValuesGoToTheSettingsRecordAndTheFile) {
    TForm2& w = open("[HotKeys]\r\nKey=0\r\ncbb_key=1\r\n");
    w.openSettingsWindow(true);
    TFSettingProgramm* s = w.settingsWindow();
    const SettingsWindowUi& ui = s->ui();

    // The track bar dragged to 137 stands at 150; 124 gives 100.
    for (const auto& [drag, stands] : {std::pair{137, 150}, std::pair{124, 100}, std::pair{1000, 1000}}) {
        // The snapped value is expected as soon as setValue() returns, with no event loop in
        // between. Bar, record and label must agree on it.
        ui.trck_MaxSpeedProcess->setValue(drag);
        EXPECT_EQ(ui.trck_MaxSpeedProcess->value(), stands);
        EXPECT_EQ(w.sys().MaxSpeedProcess, stands);
        EXPECT_EQ(ui.lbl_MaxSpeedProcess->text(), QString::number(stands) + " мс.");
    }

    // "numpad 5" chosen from the list; then "Ж" typed, which names no key
    // and chooses nothing.
    const auto choose = [&](const QString& text) {
        // Qt does not emit textActivated when code changes the index, so the signal is sent by
        // hand to stand for a choice made by a person.
        ui.cbb_key->setCurrentIndex(ui.cbb_key->findText(text));
        Q_EMIT ui.cbb_key->textActivated(text);
    };
    choose("numpad 5");
    EXPECT_EQ(w.sys().Key, 0x65);
    EXPECT_EQ(w.sys().cbb_key, "numpad 5");
    QTest::sendKeyEvent(QTest::Click, ui.cbb_key, Qt::Key_unknown, QStringLiteral("Ж"), Qt::NoModifier);
    EXPECT_EQ(w.sys().Key, 0x65);
    EXPECT_EQ(ui.cbb_key->currentText(), "numpad 5");

    // Keys the desktop takes with Ctrl+Alt are chosen only after a warning.
    struct Owned {
        const char* key;
        QMessageBox::StandardButton answer;
        // The code expected after the answer. "No" leaves 0x65 from the "numpad 5" choice before;
        // "Yes" moves to 'L', which is 0x4C, as letter codes equal their capital ASCII letter.
        int keyAfter;
    };
    for (const Owned& o : {Owned{"F1", QMessageBox::No, 0x65}, Owned{"delete", QMessageBox::No, 0x65},
                           Owned{"L", QMessageBox::Yes, 'L'}}) {
        SCOPED_TRACE(o.key);
        // Emptied in each round, so the count of one below belongs to this key alone.
        f.questions.clear();
        f.answers = {o.answer};
        choose(o.key);
        ASSERT_EQ(f.questions.size(), 1);
        EXPECT_TRUE(f.questions[0].contains(QStringLiteral("Ctrl+Alt+") + o.key))
            << f.questions[0].toStdString();
        EXPECT_EQ(w.sys().Key, o.keyAfter);
        // The expected text is looked up from the code in use, so after a refusal the box must
        // have gone back to "numpad 5" and not keep the refused key.
        EXPECT_EQ(ui.cbb_key->currentText(), QString::fromUtf8(findHotkeyByCode(o.keyAfter)->text));
    }
    f.questions.clear();
    choose("K");
    EXPECT_TRUE(f.questions.isEmpty()) << "a free key is chosen without a question";
    EXPECT_EQ(w.sys().Key, 'K');

    ui.chk_SkorostSrabativaniya->click();
    EXPECT_EQ(w.sys().chk_SkorostSrabativaniya, 0);

    // "По умолчанию" as a person picks it from the box.
    Q_EMIT ui.cb_AudioOut->activated(0);
    EXPECT_EQ(w.sys().AudioOut_id, 0);
    EXPECT_EQ(w.sys().AudioOut_name, "По умолчанию");
    EXPECT_EQ(w.ui().lbl_inf_audioout->text(), "Звук будет через: По умолчанию");

    s->close();
    // The next opening shows the key in use.
    w.openSettingsWindow(true);
    // The ui reference dates from the first opening, so this also relies on the window being
    // reused.
    EXPECT_EQ(ui.cbb_key->currentText(), "K");
    s->close();

    const core::IniFile ini = f.closeAndReadSettings();
    // The code is stored as a decimal number: 'K' is 0x4B, so the file holds 75.
    EXPECT_EQ(ini.readString("HotKeys", "Key", ""), QString::number('K'));
    EXPECT_EQ(ini.readString("HotKeys", "cbb_key", ""), "K");
    // 1000 is the last of the three drags above; the 300 written by open() must be gone.
    EXPECT_EQ(ini.readString("System", "MaxSpeedProcess", ""), "1000");
    EXPECT_EQ(ini.readString("System", "chk_SkorostSrabativaniya", ""), "0");
}

// A device unplugged after the window filled its box: choosing it says so
// and keeps the device in use, instead of choosing whatever now stands at
// its place in the list.
TEST_F(SettingsWindowTest, DeviceGoneSinceTheBoxWasFilledIsSaidAndNotSwapped) {
    TForm2& w = open();
    w.openSettingsWindow(true);
    TFSettingProgramm* s = w.settingsWindow();
    const SettingsWindowUi& ui = s->ui();
    // Puts the default device in use first, so the checks after the failed choice have a known
    // state to compare with.
    Q_EMIT ui.cb_AudioOut->activated(0);
    ASSERT_EQ(w.sys().AudioOut_name, "По умолчанию");
    // An entry that no real device backs stands in for one unplugged after the box was filled.
    ui.cb_AudioOut->insertItem(1, "Наушники USB");
    ui.cb_AudioOut->setCurrentIndex(1);
    Q_EMIT ui.cb_AudioOut->activated(1);
    EXPECT_EQ(f.messages, QStringList{"Устройство «Наушники USB» больше не подключено. Выберите другое."});
    EXPECT_EQ(w.sys().AudioOut_id, 0);
    EXPECT_EQ(w.sys().AudioOut_name, "По умолчанию");
    EXPECT_EQ(w.ui().lbl_inf_audioout->text(), "Звук будет через: По умолчанию");
    // -1 means the entry is gone, so the failed choice has also refilled the box.
    EXPECT_EQ(ui.cb_AudioOut->findText("Наушники USB"), -1) << "the box shows the devices there are";
    EXPECT_EQ(ui.cb_AudioOut->currentText(), "По умолчанию");
}

TEST_F(SettingsWindowTest, ThemeButtonRestylesAndIsRemembered) {
    TForm2& w = open();
    // The window is created here without being opened; the theme buttons answer click() while it
    // is hidden.
    TFSettingProgramm* s = w.settingsWindow();
    EXPECT_TRUE(s->ui().rb_them_1->isChecked()) << "the saved theme shows as chosen";
    s->ui().rb_them_8->click();
    EXPECT_EQ(activeVisualStyle(), "Tablet Dark");
    EXPECT_EQ(w.sys().Theme_name, "Tablet Dark");
    // checkTheme goes the other way round from a click: from a name it selects the matching button
    // and applies the style. The unknown name below leaves the active style as it was.
    s->checkTheme("Lavender Classico");
    EXPECT_TRUE(s->ui().rb_them_1->isChecked());
    EXPECT_EQ(activeVisualStyle(), "Lavender Classico");
    s->checkTheme("No Such Theme");
    EXPECT_EQ(activeVisualStyle(), "Lavender Classico");
}

TEST_F(SettingsWindowTest, ChannelCheckPlaysTheCheckSoundOnTheDeviceInUse) {
    TForm2& w = open();
    voice::audio::AudioEngine* engine = w.audioEngine();
    ASSERT_NE(engine, nullptr);
    engine->setWavSink(sinkDir.path() + "/", 0.0);
    engine->initialiseDevice(0);
    // Deliberately far from neutral, so that the "100" and "1.00" read after the click can have
    // come from the check itself.
    engine->applySoundSettings("50", "1.5", "3", "0", "0", "0");
    w.openSettingsWindow(true);
    w.settingsWindow()->ui().Button9->click();
    EXPECT_EQ(engine->record().lblVolum, "100") << "the check plays with neutral settings";
    EXPECT_EQ(engine->record().lblTemp, "1.00");
    ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return engine->isFinished(); }, 10000));
    engine->stopSound();
    const QStringList files = wavFilesIn(sinkDir.path());
    ASSERT_EQ(files.size(), 1);
    const WavSamples wav = readWav(sinkDir.path() + "/" + files[0]);
    // Guards the division below. Samples divided by rate give the length in seconds, so the level
    // is measured over the whole recording: 88200 samples at 44100 Hz span 0 to 2.0. A silent file
    // would fall below -45 dB.
    ASSERT_GT(wav.rateHz, 0);
    EXPECT_GT(rmsDb(wav.channel0, 0, double(wav.channel0.size()) / wav.rateHz, wav.rateHz), -45.0);
    EXPECT_TRUE(f.errors.isEmpty());

    // A missing check sound is reported, not swallowed.
    QFile::remove(f.folder.file("sys/sounds/RUS_AudioOut.mp3"));
    w.settingsWindow()->ui().Button9->click();
    // The list was empty just before, so this single entry comes from the second click.
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_TRUE(f.errors[0].contains("RUS_AudioOut.mp3"));
}

TEST_F(SettingsWindowTest, IndicatorsLightWhileTheirKeysAreHeld) {
    TForm2& w = open();
    w.paintHotkeyIndicators(true, false, true); // before the window exists: nothing happens
    TFSettingProgramm* s = w.settingsWindow();
    s->show();
    const QColor face = s->palette().color(QPalette::Button);
    auto colourOf = [&](QFrame* p) {
        // grab() paints the widget straight into a picture, so no screen and no waiting for a
        // paint event are needed.
        const QImage img = p->grab().toImage();
        return img.pixelColor(img.width() / 2, 2);
    };
    w.paintHotkeyIndicators(true, false, true);
    EXPECT_EQ(colourOf(s->ui().pnl_1), QColor(0, 255, 0));
    EXPECT_EQ(colourOf(s->ui().pnl_2), face);
    EXPECT_EQ(colourOf(s->ui().pnl_3), QColor(0, 255, 0));
    // The inverse pattern shows that a lamp goes out again as well as lighting up.
    w.paintHotkeyIndicators(false, true, false);
    EXPECT_EQ(colourOf(s->ui().pnl_1), face);
    EXPECT_EQ(colourOf(s->ui().pnl_2), QColor(0, 255, 0));
}

// Nice levels per entry; raising needs a right the test process may have
// (root in CI), so the refusal is tried in a child that gives it up.
TEST(ProcessPriority, EntriesMapToNiceLevelsAndARefusalIsExplained) {
    // In index order from weakest to strongest: a higher nice level means less processor time, so
    // 19 comes first and -20 last.
    const int expected[] = {19, 10, 0, -5, -10, -20};
    for (int i = 0; i < kPriorityLevelCount; ++i)
        EXPECT_EQ(priorityLevel(i).nice, expected[i]);
    EXPECT_EQ(priorityLevel(kDefaultPriorityIndex).caption, "Выше среднего");

    // Test expectations made in the child would not reach this process. The pipe brings back the
    // message text, and the exit code says which step failed.
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        // Lowering is always allowed; then no right to raise again.
        PriorityResult low = applyProcessPriority(1);
        // The child leaves through _exit, which skips the exit handlers and destructors it
        // inherited from the test process. Each failing step has its own code, 2 to 8; 0 means the
        // raise was refused and the level stayed at 10.
        if (!low.ok || currentNiceLevel() != 10) _exit(2);
        // On Linux the strongest nice level allowed is 20 minus this limit. With 0 that is 20,
        // beyond the weakest level 19, so no raise is possible.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_NICE, &none);
        // Root may raise in spite of the limit, so the child gives root up too. The group goes
        // first, because after setuid the right to change it is gone.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        // Going lower still could not be undone: the window warns first;
        // raising needs no warning (it is refused with a message instead).
        if (!priorityOneWayWarning(0).contains(QStringLiteral("Низкий"))) _exit(7);
        if (!priorityOneWayWarning(2).isEmpty()) _exit(8);
        // Entry 4 is nice -10, a raise from the current 10, and it has to be refused.
        const PriorityResult high = applyProcessPriority(4);
        const QByteArray msg = high.message.toUtf8();
        if (write(pipeFd[1], msg.constData(), static_cast<size_t>(msg.size())) < 0) _exit(4);
        _exit(high.ok ? 5 : (currentNiceLevel() == 10 ? 0 : 6));
    }
    // While this copy of the write end stays open, read() would never report the end of the data
    // and the loop below would hang.
    close(pipeFd[1]);
    QByteArray message;
    char buf[512];
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;)
        message.append(buf, n);
    close(pipeFd[0]);
    int status = 0;
    // Waiting after the pipe is drained means the child cannot be stuck on a full pipe while the
    // parent waits for it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the refused raise must fail and leave the level";
    EXPECT_TRUE(QString::fromUtf8(message).contains("нет права")) << message.toStdString();
    EXPECT_TRUE(QString::fromUtf8(message).contains("Высокий"));

    if (getuid() == 0) {
        EXPECT_TRUE(priorityOneWayWarning(0).isEmpty()) << "with the right the way back stays open";
        // With the right every thread gets the level, and back.
        PriorityResult r = applyProcessPriority(4);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(currentNiceLevel(), -10);
        // Entry 2 is nice 0, so later tests in this process do not run at the raised level.
        EXPECT_TRUE(applyProcessPriority(2).ok);
        EXPECT_EQ(currentNiceLevel(), 0);
    }
}

} // namespace
} // namespace glx::ui::test
