// glx-save-loop <settings|preset|games> <path>
// Saves the two versions of one file in turn, for ever, with the program's
// own save functions; writes one byte to stdout after each save. The
// crash-safety test kills it at random moments and reads what is left.
#include "save_content.h"

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    using namespace glx::test::save_loop;
    Kind kind{};
    if (argc != 3 || !kindFromName(QString::fromUtf8(argv[1]), &kind)) {
        std::fprintf(stderr, "usage: glx-save-loop <settings|preset|games> <path>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    for (int i = 0;; ++i) {
        QString error;
        if (!save(kind, path, i % 2, &error)) {
            std::fprintf(stderr, "glx-save-loop: %s\n", qPrintable(error));
            return 1;
        }
        if (::write(1, "s", 1) != 1) return 1;
    }
}
