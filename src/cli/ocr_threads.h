#pragma once

namespace glx::cli {

// Tesseract's OpenMP threads make one recognition several times slower on
// small machines, and the OpenMP runtime reads its thread limit only when it
// is loaded, which is before main(). When OMP_THREAD_LIMIT is not set, this
// sets it to 1 and executes the program again with the same arguments (once:
// the variable is then set). Returns only when no new image was started.
// Call first thing in main(), before any thread exists.
void restartWithSingleThreadedOcr(char** argv);

} // namespace glx::cli
