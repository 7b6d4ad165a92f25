#include "ui/app_environment.h"

#include "ui/scale_follower.h"
#include "ui/visual_styles.h"

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace glx::ui {
namespace {

const char* const kBrowserFlags[] = {
    "--disable-gpu", // no GPU process; software compositing
    "--disable-gpu-compositing",
    "--disable-background-networking", // the pages are local; nothing to fetch
    "--disable-component-update",
    "--disable-domain-reliability",
    "--renderer-process-limit=1", // one page at a time: one renderer is enough
};

bool usableRuntimeDir(const QByteArray& dir) {
    struct stat st {};
    return !dir.isEmpty() && stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

} // namespace

QString browserFlags() {
    QStringList flags;
    for (const char* f : kBrowserFlags)
        flags << QLatin1String(f);
    return flags.join(QLatin1Char(' '));
}

QString prepareProcessEnvironment() {
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!usableRuntimeDir(runtime)) {
        runtime = "/tmp/runtime-" + QByteArray::number(static_cast<qulonglong>(geteuid()));
        mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    // Qt refuses a runtime folder that others can read.
    struct stat st {};
    if (stat(runtime.constData(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0777) != 0700)
        chmod(runtime.constData(), 0700);

    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QStringList flags = QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const char* f : kBrowserFlags) {
        const QString flag = QLatin1String(f);
        const QString key = flag.section(QLatin1Char('='), 0, 0);
        bool present = false;
        for (const QString& have : flags)
            present = present || have.section(QLatin1Char('='), 0, 0) == key;
        if (!present) flags << flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(QLatin1Char(' ')).toLocal8Bit());

    // The browser's start-up report (GL type, flags) is noise on a terminal.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return QString::fromLocal8Bit(runtime);
}

void prepareApplication() {
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // Tahoma is a narrow Verdana, as DejaVu Sans Condensed is a narrow Vera.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
    activateVisualStyle(kStartVisualStyle);
    followScreenScaleChanges();
}

} // namespace glx::ui
