#include "ui/key_codes.h"

namespace glx::ui {
namespace {

// Digits and letters give the character code of the digit or capital letter;
// "inset" is the Insert key, "←" Backspace, "caps" Caps Lock, and the
// punctuation entries are the keys of a US layout that carry them.
// clang-format off
const QVector<HotkeyEntry> kHotkeys = {
    {"1", 0x31}, {"2", 0x32}, {"3", 0x33}, {"4", 0x34}, {"5", 0x35},
    {"6", 0x36}, {"7", 0x37}, {"8", 0x38}, {"9", 0x39}, {"0", 0x30},
    {"Q", 'Q'}, {"W", 'W'}, {"E", 'E'}, {"R", 'R'}, {"T", 'T'}, {"Y", 'Y'}, {"U", 'U'},
    {"I", 'I'}, {"O", 'O'}, {"P", 'P'}, {"A", 'A'}, {"S", 'S'}, {"D", 'D'}, {"F", 'F'},
    {"G", 'G'}, {"H", 'H'}, {"J", 'J'}, {"K", 'K'}, {"L", 'L'}, {"Z", 'Z'}, {"X", 'X'},
    {"C", 'C'}, {"V", 'V'}, {"B", 'B'}, {"N", 'N'}, {"M", 'M'},
    {"inset", 0x2D}, {"home", 0x24}, {"page up", 0x21}, {"delete", 0x2E}, {"end", 0x23},
    {"page down", 0x22}, {"left", 0x25}, {"up", 0x26}, {"right", 0x27}, {"down", 0x28},
    {"numpad /", 0x6F}, {"numpad *", 0x6A}, {"numpad -", 0x6D}, {"numpad 7", 0x67}, {"numpad 8", 0x68},
    {"numpad 9", 0x69}, {"numpad +", 0x6B}, {"numpad 4", 0x64}, {"numpad 5", 0x65}, {"numpad 6", 0x66},
    {"numpad 1", 0x61}, {"numpad 2", 0x62}, {"numpad 3", 0x63}, {"numpad 0", 0x60}, {"numpad .", 0x6E},
    {"F1", 0x70}, {"F2", 0x71}, {"F3", 0x72}, {"F4", 0x73}, {"F5", 0x74}, {"F6", 0x75},
    {"F7", 0x76}, {"F8", 0x77}, {"F9", 0x78}, {"F10", 0x79}, {"F11", 0x7A}, {"F12", 0x7B},
    {"~", 0xC0}, {"-", 0xBD}, {"+", 0xBB}, {"\xE2\x86\x90", 0x08}, {"tab", 0x09}, {"[", 0xDB},
    {"]", 0xDD}, {"enter", 0x0D}, {"caps", 0x14}, {";", 0xBA}, {"'", 0xDE}, {"\\", 0xDC},
    {"shift", 0x10}, {",", 0xBC}, {".", 0xBE}, {"/", 0xBF},
};
// clang-format on

// Ctrl+Alt+key combinations that Xorg or the common desktops (GNOME, KDE
// Plasma, Xfce, Cinnamon, MATE) take for themselves.
struct DesktopUse {
    int firstKey;
    int lastKey;
    const char* use; // UTF-8
};
const DesktopUse kDesktopUses[] = {
    {0x70, 0x7B, "переключает на текстовую консоль"},
    {0x2E, 0x2E, "вызывает выход из системы"},
    {0x25, 0x28, "переключает рабочие столы"},
    {'T', 'T', "открывает терминал"},
    {'L', 'L', "блокирует экран"},
    {'D', 'D', "сворачивает все окна"},
    {0x09, 0x09, "переключает панели и окна"},
    {0x08, 0x08, "может завершить графический сеанс"},
    {0x6B, 0x6B, "меняет видеорежим экрана"},
    {0x6D, 0x6D, "меняет видеорежим экрана"},
};

constexpr int kDefaultHotkey = 0x31; // "1"

} // namespace

const QVector<HotkeyEntry>& hotkeyList() {
    return kHotkeys;
}

const HotkeyEntry* findHotkeyByText(const QString& text) {
    for (const HotkeyEntry& e : kHotkeys)
        if (text == QString::fromUtf8(e.text)) return &e;
    return nullptr;
}

const HotkeyEntry* findHotkeyByCode(int virtualKey) {
    for (const HotkeyEntry& e : kHotkeys)
        if (e.virtualKey == virtualKey) return &e;
    return nullptr;
}

QString desktopUseOfHotkey(int virtualKey) {
    for (const DesktopUse& d : kDesktopUses)
        if (virtualKey >= d.firstKey && virtualKey <= d.lastKey) return QString::fromUtf8(d.use);
    return {};
}

void settleHotkey(int& virtualKey, QString& text) {
    if (const HotkeyEntry* e = findHotkeyByCode(virtualKey)) {
        text = QString::fromUtf8(e->text);
        return;
    }
    if (virtualKey != 0) return; // a code outside the list, written by hand: kept as it is
    const HotkeyEntry* e = findHotkeyByText(text);
    if (!e) e = findHotkeyByCode(kDefaultHotkey);
    virtualKey = e->virtualKey;
    text = QString::fromUtf8(e->text);
}

} // namespace glx::ui
