#pragma once

namespace glx::launcher {

// Process set-up before the QApplication exists (main thread, at start):
// a private XDG_RUNTIME_DIR (mode 0700) when none is usable; the embedded
// browser without GPU and background traffic, and without its sandbox when
// running as root (the sandbox refuses to start as root); shared OpenGL
// contexts; and GLOSSIVOX_ACCOUNTS=1, so that the bundled server started by
// the launcher, or later by Murmurix started from it, asks every speech
// request for the account's token.
void prepareLauncherEnvironment();

} // namespace glx::launcher
