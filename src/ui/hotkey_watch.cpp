/*
 * Each reading feeds two independent results: the moment the full combination goes down, and a set
 * of seen keys that takeSeen() empties.
 */
#include "ui/hotkey_watch.h"

namespace glx::ui {

bool HotkeyWatch::feed(const HotkeyReading& reading) {
    m_seen.ctrl = m_seen.ctrl || reading.ctrl;
    m_seen.alt = m_seen.alt || reading.alt;
    m_seen.key = m_seen.key || reading.key;
    const bool wasDown = m_comboDown;
    m_comboDown = reading.all();
    return m_comboDown && !wasDown;
}

HotkeyReading HotkeyWatch::takeSeen() {
    const HotkeyReading seen = m_seen;
    m_seen = {};
    return seen;
}

} // namespace glx::ui
