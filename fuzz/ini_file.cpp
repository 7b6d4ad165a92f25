// The settings reader: any bytes load; reading, writing one key and saving
// again keep every other key and give a file that reads back the same.
#include "core/ini_file.h"

#include <cstdint>
#include <cstdlib>

using glx::core::IniFile;

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// The "[Name]" sections of the file as the reader sees them.
QStringList sectionsOf(const QByteArray& bytes) {
    QStringList out;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString t = QString::fromUtf8(raw).trimmed();
        if (t.startsWith('[') && t.contains(']')) out << t.mid(1, t.indexOf(']') - 1).trimmed();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    IniFile ini;
    ini.setBytes(bytes);

    const QByteArray saved = ini.toBytes();
    IniFile again;
    again.setBytes(saved);
    require(again.toBytes() == saved);

    const QStringList sections = sectionsOf(saved);
    for (const QString& section : sections) {
        for (const QString& key : ini.keys(section)) {
            require(again.readString(section, key) == ini.readString(section, key));
            require(again.readInteger(section, key, 7) == ini.readInteger(section, key, 7));
            (void)ini.readBool(section, key, true);
        }
    }

    // A value from the input (line breaks included) written under a fixed
    // key reads back as one trimmed line, and the other keys keep theirs.
    const QString value = QString::fromUtf8(bytes.left(64));
    ini.writeString(QStringLiteral("Setting"), QStringLiteral("Fuzz"), value);
    IniFile written;
    written.setBytes(ini.toBytes());
    QString expected = value;
    for (QChar& c : expected)
        if (c == '\r' || c == '\n' || c == QChar(0)) c = ' ';
    require(written.readString(QStringLiteral("Setting"), QStringLiteral("Fuzz")) == expected.trimmed());
    for (const QString& section : sections) {
        if (section.compare(QStringLiteral("Setting"), Qt::CaseInsensitive) == 0) continue;
        for (const QString& key : again.keys(section))
            require(written.readString(section, key) == again.readString(section, key));
    }
    bool ok = false;
    (void)IniFile::parseInteger(value, &ok);
    return 0;
}
