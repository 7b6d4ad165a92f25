#pragma once

#include <QString>

namespace glx::core {

// Where the program's log lines go: the main window's memo in Murmurix,
// standard output in the CLI, a list in tests. Called on the UI thread only;
// workers reach it through UiDispatcher.
class LogSink {
public:
    virtual ~LogSink() = default;
    // Appends one line (which may itself hold "\r\n" breaks).
    virtual void append(const QString& line) = 0;
};

} // namespace glx::core
