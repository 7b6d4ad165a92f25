#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glx::core {

// How the program's "^"-separated data files are read: a byte-order mark
// (UTF-8, UTF-16 LE/BE) selects the encoding; a file without one is read as
// UTF-8 when it is valid UTF-8 (saved by a Linux editor), else in the
// Windows ANSI code page of Russian systems (Windows-1251).
QString decodeDataFile(const QByteArray& bytes);

// Splits text into lines the way the data files are read: CR LF, LF and a
// lone CR each end a line; a final line break does not open an empty line.
QStringList splitLines(const QString& text);

// Reads a whole file. Returns false with `error` set (a Russian message that
// names the file) when it cannot be opened.
bool readFileBytes(const QString& path, QByteArray& bytes, QString* error = nullptr);

// Writes `lines`, each followed by CR LF, as UTF-8 (with a byte-order mark
// when `withBom`), replacing `path` atomically: a failure at any point leaves
// the previous file as it was.
bool writeLinesAtomically(const QString& path, const QStringList& lines, bool withBom,
                          QString* error = nullptr);

// Replaces `path` atomically with `bytes`.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace glx::core
