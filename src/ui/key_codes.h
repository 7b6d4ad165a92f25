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
// The entry whose code is `virtualKey`, or nullptr.
const HotkeyEntry* findHotkeyByCode(int virtualKey);

// What common Linux desktops do themselves on Ctrl+Alt+key (switch to a
// console, lock the screen, change workspace...), empty when the key is free
// there. Such a combination often never reaches the program.
QString desktopUseOfHotkey(int virtualKey);

// Makes the saved hotkey one that works and shows as it is: a key code of
// the list wins and names the text; a text of the list with no code gives
// the code; neither gives the default key "1".
void settleHotkey(int& virtualKey, QString& text);

} // namespace glx::ui
