#include "text/cleanup.h"

#include "core/text_replace.h"

#include <QRegularExpression>

#include <iterator>
#include <vector>

namespace glx::text {

namespace {

struct Replacement {
    const char16_t* from;
    const char16_t* to;
};

// A table's texts as QStrings, converted once: the cleanup runs every cycle.
struct Prepared {
    QString from;
    QString to;
};
using PreparedTable = std::vector<Prepared>;

PreparedTable prepare(const Replacement* begin, const Replacement* end) {
    PreparedTable out;
    for (const Replacement* r = begin; r != end; ++r)
        out.push_back({QString::fromUtf16(r->from), QString::fromUtf16(r->to)});
    return out;
}

template <std::size_t N> PreparedTable prepare(const Replacement (&table)[N]) {
    return prepare(table, table + N);
}

QString applyAll(QString text, const PreparedTable& table) {
    for (const Prepared& r : table)
        text = glx::core::textReplace(text, r.from, r.to, true, false);
    return text;
}

// OCR cleanup, steps 1 to 6 in their order. kStep4Guillemet marks the one
// entry that the name cleanup skips, so "«" survives in speaker names.
constexpr std::size_t kStep4Guillemet = 23;
constexpr Replacement kOcrSigns[] = {
    // 1: frame lines, brackets, accents
    {u"\u0301", u""}, // combining acute accent
    {u"/", u""},
    {u"\\", u""},
    {u"|", u""},
    {u"+", u""},
    {u"=", u""},
    {u">", u""},
    {u"<", u""},
    {u")", u""},
    {u"(", u""},
    {u"]", u""},
    {u"[", u""},
    {u"\u201D", u""}, // right double quotation mark
    {u"~", u""},
    // 2: OCR reads the Cyrillic "с" of some fonts as the at sign
    {u"@", u"\u0441"},
    // 3
    {u"\"", u" "},
    // 4
    {u"&", u""},
    {u"^", u""},
    {u"*", u""},
    {u"%", u""},
    {u"\u2116", u""}, // numero sign
    {u"\u00AE", u""}, // registered sign
    {u"\u2122", u""}, // trade mark sign
    {u"\u00AB", u""}, // left guillemet: kStep4Guillemet
    {u"\u00BB", u""}, // right guillemet
    // 5
    {u"\n", u" "},
    // 6
    {u"\r", u""},
    {u"\u2019", u""}, // right single quotation mark
    {u"\u2018", u""}, // left single quotation mark
    {u"\u2039", u""}, // single left angle quotation mark
    {u"\u00A9", u""}, // copyright sign
    {u"{", u""},
    {u"}", u""},
    {u"\u201C", u""}, // left double quotation mark
    {u"#", u""},
    {u"\u201E", u""}, // double low-9 quotation mark
    {u"\u00B0", u""}, // degree sign
    {u"`", u""},
    {u"_", u""},
    {u"$", u""},
    {u"\u203A", u""}, // single right angle quotation mark
    {u"'", u""},
};
static_assert(kOcrSigns[kStep4Guillemet].from[0] == u'\u00AB');
static_assert(std::size(kOcrSigns) == 42);

// OCR cleanup, step 7: OCR drops the blank after the conjunction "а".
constexpr Replacement kWordRepairs[] = {
    {u" \u0430\u0442\u044B ", u" \u0430 \u0442\u044B "},             // " аты " -> " а ты "
    {u" \u0430\u0432\u044B ", u" \u0430 \u0432\u044B "},             // " авы " -> " а вы "
    {u" \u0430\u043E\u043D\u0438 ", u" \u0430 \u043E\u043D\u0438 "}, // " аони " -> " а они "
    {u" \u0430\u043E\u043D ", u" \u0430 \u043E\u043D "},             // " аон " -> " а он "
    {u" \u0430\u0438\u0445 ", u" \u0430 \u0438\u0445 "},             // " аих " -> " а их "
    {u" \u0430\u0435\u0439 ", u" \u0430 \u0435\u0439 "},             // " аей " -> " а ей "
    {u" \u0430\u0435\u043C\u0443 ", u" \u0430 \u0435\u043C\u0443 "}, // " аему " -> " а ему "
    {u"\u044F\u0431\u044B ", u"\u044F \u0431\u044B "},               // "ябы " -> "я бы "
};

constexpr const char16_t* kNameSigns[] = {
    u"\u0301", u"/",      u"\\",     u"|",      u"+",      u"=",      u">",  u"<",      u")",
    u"(",      u"]",      u"[",      u"\u201D", u"~",      u"@",      u"\"", u"&",      u"^",
    u"*",      u"%",      u"\u2116", u"\u00AE", u"\u2122", u"\u00BB", u"\n", u"\r",     u"\u2019",
    u"\u2018", u"\u2039", u"\u00A9", u"{",      u"}",      u"\u201C", u"#",  u"\u201E", u"\u00B0",
    u"`",      u"_",      u"$",      u"\u203A", u"'",      u".",      u",",  u"?",      u"!",
};
static_assert(std::size(kNameSigns) == 45);

constexpr Replacement kHogwartsSigns[] = {
    {u";", u":"},     {u"\u0301", u""}, {u"/", u""},      {u"\\", u""},     {u"|", u""},
    {u"+", u""},      {u"=", u""},      {u">", u""},      {u"<", u""},      {u"]", u""},
    {u"[", u""},      {u"\u201D", u""}, {u"\u201C", u""}, {u"\u201E", u""}, {u"~", u""},
    {u"\"", u""},     {u"&", u""},      {u"^", u""},      {u"*", u""},      {u"%", u""},
    {u"\u2116", u""}, {u"\u00AE", u""}, {u"\u2122", u""}, {u"\u00BB", u""}, {u"\u2019", u""},
    {u"\u2018", u""}, {u"\u2039", u""}, {u"\u00A9", u""}, {u"#", u""},      {u"\u00B0", u""},
    {u"`", u""},      {u"_", u""},      {u"$", u""},      {u"\u203A", u""}, {u"'", u""},
    {u"...", u"."},   {u"..", u"."},    {u"{", u"("},     {u"}", u")"},
};
static_assert(std::size(kHogwartsSigns) == 39);

// Function-local statics: initialised once, thread-safe, after the tables.
const PreparedTable& ocrSigns() {
    static const PreparedTable table = prepare(kOcrSigns);
    return table;
}

const PreparedTable& nameSignsTable() {
    // The OCR signs without "«".
    static const PreparedTable table = [] {
        PreparedTable t = prepare(kOcrSigns);
        t.erase(t.begin() + kStep4Guillemet);
        return t;
    }();
    return table;
}

} // namespace

QString ocrCleanup(const QString& text) {
    static const PreparedTable repairs = prepare(kWordRepairs);
    return applyAll(applyAll(text, ocrSigns()), repairs);
}

QString closeFinalComma(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    if (end == 0 || text[end - 1] != u',') return text;
    QString out = text;
    out[end - 1] = u'.';
    return out;
}

QString nameFromStrip(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !text[begin].isLetterOrNumber())
        ++begin;
    while (end > begin && !text[end - 1].isLetterOrNumber())
        --end;
    return text.mid(begin, end - begin);
}

