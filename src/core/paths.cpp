#include "core/paths.h"

#include "core/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <mutex>

#include <unistd.h>

namespace glx::core {

namespace {

QString withoutTrailingSlash(QString dir) {
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    return dir;
}

// The base directory rules: an unset, empty or relative value means the
// default below the home folder.
QString xdgBase(const char* variable, const QString& fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    if (value.startsWith('/')) return withoutTrailingSlash(value);
    return withoutTrailingSlash(QDir::homePath()) + fallbackBelowHome;
}

// Brings a data folder up to date once per process: every later call only
// resolves paths. Any thread may be first, so the set is guarded.
void ensureSeeded(const QString& shipped, const QString& data) {
    static std::mutex mutex;
    static QSet<QString> seeded;
    std::lock_guard lock(mutex);
    if (seeded.contains(data)) return;
    seeded.insert(data);
    const SeedReport report = seedDataFolder(shipped, data);
    if (!report.error.isEmpty())
        qWarning("glossivox: the data folder %s: %s", qUtf8Printable(data), qUtf8Printable(report.error));
    // The scan loops write their debugging images without making folders.
    QDir().mkpath(stateFolder() + QStringLiteral("/log"));
}

// First component of a relative path written with '/' after a leading '/'.
QStringView topFolder(QStringView rel) {
    const qsizetype end = rel.indexOf(u'/', 1);
    return rel.mid(1, end < 0 ? -1 : end - 1);
}

} // namespace

QString installFolder() {
    const QString home = qEnvironmentVariable("GLOSSIVOX_HOME");
    if (!home.isEmpty()) return withoutTrailingSlash(home);
    if (QCoreApplication::instance()) return withoutTrailingSlash(QCoreApplication::applicationDirPath());
    // Before the application object exists: the kernel's link to the
    // executable, with the /usr/bin links already resolved.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe.isEmpty() ? withoutTrailingSlash(QDir::currentPath()) : QFileInfo(exe).path();
}

bool usesDataFolder(const QString& folder) {
    if (QFileInfo::exists(folder + u'/' + QLatin1String(kPackagedMarker))) return true;
    return ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
}

QString dataFolder() {
    return xdgBase("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QStringLiteral("/glossivox");
}

QString stateFolder() {
    return xdgBase("XDG_STATE_HOME", QStringLiteral("/.local/state")) + QStringLiteral("/glossivox");
}

QString programFolder() {
    const QString home = qEnvironmentVariable("GLOSSIVOX_HOME");
    if (!home.isEmpty()) return withoutTrailingSlash(home);
    const QString install = installFolder();
    if (!usesDataFolder(install)) return install;
    const QString data = dataFolder();
    ensureSeeded(install, data);
    return data;
}

QString programPath(const QString& relative) {
    QString rel = relative;
    rel.replace('\\', '/');
    if (!rel.startsWith('/')) rel.prepend('/');
    const QString folder = programFolder();
    if (!qEnvironmentVariableIsEmpty("GLOSSIVOX_HOME")) return folder + rel;
    const QString install = installFolder();
    if (folder == install) return folder + rel;
    // The OCR data is read-only and large: every player reads the shipped
    // copy. Debugging images are state, not data.
    const QStringView top = topFolder(rel);
    if (top == QLatin1String("tessdata")) return install + rel;
    if (top == QLatin1String("log")) return stateFolder() + rel;
    return folder + rel;
}

bool isSafeFileComponent(const QString& name) {
    if (name.isEmpty() || name == "." || name == "..") return false;
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c == QChar(0)) return false;
    return true;
}

} // namespace glx::core
