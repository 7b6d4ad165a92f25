/*
 * Pins down how IniFile reads, edits and writes profile text. The tests feed it bytes directly or
 * load them from a temporary program folder, look values up by section and key, and compare the
 * output byte for byte, so a change that disturbs neighbouring lines shows up. Where existing
 * content must be kept, load comes before the writes, and save then puts the edited text on disk.
 */
#include "core/ini_file.h"

#include "support/program_folder.h"

#include <QFile>

#include <gtest/gtest.h>

using glx::core::IniFile;

namespace {

// The profile has no path, which is enough for lookups and toBytes; tests that save pass a path to
// the constructor instead. The text ends at its first NUL because QByteArray takes it as a C
// string.
IniFile fromText(const char* text) {
    IniFile ini;
    ini.setBytes(QByteArray(text));
    return ini;
}

} // namespace

TEST(IniFile, ReadsWithProfileSemantics) {
    const IniFile ini = fromText("; comment=not a key\r\n"
                                 "[System]\r\n"
                                 "  token =  abc  \r\n"
                                 "Empty=\r\n"
                                 "no equals sign here\r\n"
                                 "Hex=0x1F\r\n"
                                 "Neg=-12\r\n"
                                 "Bad=12abc\r\n"
                                 "Big=4294967296\r\n"
                                 "Dup=first\r\n"
                                 "dup=second\r\n"
                                 "[system]\r\n"
                                 "Token=later section is ignored\r\n"
                                 "[ Other ]\r\n"
                                 "Key=1\r\n");
    // Section and key match without regard to case, and the spaces around both key and value are
    // dropped.
    EXPECT_EQ(ini.readString("SYSTEM", "Token", "d"), "abc");
    EXPECT_EQ(ini.readString("System", "Empty", "d"), "");
    // A null QString also compares equal to "", so the check above cannot tell a present but empty
    // value from a null one.
    EXPECT_FALSE(ini.readString("System", "Empty", "d").isNull());
    EXPECT_EQ(ini.readString("System", "Absent", "d"), "d");
    EXPECT_EQ(ini.readString("Nowhere", "Token", "d"), "d");
    EXPECT_FALSE(ini.keyExists("System", "no equals sign here"));
    EXPECT_FALSE(ini.keyExists("", "; comment"));
    // The first of two keys that differ just in case wins, as does the first of two such sections.
    EXPECT_EQ(ini.readString("System", "dup"), "first");
    EXPECT_EQ(ini.readString("other", "key"), "1");

    struct Case {
        const char* key;
        int expected;
    };
    // A value counts as a number when the whole of it parses and fits an int: 0x1F gives 31, while
    // 12abc is not cut to 12 and 4294967296, which is 2^32, does not wrap to 0. Both fall back to
    // the default 7.
    for (const Case& c : {Case{"Hex", 31}, Case{"Neg", -12}, Case{"Bad", 7}, Case{"Big", 7}, Case{"Empty", 7},
                          Case{"Absent", 7}, Case{"Token", 7}}) {
        EXPECT_EQ(ini.readInteger("System", c.key, 7), c.expected) << c.key;
    }
}

TEST(IniFile, WriteChangesOnlyItsLineAndCreatesWhatIsMissing) {
    IniFile ini = fromText("; settings\r\n"
                           "[System]\r\n"
                           "Token=abc\r\n"
                           "junk line\r\n"
                           "Select_Games=3\r\n"
                           "\r\n"
                           "[Theme]\r\n"
                           "Theme_name=Dark\r\n");
    // The existing line is changed in place and keeps the file's own spelling, Select_Games.
    ini.writeInteger("system", "SELECT_GAMES", 5);
    // A new key goes after the section's last non-blank line, so the blank line before [Theme]
    // stays a separator.
    ini.writeString("System", "LangVoice", "RUS");
    ini.writeString("Form", "Top", "10");
    // CR and LF each turn into one space, so "Light\r\n[System]" becomes "Light  [System]" with
    // two spaces, while the leading spaces are written as given.
    ini.writeString("Theme", "Theme_name", "  Light\r\n[System]\nToken=evil");
    EXPECT_EQ(ini.toBytes(), QByteArray("; settings\r\n"
                                        "[System]\r\n"
                                        "Token=abc\r\n"
                                        "junk line\r\n"
                                        "Select_Games=5\r\n"
                                        "LangVoice=RUS\r\n"
                                        "\r\n"
                                        "[Theme]\r\n"
                                        "Theme_name=  Light  [System] Token=evil\r\n"
                                        "[Form]\r\n"
                                        "Top=10\r\n"));
    // A value can never introduce keys of its own.
    EXPECT_EQ(ini.readString("System", "Token"), "abc");
}

TEST(IniFile, SaveReplacesFileAndKeepsEncodingDetails) {
    glx::test::ProgramFolder folder(false);
    // A byte-order mark and bare LF line ends survive a rewrite.
    folder.write("sys/system.ini", "\xEF\xBB\xBF[System]\nLogin=Иван\n");
    IniFile ini(folder.file("sys/system.ini"));
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("System", "Login"), QString::fromUtf8("Иван"));
    // Integers are written in decimal: 0x31 is stored as 49.
    ini.writeInteger("System", "Key", 0x31);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(folder.read("sys/system.ini"), QByteArray("\xEF\xBB\xBF[System]\nLogin=Иван\nKey=49\n"));

    // An older ANSI file is read as Windows-1251.
    folder.write("sys/ansi.ini", "[System]\r\nLogin=\xC8\xE2\xE0\xED\r\n");
    // The bytes C8 E2 are not valid UTF-8, since a C8 lead byte needs a continuation byte from 80
    // to BF.
    IniFile ansi(folder.file("sys/ansi.ini"));
    ASSERT_TRUE(ansi.load());
    EXPECT_EQ(ansi.readString("System", "Login"), QString::fromUtf8("Иван"));

    // Missing file: empty profile, an error, and the writes create it.
    IniFile missing(folder.file("sys/none.ini"));
    QString error;
    // A failed load leaves the object usable; the later save writes CR LF line ends and no
    // byte-order mark.
    EXPECT_FALSE(missing.load(&error));
    EXPECT_FALSE(error.isEmpty());
    missing.writeString("System", "LangVoice", "RUS");
    ASSERT_TRUE(missing.save());
    EXPECT_EQ(folder.read("sys/none.ini"), QByteArray("[System]\r\nLangVoice=RUS\r\n"));

    // A save into a folder that does not exist fails and reports it.
    IniFile nowhere(folder.file("no/such/dir/system.ini"));
    nowhere.writeString("A", "B", "C");
    EXPECT_FALSE(nowhere.save(&error));
}
