#include "ui/neverwinter_ini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace glx::ui {
namespace {

const QString kGameFile = QStringLiteral("/Neverwinter Nights/nwn.ini");
// Steam's number of Neverwinter Nights: Enhanced Edition (its Proton prefix).
const QString kSteamAppId = QStringLiteral("704450");

} // namespace

QStringList neverwinterIniCandidates() {
    const QString home = QDir::homePath();
    QStringList paths;
    paths << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + kGameFile;
    paths << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + kGameFile;
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty()) prefix = home + QStringLiteral("/.wine");
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty())
        paths << prefix + QStringLiteral("/drive_c/users/") + user + QStringLiteral("/Documents") + kGameFile;
    for (const QString& steam :
         {home + QStringLiteral("/.steam/steam"), home + QStringLiteral("/.local/share/Steam")})
        paths << steam + QStringLiteral("/steamapps/compatdata/") + kSteamAppId +
                     QStringLiteral("/pfx/drive_c/users/steamuser/Documents") + kGameFile;
    paths.removeDuplicates();
    return paths;
}

QStringList neverwinterIniFiles() {
    QStringList found;
    QStringList seen; // one file reached through two names counts once
    for (const QString& path : neverwinterIniCandidates()) {
        const QFileInfo info(path);
        if (!info.isFile()) continue;
        const QString real = info.canonicalFilePath();
        if (seen.contains(real)) continue;
        seen << real;
        found << path;
    }
    return found;
}

QString neverwinterIniPath() {
    const QStringList found = neverwinterIniFiles();
    return found.isEmpty() ? neverwinterIniCandidates().constFirst() : found.constFirst();
}

int neverwinterState(const QString& iniPath) {
    QFile f(iniPath);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return 2;
    return f.readAll().contains("FullScreen=1") ? 1 : 0;
}

} // namespace glx::ui
