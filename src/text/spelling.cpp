#include "text/spelling.h"

#include <hunspell.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <vector>

namespace glx::text {
namespace {

// Letters the engine reads for one another, both ways: a misread word is
// tried with each of them swapped at one place. The pairs are the one-letter
// misreads of the fidelity report's varied rows; the unseen font family was
// kept out of the choice.
constexpr std::array<std::pair<char16_t, char16_t>, 10> kSwaps{{
    {u'к', u'н'},
    {u'д', u'л'},
    {u'г', u'т'},
    {u'и', u'к'},
    {u'б', u'в'},
    {u'а', u'о'},
    {u'д', u'п'},
    {u'ж', u'н'},
    {u'к', u'х'},
    {u'ш', u'щ'},
}};

constexpr int kShortestMended = 3;
// Words this long or longer may hold a letter read from a speck; in shorter
// ones, leaving out a letter makes a known word too often.
constexpr int kShortestWithSpeck = 6;

// Words this long or longer may have any one letter misread.
constexpr int kShortestAnyLetter = 5;
constexpr std::u16string_view kSmallLetters = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";

// The words of one letter that the engine glues to a neighbour when the
// blank between them is narrow ("ждёту" for "ждёт у").
constexpr std::u16string_view kOneLetterWords = u"авикосуя";

// Latin letters the engine reads for Cyrillic ones of the same shape, and
// those Cyrillic letters (the capitals' shapes count: "н" from "H").
constexpr std::u16string_view kLatinLookalikes = u"acehkmoptxyb";
constexpr std::u16string_view kCyrillicLookalikes = u"асенкмортхув";

// The word with its Latin lookalikes in Cyrillic; empty when it has no Latin
// letter or one without a Cyrillic twin.
QString cyrillicTwin(const QString& word) {
    QString out = word;
    bool latin = false;
    for (QChar& c : out) {
        if (c.unicode() < 0x80) {
            const size_t at = kLatinLookalikes.find(c.unicode());
            if (at == std::u16string_view::npos) return {};
            c = QChar(kCyrillicLookalikes[at]);
            latin = true;
        }
    }
    return latin ? out : QString();
}

} // namespace

bool isCyrillicLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'а' && u <= u'я') || (u >= u'А' && u <= u'Я') || u == u'ё' || u == u'Ё';
}

struct Spelling::Impl {
    Hunhandle* handle = nullptr;
    mutable std::mutex mutex;

    ~Impl() {
        if (handle) Hunspell_destroy(handle);
    }

    bool spell(const QString& word) const {
        const QByteArray utf8 = word.toUtf8();
        return Hunspell_spell(handle, utf8.constData()) != 0;
    }
};

