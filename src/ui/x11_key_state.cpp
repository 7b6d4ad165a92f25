/*
 * Tells whether a key, named by a virtual-key number, is held down on an X11 keyboard. Opening the
 * source connects to the server and builds a table from keysyms to keycodes; later sample() takes
 * a snapshot of the whole keyboard and down() reads only that snapshot. Callers must therefore
 * call sample() first, and several down() calls after one sample() describe the same moment. A
 * number becomes one or more keysyms, each keysym its keycodes, and one pressed keycode is enough.
 */
#include "ui/key_state.h"

#include <QHash>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>

namespace glx::ui {

// The keysyms are alternatives, so either Shift answers for 0x10. An unmapped number gives an
// empty list, which down() reports as not pressed.
QVector<std::uint32_t> keysymsForVirtualKey(int vk) {
    if (vk >= '0' && vk <= '9') return {static_cast<std::uint32_t>(XK_0 + (vk - '0'))};
    if (vk >= 'A' && vk <= 'Z') return {static_cast<std::uint32_t>(XK_a + (vk - 'A'))};
    if (vk >= 0x60 && vk <= 0x69) { // keypad digits, with Num Lock on or off
        // Indexed by digit, so the order matters: 0x67 gives XK_KP_7 and off[7], XK_KP_Home, the
        // same key without Num Lock.
        static const std::uint32_t off[] = {XK_KP_Insert, XK_KP_End,   XK_KP_Down, XK_KP_Next, XK_KP_Left,
                                            XK_KP_Begin,  XK_KP_Right, XK_KP_Home, XK_KP_Up,   XK_KP_Prior};
        return {static_cast<std::uint32_t>(XK_KP_0 + (vk - 0x60)), off[vk - 0x60]};
    }
    // 0x7B gives XK_F1 + 11, which is XK_F12.
    if (vk >= 0x70 && vk <= 0x87) return {static_cast<std::uint32_t>(XK_F1 + (vk - 0x70))};
    switch (vk) {
    case 0x08:
        return {XK_BackSpace};
    case 0x09:
        return {XK_Tab};
    case 0x0D:
        return {XK_Return, XK_KP_Enter};
    case 0x10:
        return {XK_Shift_L, XK_Shift_R};
    case kVkControl:
        return {XK_Control_L, XK_Control_R};
    case kVkMenu:
        // Many layouts turn the right Alt key into AltGr, which yields XK_ISO_Level3_Shift instead
        // of XK_Alt_R.
        return {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R, XK_ISO_Level3_Shift};
    case 0x13:
        return {XK_Pause};
    case 0x14:
        return {XK_Caps_Lock};
    case 0x1B:
        return {XK_Escape};
    case 0x20:
        return {XK_space};
    case 0x21:
        return {XK_Prior};
    case 0x22:
        return {XK_Next};
    case 0x23:
        return {XK_End};
    case 0x24:
        return {XK_Home};
    case 0x25:
        return {XK_Left};
    case 0x26:
        return {XK_Up};
    case 0x27:
        return {XK_Right};
    case 0x28:
        return {XK_Down};
    case 0x2C:
        return {XK_Print};
    case 0x2D:
        return {XK_Insert};
    case 0x2E:
        return {XK_Delete};
    case 0x6A:
        return {XK_KP_Multiply};
    case 0x6B:
        return {XK_KP_Add};
    case 0x6D:
        return {XK_KP_Subtract};
    case 0x6E:
        return {XK_KP_Decimal, XK_KP_Delete};
    case 0x6F:
        return {XK_KP_Divide};
    case 0x90:
        return {XK_Num_Lock};
    case 0x91:
        return {XK_Scroll_Lock};
    case 0xBA:
        return {XK_semicolon};
    case 0xBB:
        return {XK_equal};
    case 0xBC:
        return {XK_comma};
    case 0xBD:
        return {XK_minus};
    case 0xBE:
        return {XK_period};
    case 0xBF:
        return {XK_slash};
    case 0xC0:
        return {XK_grave};
    case 0xDB:
        return {XK_bracketleft};
    case 0xDC:
        return {XK_backslash};
    case 0xDD:
        return {XK_bracketright};
    case 0xDE:
        return {XK_apostrophe};
    default:
        return {};
    }
}

namespace {

using KeyBits = std::array<char, 32>;

// One bit per keycode, 32 bytes for 256 codes: keycode 38 is bit 6 of byte 4.
bool bitSet(const KeyBits& bits, int keycode) {
    return keycode >= 0 && keycode < 256 &&
           (bits[static_cast<std::size_t>(keycode / 8)] >> (keycode % 8) & 1);
}

// XQueryKeymap polling on a connection of its own (the window may run on
// another platform plugin, and the tests use the offscreen one).
class X11KeyState final : public KeyStateSource {
public:
    // Takes over the connection; the destructor closes it.
    explicit X11KeyState(Display* display) : m_display(display) {
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(m_display, &minCode, &maxCode);
        int perCode = 0;
        KeySym* map =
            XGetKeyboardMapping(m_display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
        // Without a mapping the table stays empty and down() answers false for every key.
        if (map) {
            // Every keycode that yields a keysym in any group or level: the
            // key counts whatever the layout (a Russian layout included).
            for (int code = minCode; code <= maxCode; ++code)
                for (int i = 0; i < perCode; ++i) {
                    // The map is flat, perCode entries for each keycode from minCode on: with
                    // minCode 8 and perCode 7, entry 1 of code 10 is map[15].
                    const KeySym sym = map[(code - minCode) * perCode + i];
                    if (sym != NoSymbol) m_codesBySym[static_cast<std::uint32_t>(sym)].append(code);
                }
            XFree(map);
        }
    }
    ~X11KeyState() override { XCloseDisplay(m_display); }

    void sample() override { XQueryKeymap(m_display, m_now.data()); }

    // value() gives an empty list for a keysym the keyboard lacks, so such a key is simply up.
    bool down(int vk) const override {
        for (std::uint32_t sym : keysymsForVirtualKey(vk))
            for (int code : m_codesBySym.value(sym))
                if (bitSet(m_now, code)) return true;
        return false;
    }

private:
    Display* m_display;
    QHash<std::uint32_t, QVector<int>> m_codesBySym;
    // Zeroed, so no key counts as down before the first sample().
    KeyBits m_now{};
};

} // namespace

std::unique_ptr<KeyStateSource> openX11KeyState() {
    Display* d = XOpenDisplay(nullptr);
    // Null means no X server could be reached, so the caller must test the result.
    if (!d) return nullptr;
    return std::make_unique<X11KeyState>(d);
}

} // namespace glx::ui
