// Text stage: the difference measure runs a few times per scan cycle, the OCR
// cleanup once per recognised text; both must stay far below the cycle's
// 100 ms floor.
#include "text/cleanup.h"
#include "text/difference.h"
#include "text/spelling.h"

#include <benchmark/benchmark.h>

namespace {

const QString kLineA = QString::fromUtf8(
    "Артур, ты же знаешь, аты всегда был мне как брат. Я не могу оставить тебя здесь одного, "
    "слышишь? Пойдём, пока не поздно!");
const QString kLineB =
    QString::fromUtf8("артур ты же знаешь а ты всегда был мне как брат я не могу оставить тебя здесь одного "
                      "слышишь? пойдём, пока не поздно... да");

QString ocrText300() {
    QString t =
        QString::fromUtf8("«Держись!» — крикнул @ам Марк (по рации). |Мы| уже\nблизко, аты не сдавайся; "
                          "[помощь] идёт™. Знаешь, ябы на твоём месте не стал \"геройствовать\" — "
                          "подожди нас у {старого} моста & не высовывайся’ Если что, авы знаете, "
                          "где нас искать: у № 7, за рекой_ За мостом° будет лагерь, аон там с утра.\r\n");
    while (t.size() < 300)
        t += t;
    return t.left(300);
}

void BM_DifferenceMeasure120(benchmark::State& state) {
    const QString a = kLineA.left(120);
    const QString b = kLineB.left(120);
    for (auto _ : state)
        benchmark::DoNotOptimize(glx::text::differenceMeasure(a, b));
}
BENCHMARK(BM_DifferenceMeasure120);

void BM_OcrCleanup300(benchmark::State& state) {
    const QString text = ocrText300();
    for (auto _ : state)
        benchmark::DoNotOptimize(glx::text::ocrCleanup(text));
}
BENCHMARK(BM_OcrCleanup300);

void BM_EditDifference120(benchmark::State& state) {
    const QString a = kLineA.left(120);
    const QString b = kLineB.left(120);
    for (auto _ : state)
        benchmark::DoNotOptimize(glx::text::editDifference(a, b));
}
BENCHMARK(BM_EditDifference120);

} // namespace

// The spelling mending runs on every recognised line of a game read in
// Russian, each cycle: a line read right (every word looked up), one with
// a misread, a glued and a split word, and one with two words the engine
// was unsure of, one with a letter no swap explains and a long one no
// letter makes known (every letter tried at every place).
void BM_SpellingMend(benchmark::State& state) {
    static const glx::text::Spelling spelling(QStringLiteral("/usr/share/hunspell"));
    if (spelling.empty()) {
        state.SkipWithError("the Russian dictionary (hunspell-ru) is not installed");
        return;
    }
    const char* const lines[] = {
        "Машина ждёт у заднего входа, поторопись, пока нас никто не заметил.",
        "Машина ждёту заднего входа, поторопись, пока нас нико не зам етил.",
        "Лошади готовы, аорога на север свободна, к воротам ульфгарда.",
    };
    const QString line = QString::fromUtf8(lines[state.range(0)]);
    const QStringList unsure = state.range(0) == 2
                                   ? QStringList{QStringLiteral("аорога"), QStringLiteral("ульфгарда")}
                                   : QStringList{};
    for (auto _ : state)
        benchmark::DoNotOptimize(spelling.mend(line, unsure));
}
BENCHMARK(BM_SpellingMend)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