Spelling::Spelling(const QString& folder) : m(std::make_unique<Impl>()) {
    const QString aff = folder + QStringLiteral("/ru_RU.aff");
    const QString dic = folder + QStringLiteral("/ru_RU.dic");
    if (folder.isEmpty() || !QFile::exists(aff) || !QFile::exists(dic)) return;
    m->handle = Hunspell_create(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    if (m->handle && !m->spell(QStringLiteral("лошади"))) {
        // Not a Russian dictionary after all.
        Hunspell_destroy(m->handle);
        m->handle = nullptr;
    }
}

Spelling::~Spelling() = default;

bool Spelling::empty() const {
    return m->handle == nullptr;
}

bool Spelling::knows(const QString& word) const {
    if (empty()) return false;
    std::lock_guard lock(m->mutex);
    if (m->spell(word)) return true;
    QString plain = word;
    plain.replace(u'ё', u'е').replace(u'Ё', u'Е');
    return plain != word && m->spell(plain);
}

QString Spelling::joinSplitWords(const QString& line) const {
    QString out = line;
    auto plainWordAt = [&](qsizetype from) {
        qsizetype end = from;
        while (end < out.size() && isCyrillicLetter(out[end]) && out[end].isLower())
            ++end;
        // A word ends where its letters end, not inside a longer word.
        if (end < out.size() && out[end].isLetter()) return from;
        return end;
    };
    qsizetype i = 0;
    while (i < out.size()) {
        if (!out[i].isLetter() || (i > 0 && out[i - 1].isLetter())) {
            ++i;
            continue;
        }
        const qsizetype end = plainWordAt(i);
        if (end == i) {
            while (i < out.size() && out[i].isLetter())
                ++i;
            continue;
        }
        if (end + 1 < out.size() && out[end] == u' ') {
            const qsizetype nextEnd = plainWordAt(end + 1);
            if (nextEnd > end + 1) {
                const QString first = out.mid(i, end - i);
                const QString second = out.mid(end + 1, nextEnd - end - 1);
                const QString joined = first + second;
                if ((!knows(first) || !knows(second)) && knows(joined)) {
                    out.replace(i, nextEnd - i, joined);
                    continue; // the joined word may take the next part too
                }
            }
        }
        i = end;
    }
    return out;
}

QString Spelling::mend(const QString& line, const QStringList& unsure) const {
    if (empty()) return line;
    QString out = joinSplitWords(line);
    const bool hasCyrillic = std::any_of(line.begin(), line.end(), isCyrillicLetter);
    qsizetype i = 0;
    while (i < out.size()) {
        if (!out[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        bool plain = true; // Cyrillic small letters only
        while (end < out.size() && out[end].isLetter()) {
            plain = plain && isCyrillicLetter(out[end]) && out[end].isLower();
            ++end;
        }
        const QString word = out.mid(i, end - i);
        if (!plain && hasCyrillic) {
            // A word read in Latin lookalikes, in whole or in part, in a
            // Russian line: "ham" is "нам".
            const QString twin = cyrillicTwin(word);
            if (!twin.isEmpty() && knows(twin)) {
                out.replace(i, end - i, twin);
                end = i + twin.size();
            }
        } else if (plain && word.size() == 1) {
            // A lone letter that is no word: the one-letter word a swap
            // gives ("н" is "к"). "б" and "ж" stand for "бы" and "же".
            const char16_t c = word[0].unicode();
            if (kOneLetterWords.find(c) == std::u16string_view::npos && c != u'б' && c != u'ж') {
                std::vector<char16_t> found;
                for (const auto& [a, b] : kSwaps) {
                    if (c != a && c != b) continue;
                    const char16_t other = c == a ? b : a;
                    if (kOneLetterWords.find(other) != std::u16string_view::npos) found.push_back(other);
                }
                if (found.size() == 1) out[i] = QChar(found.front());
            }
        } else if (plain && word.size() >= kShortestMended && !knows(word)) {
            std::vector<QString> found;
            auto add = [&found](const QString& candidate) {
                if (std::find(found.begin(), found.end(), candidate) == found.end())
                    found.push_back(candidate);
            };
            auto consider = [&](const QString& candidate) {
                if (knows(candidate)) add(candidate);
            };
            for (qsizetype k = 0; k < word.size() && found.size() < 2; ++k) {
                for (const auto& [a, b] : kSwaps) {
                    const char16_t c = word[k].unicode();
                    if (c != a && c != b) continue;
                    QString candidate = word;
                    candidate[k] = QChar(c == a ? b : a);
                    consider(candidate);
                }
            }
            // A word of one letter glued at either end, both parts known:
            // only when no letter swap explains the word ("кта" is "кто",
            // not "к та").
            auto considerSplit = [&](qsizetype at) {
                const QString left = word.left(at);
                const QString right = word.mid(at);
                const QString& single = left.size() == 1 ? left : right;
                if (kOneLetterWords.find(single.front().unicode()) == std::u16string_view::npos) return;
                if (knows(left.size() == 1 ? right : left)) add(left + u' ' + right);
            };
            if (found.empty()) {
                considerSplit(1);
                considerSplit(word.size() - 1);
            }
            // A speck inside a longer word read as a letter of its own
            // ("прошгу" for "прошу"): the word without one of its letters.
            if (found.empty() && word.size() >= kShortestWithSpeck) {
                for (qsizetype k = 0; k < word.size() && found.size() < 2; ++k)
                    consider(QString(word).remove(k, 1));
            }
            // A letter read as any other, in a font whose misreads the
            // swaps above do not hold: every letter at every place, in a
            // word long enough that one letter less rarely makes another,
            // and only one the engine was unsure of (a word of the game
            // that the dictionary lacks is read with confidence).
            if (found.empty() && word.size() >= kShortestAnyLetter && unsure.contains(word)) {
                for (qsizetype k = 0; k < word.size() && found.size() < 2; ++k) {
                    for (const char16_t letter : kSmallLetters) {
                        if (letter == word[k].unicode()) continue;
                        QString candidate = word;
                        candidate[k] = QChar(letter);
                        consider(candidate);
                        if (found.size() > 1) break;
                    }
                }
            }
            if (found.size() == 1) {
                out.replace(i, end - i, found.front());
                end = i + found.front().size();
            }
        }
        i = end;
    }
    return out;
}

const Spelling* Spelling::shared() {
    static const std::unique_ptr<Spelling> spelling = [] {
        const QByteArray env = qgetenv("GLOSSIVOX_SPELLING_DIR");
        const QString folder = qEnvironmentVariableIsSet("GLOSSIVOX_SPELLING_DIR")
                                   ? QString::fromLocal8Bit(env)
                                   : QStringLiteral("/usr/share/hunspell");
        auto s = std::make_unique<Spelling>(folder);
        return s->empty() ? nullptr : std::move(s);
    }();
    return spelling.get();
}

} // namespace glx::text
