#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace glx::core {

QString programFolder() {
    const QString home = qEnvironmentVariable("GLOSSIVOX_HOME");
    QString dir = !home.isEmpty()                ? home
                  : QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                 : QDir::currentPath();
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    return dir;
}

QString programPath(const QString& relative) {
    QString rel = relative;
    rel.replace('\\', '/');
    if (!rel.startsWith('/')) rel.prepend('/');
    return programFolder() + rel;
}

bool isSafeFileComponent(const QString& name) {
    if (name.isEmpty() || name == "." || name == "..") return false;
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c == QChar(0)) return false;
    return true;
}

} // namespace glx::core
