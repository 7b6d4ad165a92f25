// The external recogniser's word table. The first two bytes set the
// thresholds; the rest is the table as the program would write it.
#include "recognition/ocr_external.h"

#include <cstdint>
#include <cstdlib>

// ocr.cpp (the in-process engine) is not part of this program; the host
// interface's key function lives there.
glx::recognition::OcrHost::~OcrHost() = default;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int threshold = static_cast<int8_t>(data[0]);
    const int allowed = data[1] % 8;
    const QString tsv =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const QString words = glx::recognition::readTsvWords(tsv, threshold, allowed);
    // Nothing but words of the table comes out, each followed by a blank.
    if (!words.isEmpty() && !words.endsWith(' ')) std::abort();
    if (words.size() > tsv.size() + tsv.count('\n') + 1) std::abort();
    return 0;
}
