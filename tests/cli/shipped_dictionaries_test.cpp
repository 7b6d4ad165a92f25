// The shipped dictionaries against ordinary dialogue: a corpus of everyday
// lines goes through the speak-text path for every game and comes out as it
// would without any dictionary, except where an entry of the table below is
// meant to fire.
#include "cli/cli_fixture.h"
#include "cli/commands.h"
#include "cli/headless_host.h"
#include "core/dictionary.h"
#include "core/game_files.h"
#include "core/games_table.h"
#include "support/program_folder.h"
#include "text/cleanup.h"
#include "voice/sentence_split.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace glx::cli::test {
namespace {

// An entry that fires on purpose, with what speak-text makes of an example.
struct Firing {
    QString game; // empty: the common dictionary
    QString entry;
    QString before;
    QString after; // the queued sentences, joined by blanks
};

const QList<Firing>& firings() {
    static const QList<Firing> table = {
        {"", "*1 км^^1 километр", "До лагеря 21 км.", "До лагеря 21 километр."},
        {"", "*12 км^^12 километров", "Ещё 12 км, и мы на месте.", "Ещё 12 километров, и мы на месте."},
        {"", "*0 мин^^0 минут", "Ждать 10 мин.", "Ждать 10 минут."},
        {"", "*5 см^^5 сантиметров", "Это 5 см, не больше.", "Это 5 сантиметров, не больше."},
        {"", "*0 кг^^0 килограммов", "Он весит 80 кг.", "Он весит 80 килограммов."},
        {"", "*2 ч^^2 часа", "Через 2 ч. стемнеет.", "Через 2 часа. стемнеет."},
        {"", "*3 тыс.^^3 тысячи", "Украли 3 тыс. долларов.", "Украли 3 тысячи долларов."},
        {"", "т.е.^^то есть", "Т.е. ты согласен?", "то есть ты согласен?"},
        {"", "ок^^окей", "Ок, договорились.", "окей, договорились."},
        {"Red Dead Redemption 2", "Сэди^^Сэйди", "Сэди, ты готова?", "Сэйди, ты готова?"},
        {"Red Dead Redemption 2", "Мика^^Майка", "Мика опять что-то задумал.", "Майка опять что-то задумал."},
        {"Grand Theft Auto V", "Тревор*^^Трэвор", "Тревор, успокойся.", "Трэвор, успокойся."},
        {"Fallout 4", "Престон^^Прэстон", "Престон, нам нужна помощь.", "Прэстон, нам нужна помощь."},
        {"Hogwarts Legacy", "Себастьян^^Сэбастьян", "Себастьян, подожди меня.", "Сэбастьян, подожди меня."},
        {"Gears 5", "Кейт^^Кэйт", "Кейт, прикрой!", "Кэйт, прикрой!"},
        {"Dying Light", "Крейн*^^Крэйн", "Крейн, прыгай!", "Крэйн, прыгай!"},
        {"Elden Ring", "Мелина^^Мэлина", "Мелина, ты здесь?", "Мэлина, ты здесь?"},
    };
    return table;
}

QStringList corpus() {
    QFile file(QStringLiteral(GLX_SOURCE_DIR "/tests/fixtures/dialogue/ordinary_lines_ru.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty()) lines << text;
    }
    return lines;
}

QStringList shippedTitles() {
    core::GridModel grid(core::gridGamesColumns());
    const core::GamesLoadResult loaded =
        core::loadGamesTable(grid, core::gamesTablePath(), QStringLiteral("RUS"));
    QStringList titles;
    if (!loaded.ok) return titles;
    for (int r = 0; r < grid.rows(); ++r)
        titles << grid.cell(r, "GG_Game");
    return titles;
}

// The entries of `dictionary` that the table lets fire for `game`, in file order.
QStringList allowed(const QStringList& dictionary, const QString& game) {
    QStringList entries;
    for (const QString& entry : dictionary) {
        for (const Firing& f : firings()) {
            if (f.game == game && f.entry == entry) entries << entry;
        }
    }
    return entries;
}

struct OfflineHost {
    capture::StillScreen screen;
    capture::StillWindowLister windows;
    HeadlessHost host;
    QString error;
    bool opened = false;

    explicit OfflineHost(const QString& game)
        : host(screen, windows, HostOptions{game, false, {}, 0.0, false, {}, {}}) {
        opened = host.open(&error);
    }
};

TEST(ShippedDictionaries, TableEntriesAreShippedAndFireAsShown) {
    glx::test::ProgramFolder folder;
    QStringList common;
    ASSERT_TRUE(core::loadDictionary(common, core::commonDictionaryPath()));
    for (const Firing& f : firings()) {
        SCOPED_TRACE((f.game + " " + f.entry).toStdString());
        const QString game = f.game.isEmpty() ? kRdr2 : f.game;
        QStringList dictionary = common;
        if (!f.game.isEmpty()) {
            ASSERT_TRUE(core::loadDictionary(dictionary, core::gameDictionaryPath(f.game)));
        }
        EXPECT_TRUE(dictionary.contains(f.entry));

        OfflineHost offline(game);
        ASSERT_TRUE(offline.opened) << offline.error.toStdString();
        QStringList sentences;
        QString error;
        ASSERT_TRUE(speakTextSentences(offline.host, QString(), f.before, sentences, &error))
            << error.toStdString();
        EXPECT_EQ(sentences, voice::splitSentences(f.after));
    }
}

// Every entry can reach a line: its pattern survives the OCR cleanups (one of
// the two the profiles use) and the punctuation rewrites, and its replacement
// says something else than the pattern, not the same letters in another case.
TEST(ShippedDictionaries, EveryEntryCanMatchAndChangesTheSpeech) {
    glx::test::ProgramFolder folder;
    QStringList files{core::commonDictionaryPath()};
    for (const QString& title : shippedTitles())
        files << core::gameDictionaryPath(title);
    ASSERT_EQ(files.size(), 16);
    for (const QString& path : files) {
        QStringList entries;
        ASSERT_TRUE(core::loadDictionary(entries, path)) << path.toStdString();
        for (const QString& entry : entries) {
            SCOPED_TRACE((path + ": " + entry).toStdString());
            const qsizetype split = entry.indexOf(QStringLiteral("^^"));
            ASSERT_GT(split, 0);
            QString pattern = entry.left(split);
            const QString replacement = entry.mid(split + 2);
            if (pattern.startsWith(u'*')) pattern.remove(0, 1);
            if (pattern.endsWith(u'*')) pattern.chop(1);
            ASSERT_FALSE(pattern.isEmpty());
            const QString lower = QLocale::system().toLower(pattern);
            EXPECT_TRUE(text::ocrCleanup(lower) == lower || text::hogwartsCleanup(lower) == lower);
            EXPECT_EQ(voice::rewritePunctuation(lower), lower);
            EXPECT_NE(QLocale::system().toLower(replacement).trimmed(), lower);
        }
    }
}

// The corpus, as written and lower-cased as the recognised text arrives, for
// every game: only the table's entries may change what is queued.
TEST(ShippedDictionaries, OrdinaryLinesComeOutUnchanged) {
    glx::test::ProgramFolder folder;
    const QStringList lines = corpus();
    ASSERT_GE(lines.size(), 300);
    const QStringList titles = shippedTitles();
    ASSERT_EQ(titles.size(), 15);
    QStringList common;
    ASSERT_TRUE(core::loadDictionary(common, core::commonDictionaryPath()));
    const QStringList commonAllowed = allowed(common, QString());

    int changed = 0;
    for (const QString& title : titles) {
        QStringList game;
        ASSERT_TRUE(core::loadDictionary(game, core::gameDictionaryPath(title)));
        const QStringList gameAllowed = allowed(game, title);
        OfflineHost offline(title);
        ASSERT_TRUE(offline.opened) << offline.error.toStdString();
        for (const QString& written : lines) {
            for (const QString& line : {written, QLocale::system().toLower(written)}) {
                QStringList sentences;
                QString error;
                ASSERT_TRUE(speakTextSentences(offline.host, QString(), line, sentences, &error))
                    << error.toStdString();
                const QString punctuated = voice::rewritePunctuation(line);
                const QStringList expected = voice::splitSentences(
                    core::dictionaryPass(core::dictionaryPass(punctuated, gameAllowed), commonAllowed));
                EXPECT_EQ(sentences, expected) << title.toStdString() << ": " << line.toStdString();
                if (expected != voice::splitSentences(punctuated)) ++changed;
            }
        }
    }
    // The table's entries did fire on the corpus lines written for them.
    EXPECT_GE(changed, 15 * 2 * 9);
}

} // namespace
} // namespace glx::cli::test
