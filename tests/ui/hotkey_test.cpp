// The global hotkey over a scripted keyboard: one toggle per press of
// Ctrl+Alt+key whatever its length, while idle, while the scan loop runs and
// while the preset editor is open; a press that could not toggle is never
// replayed by a later click.
#include "main_window_fixture.h"

#include "ui/key_state.h"
#include "ui/preset_editor.h"
#include "ui/settings_window.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace glx::ui::test {
namespace {

constexpr int kKey1 = 0x31;

// The keyboard as the test scripts it; the window owns the source, the test
// keeps the set of keys that are down.
class ScriptedKeys final : public KeyStateSource {
public:
    explicit ScriptedKeys(std::shared_ptr<std::set<int>> down) : m_down(std::move(down)) {}
    void sample() override {}
    bool down(int vk) const override { return m_down->count(vk) > 0; }

private:
    std::shared_ptr<std::set<int>> m_down;
};

// Stands in for the scan loop with its shape: Start runs a loop inside the
// handler that pumps events until the scan state is "off"; both paths end
// with the handler's pumped half-second pause.
struct LoopStandIn {
    TForm2& w;
    int starts = 0;
    int stops = 0;

    void operator()() {
        if (w.scanState() != kScanOff) {
            ++stops;
            w.setScanState(kScanOff);
        } else {
            ++starts;
            w.setScanState(kScanOn);
            while (w.scanState() == kScanOn)
                MainWindowFixture::processEventsFor(10);
        }
        // The loop's last cycle and the cue after a Start or Stop.
        MainWindowFixture::processEventsFor(100);
    }
};

enum class Setting { Idle, Scanning, EditorOpen };

struct Press {
    int holdMs;
    int gapMs;
};

struct Case {
    const char* name;
    Setting setting;
    std::vector<Press> presses;
    int toggles; // handler runs caused by the presses
};

// The scan loop runs inside the handler, under whatever called it; the
// presses are therefore played from timers, so they reach the window while
// the loop is on the stack, as a person's presses do.
class HotkeyTest : public ::testing::Test {
protected:
    TForm2& open() {
        f.writeSettings("[System]\r\nToken=t\r\n[HotKeys]\r\nKey=49\r\ncbb_key=1\r\n");
        TForm2& w = f.open();
        w.show();
        w.setKeyStateSource(std::make_unique<ScriptedKeys>(down));
        return w;
    }
    // The keys change and are read at once, so a short press is not at the
    // mercy of the sampling timer on a busy machine; the timer still runs.
    void set(TForm2& w, std::set<int> keys) {
        *down = std::move(keys);
        w.hotkeySample();
    }
    // Plays the presses from `startMs` on; `atEnd` runs after the last gap.
    void play(TForm2& w, const std::vector<Press>& presses, int startMs, std::function<void()> atEnd) {
        int t = startMs;
        for (const Press& p : presses) {
            QTimer::singleShot(t, &w, [this, &w] { set(w, {kVkControl, kVkMenu, kKey1}); });
            t += p.holdMs;
            QTimer::singleShot(t, &w, [this, &w] { set(w, {}); });
            t += p.gapMs;
        }
        QTimer::singleShot(t, &w, std::move(atEnd));
    }

    std::shared_ptr<std::set<int>> down = std::make_shared<std::set<int>>();
    MainWindowFixture f;
};

TEST_F(HotkeyTest, EachPressTogglesOnceWhateverItsLengthAndWhateverIsOpen) {
    const Case cases[] = {
        {"short tap while idle", Setting::Idle, {{40, 700}}, 1},
        {"long hold while idle", Setting::Idle, {{1500, 700}}, 1},
        {"tap while scanning stops and nothing starts later", Setting::Scanning, {{150, 1500}}, 1},
        {"eight presses of 80-300 ms",
         Setting::Idle,
         {{80, 600}, {300, 600}, {120, 600}, {200, 600}, {80, 600}, {300, 600}, {150, 600}, {100, 900}},
         8},
        {"tap while the preset editor is open", Setting::EditorOpen, {{100, 700}}, 1},
        {"two taps while the preset editor is open", Setting::EditorOpen, {{100, 700}, {100, 700}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm2& w = open();
        LoopStandIn loop{w};
        w.setStartStopHandler([&] { loop(); });
        int before = 0;
        int startMs = 0;
        if (c.setting == Setting::Scanning) {
            QTimer::singleShot(0, &w, [&w] { w.clickStartStop(); });
            before = 1;
            startMs = 300;
        } else if (c.setting == Setting::EditorOpen) {
            w.GridGamesSelect(3, 0);
            ASSERT_TRUE(w.presetEditor()->isVisible());
        }
        bool done = false;
        int toggles = -1;
        QString state;
        play(w, c.presses, startMs, [&] {
            toggles = loop.starts + loop.stops - before;
            state = w.scanState();
            w.setScanState(kScanOff); // lets a running loop return
            done = true;
        });
        ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return done && !w.scanLoopRunning(); }, 30000));
        EXPECT_EQ(toggles, c.toggles);
        // An even count of toggles from idle ends idle, an odd one scanning.
        EXPECT_EQ(state, (before + c.toggles) % 2 == 1 ? kScanOn : kScanOff);
        f.closeAndReadSettings();
    }
}

TEST_F(HotkeyTest, PressesWhileDisabledAreNotReplayedByAMouseClick) {
    TForm2& w = open();
    LoopStandIn loop{w};
    w.setStartStopHandler([&] { loop(); });
    // The settings window, opened by its button, only lights the indicators.
    w.openSettingsWindow(true);
    bool done = false;
    play(w, {{120, 200}, {120, 200}, {120, 200}}, 0, [&] { done = true; });
    ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return done; }));
    EXPECT_EQ(loop.starts + loop.stops, 0);
    w.settingsWindow()->close();
    MainWindowFixture::processEventsFor(300);
    EXPECT_EQ(loop.starts + loop.stops, 0);

    // One click on "СТАРТ", later one on "СТОП": one start and one stop.
    QTimer::singleShot(0, &w, [&w] { QTest::mouseClick(w.ui().TsBtn_Start, Qt::LeftButton); });
    QTimer::singleShot(400, &w, [&w] { QTest::mouseClick(w.ui().TsBtn_Start, Qt::LeftButton); });
    done = false;
    QTimer::singleShot(2000, &w, [&] { done = true; });
    ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return done && !w.scanLoopRunning(); }));
    EXPECT_EQ(loop.starts, 1);
    EXPECT_EQ(loop.stops, 1);
    EXPECT_EQ(w.scanState(), kScanOff);
    f.closeAndReadSettings();
}

} // namespace
} // namespace glx::ui::test
