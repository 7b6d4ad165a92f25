#pragma once

#include <QByteArrayList>
#include <QString>

namespace glx::capture {

// True for the file names of Wine's loaders ("wine64-preloader", "wine",
// "wine64"...): /proc/PID/exe of every Windows program run by Wine or Proton
// names one of them, never the game.
bool isWineLoader(const QString& fileName);

// The Windows executable's file name ("GTA5.exe") that a Wine process carries
// in its command line: Wine writes the Windows path ("C:\...\GTA5.exe",
// "Z:\home\...\RDR2.exe") into argv[0]; a process started through a loader or
// through Proton's steam.exe wrapper names it in a later argument. Empty when
// no argument looks like a Windows program.
QString windowsExecutableName(const QByteArrayList& arguments);

// The executable file name (without folder) of the process `pid` as the
// window searches compare it: the Windows program's name for a Wine process,
// the file name of /proc/PID/exe otherwise; empty when the process is gone or
// not readable. Never taken from /proc/PID/comm, which is cut to 15 bytes.
QString processFileName(qint64 pid);

} // namespace glx::capture
