// The dictionary pass over one subtitle line, as the voice assignment runs it
// on the UI thread for every voiced line. Goal: at most 5 ms per line with a
// 1000-entry dictionary, half of it whole-word entries.
#include "core/dictionary.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// A 200-character line of ordinary dialogue.
QString line200() {
    QString s =
        QString::fromUtf8("Слушай, Артур, мы должны уйти до рассвета: Датч сказал, что в городе нас ждут "
                          "люди Корнуолла, а у Хозеи нет ни одного патрона. Возьми лошадь и 20 кг припасов, "
                          "дорога займёт часа три, т.е. успеем.");
    while (s.size() < 200)
        s += QLatin1String(" и ещё");
    return s.left(200);
}

// 1000 entries: 500 whole-word, the rest split between the three star kinds.
// About one entry in fifty names a word of the line, so the pass both skips
// and rewrites, as a real dictionary does.
QStringList dictionary1000() {
    QRandomGenerator rng(7);
    const QString letters = QString::fromUtf8("абвгдежзиклмнопрстуфхцчшэюя");
    const QStringList lineWords =
        QString::fromUtf8("артур датч хозеи патрона лошадь кг часа рассвета городе дорога").split(' ');
    QStringList entries;
    for (int i = 0; i < 1000; ++i) {
        QString word;
        if (i % 50 == 0) {
            word = lineWords[(i / 50) % lineWords.size()];
        } else {
            const int n = 3 + rng.bounded(6);
            for (int k = 0; k < n; ++k)
                word += letters[rng.bounded(int(letters.size()))];
        }
        QString pattern;
        switch (i % 6) {
        case 1:
            pattern = '*' + word + '*';
            break;
        case 3:
            pattern = word + '*';
            break;
        case 5:
            pattern = '*' + word;
            break;
        default:
            pattern = word;
            break; // 0, 2, 4: whole word
        }
        entries << pattern + QStringLiteral("^^") + word.toUpper();
    }
    return entries;
}

void BM_DictionaryPass(benchmark::State& state) {
    const QString line = line200();
    const QStringList entries = dictionary1000();
    for (auto _ : state)
        benchmark::DoNotOptimize(glx::core::dictionaryPass(line, entries));
    state.SetLabel("1000 entries, 200-char line");
}
BENCHMARK(BM_DictionaryPass)->Unit(benchmark::kMillisecond);

// The literal 136-replacements-per-word procedure, for comparison.
void BM_DictionaryPassPlain(benchmark::State& state) {
    const QString line = line200();
    const QStringList entries = dictionary1000();
    for (auto _ : state)
        benchmark::DoNotOptimize(glx::core::dictionaryPassPlain(line, entries));
}
BENCHMARK(BM_DictionaryPassPlain)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
