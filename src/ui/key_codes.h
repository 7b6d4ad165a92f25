#pragma once

#include <QString>
#include <QVector>

namespace glx::ui {

// One entry of the hotkey's key list: the text the settings window's key box
// shows and the Windows virtual-key code stored as `Key` in the settings
// file. The hotkey poll finds the key's X11 keysyms with
// keysymsForVirtualKey() (key_state.h).
struct HotkeyEntry {
    const char* text; // UTF-8
    int virtualKey;
};

// The 89 entries of the key box, in list order.
const QVector<HotkeyEntry>& hotkeyList();

// The entry whose text equals `text` exactly, or nullptr.
const HotkeyEntry* findHotkeyByText(const QString& text);

} // namespace glx::ui
