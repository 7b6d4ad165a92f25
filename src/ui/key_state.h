#pragma once

#include <QVector>

#include <cstdint>
#include <memory>

namespace glx::ui {

// Windows virtual-key codes of the keys the hotkey uses besides the chosen key.
constexpr int kVkControl = 0x11;
constexpr int kVkMenu = 0x12; // Alt

// X11 keysyms that stand for a Windows virtual-key code (both sides of a
// modifier, both meanings of a keypad key); empty for codes without one.
QVector<std::uint32_t> keysymsForVirtualKey(int vk);

// The state of the keyboard as the whole desktop sees it, whichever window
// has the focus; nothing is grabbed, so the game still gets every key.
class KeyStateSource {
public:
    virtual ~KeyStateSource() = default;
    // Reads the keyboard now; down() answers from this reading until the next.
    virtual void sample() = 0;
    // True when the key was down at the last sample().
    virtual bool down(int vk) const = 0;
};

// The X server of $DISPLAY through XQueryKeymap; null when no X server can
// be opened (the hotkey is then inactive).
std::unique_ptr<KeyStateSource> openX11KeyState();

} // namespace glx::ui
