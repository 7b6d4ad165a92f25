// murmurix-cli: the headless front end (see `murmurix-cli --help`).
#include "cli/commands.h"
#include "cli/ocr_threads.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Writes UTF-8 whatever the locale is. The flush after each line lets a program reading through a
// pipe follow along, as standard output is otherwise buffered in blocks there.
void writeLine(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv) {
    // Works on the raw argv, before any Qt object exists.
    glx::cli::restartWithSingleThreadedOcr(argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("murmurix-cli"));
    const glx::cli::CliStreams io{
        [](const QString& line) { writeLine(stdout, line); },
        [](const QString& line) { writeLine(stderr, line); },
    };
    return glx::cli::runCli(QCoreApplication::arguments(), io);
}
