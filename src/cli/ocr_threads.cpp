#include "cli/ocr_threads.h"

#include <cstdlib>

#include <unistd.h>

namespace glx::cli {

void restartWithSingleThreadedOcr(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr) return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
    // exec failed: go on in this process with the runtime's own limit.
}

} // namespace glx::cli