QString mendNameStart(const QString& name) {
    if (name.size() < 3 || name[1].toLower() != u'ж' || !name[2].isLetter()) return name;
    const QChar first = name[0].toLower();
    if (first != u'а' && first != u'л' && first != u'ц') return name;
    QString out = name;
    out[0] = name[0].isUpper() ? QChar(u'Д') : QChar(u'д');
    return out;
}

QString nameCleanup(const QString& text) {
    const QString out = applyAll(text, nameSignsTable());
    return glx::core::textReplace(out, QStringLiteral(" "), QString(), true, false);
}

const QStringList& nameSigns() {
    static const QStringList signs = [] {
        QStringList list;
        list.reserve(static_cast<qsizetype>(std::size(kNameSigns)));
        for (const char16_t* sign : kNameSigns)
            list.append(QString::fromUtf16(sign));
        return list;
    }();
    return signs;
}

QString elexNameCleanup(const QString& text) {
    return removeTexts(text, nameSigns());
}

QString removeTexts(const QString& text, const QStringList& removed) {
    QString out = text;
    for (const QString& r : removed)
        out = glx::core::textReplace(out, r, QString(), true, false);
    return out;
}

QString hogwartsCleanup(const QString& text) {
    static const PreparedTable table = prepare(kHogwartsSigns);
    return applyAll(text, table);
}

QString removeBrackets(const QString& text) {
    // PCRE's "." stops at a line feed by default; a carriage return inside
    // parentheses is matched like any other character. One compiled pattern
    // per thread: a QRegularExpression is reentrant, not thread-safe.
    thread_local const QRegularExpression kBracketed(QStringLiteral("\\(.*?\\)"));
    QString out = text;
    out.remove(kBracketed);
    return glx::core::textReplace(out, QStringLiteral("  "), QStringLiteral(" "), true, false);
}

} // namespace glx::text
