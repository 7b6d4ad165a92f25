#include "ui/neverwinter_ini.h"

#include <QFile>
#include <QStandardPaths>

namespace glx::ui {

QString neverwinterIniPath() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Neverwinter Nights/nwn.ini");
}

int neverwinterState(const QString& iniPath) {
    QFile f(iniPath);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return 2;
    const QString text = QString::fromUtf8(f.readAll());
    return text.contains(QLatin1String("FullScreen=1")) ? 1 : 0;
}

} // namespace glx::ui
