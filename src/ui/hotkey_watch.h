#pragma once

namespace glx::ui {

// One reading of the three keys of the hotkey Ctrl+Alt+key.
struct HotkeyReading {
    bool ctrl = false;
    bool alt = false;
    bool key = false;
    bool all() const { return ctrl && alt && key; }
};

// Turns readings of the keyboard, taken every few tens of milliseconds, into
// presses of the hotkey: a press is the moment the whole combination goes
// down, so one press gives one toggle however long it is held, and nothing is
// kept for later once the keys are up. UI thread only.
class HotkeyWatch {
public:
    // Takes one reading; true when the combination has just gone down.
    bool feed(const HotkeyReading& reading);
    // The keys seen down since the previous call (the settings window's
    // indicators, painted less often than the keys are read).
    HotkeyReading takeSeen();

private:
    bool m_comboDown = false;
    HotkeyReading m_seen;
};

} // namespace glx::ui
