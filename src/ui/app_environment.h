#pragma once

#include <QString>

namespace glx::ui {

// Process set-up that must happen before the QApplication exists (main
// thread, at program start):
//  - Qt wants a private runtime folder: XDG_RUNTIME_DIR is created (mode
//    0700) under /tmp when unset or missing;
//  - the embedded browser runs without a GPU and without background network
//    traffic, and without its sandbox when the program runs as root (the
//    sandbox refuses to start as root);
//  - the browser's OpenGL contexts are shared (required before QApplication).
// Returns the runtime folder in use.
QString prepareProcessEnvironment();

// Flags added to QTWEBENGINE_CHROMIUM_FLAGS (those already present stay).
QString browserFlags();

// After the QApplication exists: fonts that the window's design names
// (Segoe UI, Tahoma) are mapped onto installed ones, and the start style
// "Aqua Light Slate" becomes active before any window is created.
void prepareApplication();

} // namespace glx::ui
