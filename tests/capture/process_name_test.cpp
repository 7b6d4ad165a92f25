#include "capture/process_name.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace glx::capture {
namespace {

TEST(ProcessName, WineLoadersAreKnownByName) {
    for (const char* name : {"wine", "wine64", "wine-preloader", "wine64-preloader", "wineloader64"}) {
        EXPECT_TRUE(isWineLoader(QString::fromLatin1(name))) << name;
    }
    for (const char* name : {"winecfg", "wineserver", "RDR2.exe", "steam", "wine64-preloader.bak", ""}) {
        EXPECT_FALSE(isWineLoader(QString::fromLatin1(name))) << name;
    }
}

TEST(ProcessName, WindowsProgramFromWineCommandLines) {
    struct Case {
        QByteArrayList argv;
        const char* expected;
    };
    const Case cases[] = {
        // Wine's own form: the Windows path in argv[0].
        {{"Z:\\home\\anna\\Games\\Red Dead Redemption 2\\RDR2.exe"}, "RDR2.exe"},
        {{"C:\\Program Files\\Rockstar Games\\Grand Theft Auto V\\GTA5.exe", "-windowed"}, "GTA5.exe"},
        // The whole Windows command line in argv[0], spaces in folder names.
        {{"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Fallout 4\\Fallout4.exe -skipintro"},
         "Fallout4.exe"},
        {{"\"C:\\Games\\ELEX\\ELEX.EXE\" -dx11"}, "ELEX.EXE"},
        // Started through the loader, before Wine rewrote the arguments.
        {{"/usr/bin/wine64", "C:\\Games\\Witcher3\\witcher3.exe"}, "witcher3.exe"},
        {{"/opt/proton/files/bin/wine64-preloader", "/opt/proton/files/bin/wine64", "Z:\\g\\eldenring.exe"},
         "eldenring.exe"},
        {{"wine", "game.exe"}, "game.exe"},
        // Proton's wrapper names the game after itself; alone it is what it is.
        {{"C:\\windows\\system32\\steam.exe", "Z:\\steamapps\\common\\Hogwarts Legacy\\HogwartsLegacy.exe"},
         "HogwartsLegacy.exe"},
        {{"c:\\windows\\system32\\steam.exe"}, "steam.exe"},
        {{"C:\\windows\\system32\\explorer.exe", "/desktop"}, "explorer.exe"},
        // No Windows program at all.
        {{"/usr/bin/wine64", "--version"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowsExecutableName(c.argv), QString::fromUtf8(c.expected))
            << c.argv.join(' ').toStdString();
    }
}

TEST(ProcessName, NativeProcessKeepsItsExecutableAndAGoneOneIsEmpty) {
    // This test binary is not a loader: its own file name, not its command line.
    const QString self = processFileName(getpid());
    EXPECT_EQ(self, QStringLiteral("capture_tests"));
    EXPECT_TRUE(processFileName(0).isEmpty());
    EXPECT_TRUE(processFileName(-5).isEmpty());
    EXPECT_TRUE(processFileName(999999999).isEmpty());
}

} // namespace
} // namespace glx::capture
