// Inputs that fuzzing found to break the readers of files a person edits.
#include "core/dictionary.h"
#include "core/ini_file.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace glx::core {
namespace {

// Byte-order marks repeated after the first one hid the first section and
// reappeared as a mark on the next load, so that a saved file no longer read
// back as it was written.
TEST(ReaderRegression, RepeatedByteOrderMarksHideNoSection) {
    static const char utf16[] = "\xFF\xFE\xFF\xFE[\0S\0e\0t\0t\0i\0n\0g\0]\0\r\0\n\0A\0=\0"
                                "1";
    const std::vector<std::pair<const char*, QByteArray>> files{
        {"UTF-8, three marks", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[Setting]\r\nA=1\r\n")},
        {"UTF-16 LE, two marks", QByteArray(utf16, sizeof utf16)},
        {"UTF-16 BE, four marks", QByteArray("\xFE\xFF\xFE\xFF\xFE\xFF\xFE\xFF\0\0", 10)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        IniFile ini;
        ini.setBytes(bytes);
        if (bytes.contains("A")) {
            EXPECT_EQ(ini.readString("Setting", "A"), "1");
        }
        const QByteArray saved = ini.toBytes();
        EXPECT_FALSE(saved.startsWith("\xEF\xBB\xBF\xEF\xBB\xBF")); // one mark at most
        IniFile again;
        again.setBytes(saved);
        EXPECT_EQ(again.toBytes(), saved);
    }
}

// Entries whose replacement holds their own pattern doubled the line with
// every pass: thirty of them took minutes and gigabytes. The growth now stops
// at a bound, and both passes still agree.
TEST(ReaderRegression, SelfRepeatingEntriesStopGrowingTheLine) {
    const QStringList entries{QStringLiteral("*да*^^да да"), QStringLiteral("да^^да (да)"),
                              QStringLiteral("*а^^аа")};
    QStringList many;
    for (int i = 0; i < 10; ++i)
        many += entries;
    QElapsedTimer clock;
    clock.start();
    const QString fast = dictionaryPass(QStringLiteral("Да, да. Дана."), many);
    const QString plain = dictionaryPassPlain(QStringLiteral("Да, да. Дана."), many);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(fast, plain);
    EXPECT_GT(fast.size(), kDictionaryMaxLineChars);
    EXPECT_LT(fast.size(), 8 * kDictionaryMaxLineChars);
    // Ordinary lines are untouched by the bound.
    EXPECT_EQ(dictionaryPass(QStringLiteral("Да, сэр."), {QStringLiteral("сэр^^господин")}),
              " Да, господин. ");
}

} // namespace
} // namespace glx::core
