// Murmurix: the main program. Prepares the process, activates the start
// style, creates the main window (which runs the start-up order) and runs
// the event loop until the window closes.
#include "ui/app_environment.h"
#include "ui/main_window.h"

#include <QApplication>

#include <cstdlib>
#include <unistd.h>

namespace {

// Tesseract's OpenMP threads make recognition several times slower on small
// machines, and OpenMP reads its limit only when the process starts: set it
// and start over once.
void ensureSingleThreadedOcr(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT")) return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    // exec failed: run on with OpenMP's own default.
}

} // namespace

int main(int argc, char** argv) {
    ensureSingleThreadedOcr(argv);
    glx::ui::prepareProcessEnvironment();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmurix"));
    QApplication::setApplicationVersion(QStringLiteral("1.7.46"));
    glx::ui::prepareApplication();

    glx::ui::TForm2 window;
    window.show();
    return app.exec();
}
