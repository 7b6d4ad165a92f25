/*
 * Sets environment variables and one Qt attribute that Qt and its embedded browser read while
 * starting, so it has to run before the application object is created. Browser flags and other
 * settings already present in the environment are kept, and defaults fill only the gaps.
 */
#include "launcher/launcher_environment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace glx::launcher {

namespace {

const char* const kBrowserFlags[] = {
    "--disable-gpu",
    "--disable-gpu-compositing",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-domain-reliability",
    "--renderer-process-limit=1",
};

} // namespace

void prepareLauncherEnvironment() {
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // A usable folder is set, exists, is a directory and belongs to the effective user; failing
    // one of these selects the per-user folder under /tmp.
    if (runtime.isEmpty() || stat(runtime.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid()) {
        runtime = "/tmp/runtime-" + QByteArray::number(static_cast<qulonglong>(geteuid()));
        mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    // The path may have changed above, so it is examined again. A mode such as 0755 is narrowed to
    // 0700.
    if (stat(runtime.constData(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0777) != 0700)
        chmod(runtime.constData(), 0700);

    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QStringList flags = QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const char* f : kBrowserFlags) {
        const QString flag = QLatin1String(f);
        // Only the part before "=" is compared, so a preset "--renderer-process-limit=4" keeps its
        // 4.
        const QString key = flag.section(QLatin1Char('='), 0, 0);
        bool present = false;
        for (const QString& have : flags)
            present = present || have.section(QLatin1Char('='), 0, 0) == key;
        if (!present) flags << flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(QLatin1Char(' ')).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
    if (qEnvironmentVariableIsEmpty("GLOSSIVOX_ACCOUNTS")) qputenv("GLOSSIVOX_ACCOUNTS", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace glx::launcher
