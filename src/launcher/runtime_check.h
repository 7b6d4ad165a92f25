#pragma once

#include <QString>
#include <QStringList>

namespace glx::launcher {

// What Murmurix needs before it can start: its executable and the shared
// libraries it links, as the dynamic loader resolves them (ldd). Runs on
// the calling thread and takes a few tens of milliseconds.
struct RuntimeCheck {
    QStringList missing; // "murmurix" when the program itself is missing, else library names
    QString error;       // the check itself could not run (ldd missing); nothing is listed then

    bool complete() const { return missing.isEmpty(); }
};

RuntimeCheck checkRuntime(const QString& murmurixPath);

// The sentence the runtime page shows for what is missing.
QString runtimeMessage(const RuntimeCheck& check);

// Library names reported "not found" in ldd's output.
QStringList missingFromLddOutput(const QString& output);

} // namespace glx::launcher
