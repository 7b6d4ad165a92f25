// The dictionary reader and its pass: the file's first line is the text to
// rewrite, the others the entries. The fast pass must give what the literal
// pass gives.
#include "core/dictionary.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

using namespace glx::core;

namespace {

QString scratchFile() {
    static const QString path =
        QDir::tempPath() + QStringLiteral("/glx-fuzz-dictionary-%1.txt").arg(static_cast<qint64>(::getpid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Long inputs only make the literal reference slow.
    if (size > 4096) return 0;
    {
        QFile f(scratchFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QStringList entries;
    QString error;
    if (!loadDictionary(entries, scratchFile(), &error)) std::abort();
    for (const QString& e : entries)
        if (e.contains('\r') || e.contains('\n')) std::abort();
    if (entries.isEmpty()) return 0;
    const QString text = entries.takeFirst();
    if (entries.size() > 32) entries = entries.mid(0, 32);
    const QString fast = dictionaryPass(text, entries);
    const QString plain = dictionaryPassPlain(text, entries);
    if (fast != plain) {
        std::fprintf(stderr, "fast:  [%s]\nplain: [%s]\n", qPrintable(fast), qPrintable(plain));
        std::abort();
    }
    return 0;
}
