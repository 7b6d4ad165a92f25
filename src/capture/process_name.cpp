#include "capture/process_name.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace glx::capture {
namespace {

// Launchers that stand between the loader and the game: Proton starts every
// game as "steam.exe <game path>".
constexpr std::array kWrappers{"steam.exe", "start.exe", "winedbg.exe"};

QString fileNameOfAnyPath(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(slash + 1);
}

// "C:\Games\My Game\game.exe -windowed" (Wine sometimes puts the whole Windows
// command line into argv[0]): the path up to the first ".exe" that ends a word.
QString windowsProgramIn(QString argument) {
    argument = argument.trimmed();
    if (argument.startsWith(u'"')) argument.remove(0, 1);
    static const QRegularExpression exe(QStringLiteral("\\.exe(?=$|[\"\\s])"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = exe.match(argument);
    if (match.hasMatch()) return fileNameOfAnyPath(argument.left(match.capturedEnd()));
    // A Windows path without ".exe" (".com", a renamed binary) still names it.
    static const QRegularExpression drive(QStringLiteral("^(?:[A-Za-z]:\\\\|\\\\\\\\)"));
    if (drive.match(argument).hasMatch()) return fileNameOfAnyPath(argument);
    return {};
}

} // namespace

bool isWineLoader(const QString& fileName) {
    // CrossOver names its loaders "wineloader" and "wineloader64".
    static const QRegularExpression loader(QStringLiteral("^(wine(64)?(-preloader)?|wineloader(64)?)$"));
    return loader.match(fileName).hasMatch();
}

QString windowsExecutableName(const QByteArrayList& arguments) {
    QString wrapper;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString argument = QString::fromUtf8(arguments[i]);
        if (argument.isEmpty()) continue;
        // The loader itself, by name or by Linux path.
        if (isWineLoader(QFileInfo(argument).fileName())) continue;
        const QString name = windowsProgramIn(argument);
        if (name.isEmpty()) {
            // argv[0] that is neither a loader nor a Windows program: not a
            // Wine command line we understand; later arguments are its options.
            if (i == 0 || !wrapper.isEmpty()) break;
            continue;
        }
        const bool isWrapper = std::any_of(kWrappers.begin(), kWrappers.end(), [&](const char* w) {
            return name.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
        });
        if (!isWrapper) return name;
        wrapper = name;
    }
    return wrapper;
}

QString processFileName(qint64 pid) {
    if (pid <= 0) return {};
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.isEmpty()) return {};
    // A replaced binary still runs; the kernel marks its old path.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted)) target.chop(deleted.size());
    const QString fileName = QFileInfo(target).fileName();
    if (!isWineLoader(fileName)) return fileName;

    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)) return fileName;
    QByteArray bytes = cmdline.readAll();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    const QString windowsName = windowsExecutableName(bytes.split('\0'));
    return windowsName.isEmpty() ? fileName : windowsName;
}

} // namespace glx::capture
