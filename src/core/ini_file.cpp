/*
 * Holds an INI file as a list of lines and answers each lookup by scanning them afresh, so there
 * is no index to keep in step with edits. Lookups go from findSection(), which gives a range of
 * lines, to findKey() and splitKeyLine(). Writes change, add or remove lines in memory, and
 * nothing reaches the disk until save(). setBytes() also notes the byte-order mark and the kind of
 * line ending, which toBytes() applies again.
 */
#include "core/ini_file.h"

#include "core/text_file.h"

#include <QStringDecoder>

#include <limits>

namespace glx::core {

namespace {

bool isComment(const QString& trimmed) {
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The name of a "[Name]" line, or a null string for any other line.
QString sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith('[')) return {};
    // The name ends at the first closing bracket and the rest of the line is ignored: "[A] x"
    // names section "A".
    const qsizetype close = t.indexOf(']');
    if (close < 0) return {};
    QString name = t.mid(1, close - 1).trimmed();
    // Null means "not a section line", so "[]" has to give an empty but non-null name. Otherwise
    // its keys would count as part of the section above.
    if (name.isNull()) name = QLatin1String("");
    return name;
}

QString oneLine(QString value) {
    // Characters are replaced one for one, so a CR LF pair leaves two blanks.
    for (QChar& c : value)
        if (c == '\r' || c == '\n' || c == QChar(0)) c = ' ';
    return value;
}

} // namespace

bool IniFile::load(QString* error) {
    QByteArray bytes;
    if (!readFileBytes(m_path, bytes, error)) {
        // Drops whatever was loaded before and returns to the defaults for a new file: no
        // byte-order mark, CR LF line ends.
        setBytes({});
        return false;
    }
    setBytes(bytes);
    return true;
}

bool IniFile::save(QString* error) const {
    return writeFileAtomically(m_path, toBytes(), error);
}

void IniFile::setBytes(const QByteArray& bytes) {
    m_bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = m_bom ? bytes.mid(3) : bytes;
    // Stateless makes a sequence cut off at the end of the data count as an error at once, instead
    // of being held back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when the result is converted to QString, so hasError() can be asked only
    // after this assignment.
    QString text = utf8.decode(body);
    if (utf8.hasError()) text = decodeDataFile(body); // an ANSI or UTF-16 file of older versions
    // Marks repeated after the first (an editor that added its own to a file
    // that had one) would otherwise hide the first line's "[Section]", and
    // come back as a mark of their own on the next load.
    while (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
        m_bom = true;
    }
    // Bare LF is kept only if no CR LF occurs at all. Text with both kinds, or with no line end,
    // is written with CR LF throughout.
    m_crlf = !(body.contains('\n') && !body.contains("\r\n"));
    m_lines = splitLines(text);
}

QByteArray IniFile::toBytes() const {
    QByteArray out;
    if (m_bom) out.append("\xEF\xBB\xBF", 3);
    const char* eol = m_crlf ? "\r\n" : "\n";
    for (const QString& line : m_lines) {
        out.append(line.toUtf8());
        out.append(eol);
    }
    return out;
}

// Any section line after the match ends the range, even one with the same name. For "[A]", "x=1",
// "[B]" a search for "a" gives header 0 and end 2.
IniFile::Range IniFile::findSection(const QString& section) const {
    Range r;
    const int n = static_cast<int>(m_lines.size());
    for (int i = 0; i < n; ++i) {
        const QString name = sectionName(m_lines[i]);
        if (name.isNull()) continue;
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (name.compare(section.trimmed(), Qt::CaseInsensitive) == 0) r.header = i;
    }
    r.end = n;
    return r;
}

bool IniFile::splitKeyLine(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t)) return false;
    // Splits at the first "=", so "a = b=c" gives key "a" and value "b=c". Either output pointer
    // may be null when the caller needs only the other part.
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    if (key) *key = line.left(eq).trimmed();
    if (value) *value = line.mid(eq + 1).trimmed();
    return true;
}

