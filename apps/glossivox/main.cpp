#include "launcher/launcher_environment.h"
#include "launcher/launcher_window.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    glx::launcher::prepareLauncherEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glossivox"));
    // Tahoma is a narrow Verdana, as DejaVu Sans Condensed is a narrow Vera.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    glx::launcher::TForm1 window;
    window.show();
    window.start();
    return app.exec();
}
