/*
 * Finds out whether a program can start by checking its file and then reading what ldd reports
 * about its libraries. The result carries either missing names or an error, and runtimeMessage
 * turns it into one sentence for the page.
 */
#include "launcher/runtime_check.h"

#include <QFileInfo>
#include <QProcess>

namespace glx::launcher {

QStringList missingFromLddOutput(const QString& output) {
    QStringList missing;
    for (const QString& raw : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (!line.endsWith(QLatin1String("not found"))) continue;
        // From "libfoo.so.1 => not found" the part before the arrow, "libfoo.so.1", is kept. A
        // name already listed is skipped.
        const QString name = line.section(QLatin1String(" => "), 0, 0).trimmed();
        if (!name.isEmpty() && !missing.contains(name)) missing << name;
    }
    return missing;
}

RuntimeCheck checkRuntime(const QString& murmurixPath) {
    RuntimeCheck check;
    // Without an executable file there is nothing for ldd to inspect, so the program's own name
    // becomes the single entry.
    if (!QFileInfo(murmurixPath).isExecutable()) {
        check.missing << QFileInfo(murmurixPath).fileName();
        return check;
    }
    QProcess ldd;
    ldd.setProgram(QStringLiteral("ldd"));
    ldd.setArguments({murmurixPath});
    ldd.setProcessChannelMode(QProcess::MergedChannels);
    ldd.start();
    // False means either that ldd did not start or that it ran past 10 seconds; the calling thread
    // is blocked meanwhile. The error text is taken before kill(), which can itself change the
    // process error.
    if (!ldd.waitForFinished(10000)) {
        check.error = QStringLiteral("не удалось проверить библиотеки (ldd): ") + ldd.errorString();
        ldd.kill();
        ldd.waitForFinished(1000);
        return check;
    }
    check.missing = missingFromLddOutput(QString::fromLocal8Bit(ldd.readAll()));
    return check;
}

QString runtimeMessage(const RuntimeCheck& check) {
    // Must come before complete(), which looks at the missing list alone and is true after a
    // failed check.
    if (!check.error.isEmpty()) return QStringLiteral("Проверка не удалась: ") + check.error;
    if (check.complete()) return QStringLiteral("Все библиотеки на месте.");
    // A single name without ".so" is taken to be the program itself, the entry checkRuntime makes
    // when the file is not executable.
    if (check.missing.size() == 1 && !check.missing.first().contains(QLatin1String(".so")))
        return QStringLiteral("Не найдена программа %1 в папке программы.").arg(check.missing.first());
    return QStringLiteral(
               "Не найдены библиотеки, без которых Murmurix не запустится: %1. "
               "Установите их (sudo bash scripts/install-deps.sh или пакетами вашего дистрибутива) "
               "и нажмите «Проверить снова».")
        .arg(check.missing.join(QLatin1String(", ")));
}

} // namespace glx::launcher
