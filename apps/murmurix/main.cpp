// Murmurix: the main program. Prepares the process, activates the start
// style, creates the main window (which runs the start-up order) and runs
// the event loop until the window closes.
#include "ui/app_environment.h"
#include "ui/main_window.h"
#include "ui/window_events.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Tesseract's OpenMP threads make recognition several times slower on small
// machines, and OpenMP reads its limit only when the process starts: set it
// and start over once.
void ensureSingleThreadedOcr(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT")) return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    // The real path, so that the process keeps its name ("exe" otherwise).
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = '\0';
    execv(self, argv);
    // exec failed: run on with OpenMP's own default.
}

// Milliseconds since this process started (the re-exec above keeps the
// process, so its time counts too).
long long msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold blanks) start after ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTimeField = 22 - 3; // field 22 of the line, counted after pid and comm
    if (fields.size() <= kStartTimeField) return -1;
    const double startS = fields[kStartTimeField].toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<long long>((now.tv_sec + now.tv_nsec / 1e9 - startS) * 1000.0);
}

// With GLOSSIVOX_STARTUP_TIMING set, reports on standard error when the main
// window painted for the first time.
class FirstPaintReporter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            std::fprintf(stderr, "murmurix: first paint after %lld ms\n", msSinceProcessStart());
            watched->removeEventFilter(this);
        }
        return false;
    }
};

// SIGTERM and SIGINT end the program as closing the window does, so the
// shut-down order still saves the settings and stops the workers.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[0], &c, 1);
}

void closeOnTerminationSignals(QWidget* window) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        char c = 0;
        [[maybe_unused]] const ssize_t got = read(g_signalPipe[1], &c, 1);
        notifier->setEnabled(false);
        window->close();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    ensureSingleThreadedOcr(argv);
    glx::ui::prepareProcessEnvironment();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmurix"));
    QApplication::setApplicationVersion(QStringLiteral("1.7.46"));
    glx::ui::prepareApplication();
    glx::ui::reportWindowEvents();

    glx::ui::TForm2 window;
    FirstPaintReporter reporter;
    if (qEnvironmentVariableIsSet("GLOSSIVOX_STARTUP_TIMING"))
        window.ui().central->installEventFilter(&reporter);
    closeOnTerminationSignals(&window);
    window.show();
    return app.exec();
}