int IniFile::findKey(const Range& r, const QString& key) const {
    if (r.header < 0) return -1;
    const QString wanted = key.trimmed();
    for (int i = r.header + 1; i < r.end; ++i) {
        QString k;
        if (splitKeyLine(m_lines[i], &k, nullptr) && k.compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(section).header >= 0;
}

bool IniFile::keyExists(const QString& section, const QString& key) const {
    return findKey(findSection(section), key) >= 0;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    const Range r = findSection(section);
    if (r.header < 0) return out;
    // A name that occurs twice is listed twice, although reading uses only the first line.
    for (int i = r.header + 1; i < r.end; ++i) {
        QString k;
        if (splitKeyLine(m_lines[i], &k, nullptr)) out << k;
    }
    return out;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    const int i = findKey(findSection(section), key);
    if (i < 0) return defaultValue;
    QString value;
    splitKeyLine(m_lines[i], nullptr, &value);
    // An empty value is returned as non-null, so with the default argument a caller can tell it
    // from an absent key by isNull().
    return value.isNull() ? QString(QLatin1String("")) : value;
}

int IniFile::parseInteger(const QString& text, bool* ok) {
    *ok = false;
    const QString t = text.trimmed();
    // The size check protects t[2] below; a bare "0x" goes on to the decimal parse and fails
    // there.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        bool good = false;
        const qulonglong v = QStringView(t).mid(2).toULongLong(&good, 16);
        // 0x80000000..0xFFFFFFFF stand for the negative 32-bit values.
        if (!good || v > 0xFFFFFFFFull || t[2] == '+' || t[2] == '-') return 0;
        *ok = true;
        // Going through quint32 keeps the bit pattern: "0xFFFFFFFF" becomes -1 and "0x10" becomes
        // 16.
        return static_cast<int>(static_cast<quint32>(v));
    }
    bool good = false;
    // Parsed in 64 bits so that a value beyond int is noticed and refused instead of wrapped:
    // "2147483648" leaves ok false.
    const qlonglong v = t.toLongLong(&good, 10);
    if (!good || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
    *ok = true;
    return static_cast<int>(v);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    if (!keyExists(section, key)) return defaultValue;
    bool ok = false;
    const int v = parseInteger(readString(section, key), &ok);
    return ok ? v : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    if (!keyExists(section, key)) return defaultValue;
    const QString v = readString(section, key);
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const int n = parseInteger(v, &ok);
    // "2" and "-1" give true and "0" gives false; an empty value or a word such as "yes" gives the
    // default.
    return ok ? n != 0 : defaultValue;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString v = oneLine(value);
    const QString k = oneLine(key).trimmed();
    Range r = findSection(section);
    if (r.header < 0) {
        m_lines << QStringLiteral("[%1]").arg(oneLine(section).trimmed());
        m_lines << k + '=' + v;
        return;
    }
    const int at = findKey(r, key);
    if (at >= 0) {
        QString existing;
        splitKeyLine(m_lines[at], &existing, nullptr);
        // Keeps the spelling of the key in the file but not the blanks around it: writing 5 to
        // "volume" turns "Volume = 3" into "Volume=5".
        m_lines[at] = existing + '=' + v;
        return;
    }
    // After the section's last non-blank line, so blank separators stay below.
    int insertAt = r.header + 1;
    // Comment lines count as non-blank. For "[A]", "x=1", "", "[B]" insertAt becomes 2, so the new
    // key lands above the blank line; in a section without content it goes directly below the
    // header.
    for (int i = r.header + 1; i < r.end; ++i)
        if (!m_lines[i].trimmed().isEmpty()) insertAt = i + 1;
    m_lines.insert(insertAt, k + '=' + v);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    const int at = findKey(findSection(section), key);
    // Removes one line only. The section header stays even without keys, and a later line with the
    // same key in this section becomes the one that is read.
    if (at >= 0) m_lines.removeAt(at);
}

} // namespace glx::core
