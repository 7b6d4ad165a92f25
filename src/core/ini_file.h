#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glx::core {

// An INI file with Windows profile semantics, kept as its lines so that
// writing a key changes that one line and nothing else (comments, blank
// lines, unknown keys and their order survive).
//  - "[Name]" starts a section; section and key names compare without case;
//    the first section or key of a given name is the one used.
//  - "key=value": blanks around key and value are ignored; a line without
//    "=" (or starting with ';' or '#') is not a key, but is kept.
//  - absent key -> the default; present with an empty value -> empty text;
//    an integer that is neither decimal nor 0x-hexadecimal -> the default.
// Text is UTF-8 (a byte-order mark is kept); a file that is not valid UTF-8
// is read as Windows-1251 and written back as UTF-8. Lines end with CR LF
// unless the file used bare LF. Not thread-safe; one owner at a time.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    // Reads the file at path(). A missing file gives an empty profile and
    // false (with `error` set), so that writes can still create it.
    bool load(QString* error = nullptr);
    // Replaces the file at path() atomically; the old file stays intact on
    // any failure.
    bool save(QString* error = nullptr) const;

    void setBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    bool sectionExists(const QString& section) const;
    bool keyExists(const QString& section, const QString& key) const;
    QStringList keys(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // "true"/"false" (any case) or an integer (non-zero is true).
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Creates the section (at the end) and the key (after the section's last
    // key) when missing. Line breaks in `value` become blanks, so a value can
    // never add lines (keys) of its own.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value); // "true"/"false"
    void deleteKey(const QString& section, const QString& key);

    // Integer parse of one value as the profile reads it; nullopt-like
    // result through `ok`.
    static int parseInteger(const QString& text, bool* ok);

private:
    struct Range {
        int header = -1; // index of the "[Section]" line, -1 when absent
        int end = 0;     // one past the section's last line
    };
    Range findSection(const QString& section) const;
    int findKey(const Range& r, const QString& key) const; // line index or -1
    static bool splitKeyLine(const QString& line, QString* key, QString* value);

    QString m_path;
    QStringList m_lines;
    bool m_bom = false;
    bool m_crlf = true;
};

} // namespace glx::core
