#include "launcher/launcher_environment.h"
#include "launcher/launcher_window.h"

#include <QApplication>
#include <QFont>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &c, 1);
}

} // namespace

int main(int argc, char** argv) {
    glx::launcher::prepareLauncherEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glossivox"));
    // Tahoma is a narrow Verdana, as DejaVu Sans Condensed is a narrow Vera.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    glx::launcher::TForm1 window;

    // A terminated launcher closes its window like the user would, so that
    // the server it started stops with it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) == 0) {
        auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] { window.close(); });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        std::signal(SIGHUP, onSignal);
    }
    window.show();
    window.start();
    return app.exec();
}
