// Saving the files a person edits survives a kill at any moment: after
// kill -9 during a save loop the file holds the old or the new version,
// whole. GLX_CRASH_KILLS sets the number of kills per file (30 here; the
// soak runs hundreds).
#include "core/save_loop/save_content.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <thread>

#include <sys/types.h>

namespace glx::test::save_loop {
namespace {

int killsPerFile() {
    const int n = qEnvironmentVariableIntValue("GLX_CRASH_KILLS");
    return n > 0 ? n : 30;
}

struct Outcome {
    int kills = 0;
    int oldOrNew[2] = {0, 0};
    int broken = 0;
    int leftovers = 0; // temporary files of interrupted saves left in the folder
};

Outcome killLoop(Kind kind, const char* name, int kills) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.txt"));
    // Version 0 on disk before the first kill; the games table needs its lines.
    if (kind == Kind::Games) core::writeLinesAtomically(path, gamesBase(), true);
    QString error;
    EXPECT_TRUE(save(kind, path, 0, &error)) << error.toStdString();

    std::mt19937 rng(static_cast<unsigned>(kills) * 7919u + static_cast<unsigned>(kind));
    Outcome out;
    for (int i = 0; i < kills; ++i) {
        QProcess p;
        p.start(QStringLiteral(GLX_BINARY_DIR "/tests/glx-save-loop"), {QString::fromLatin1(name), path});
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "glx-save-loop did not start";
            return out;
        }
        // Some saves first, then a kill at a random moment of a later one.
        const int savesBefore = static_cast<int>(rng() % 3);
        while (p.bytesAvailable() <= savesBefore && p.state() == QProcess::Running)
            p.waitForReadyRead(50);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit)
            << "the save loop ended by itself: " << p.readAllStandardError().toStdString();
        ++out.kills;
        const int v = versionOnDisk(kind, path);
        if (v < 0)
            ++out.broken;
        else
            ++out.oldOrNew[v];
    }
    out.leftovers = static_cast<int>(QDir(dir.path()).entryList(QDir::Files).size()) - 1;
    return out;
}

TEST(CrashSafety, KilledSavesLeaveTheOldOrTheNewFileWhole) {
    const int kills = killsPerFile();
    for (const auto& [kind, name] : {std::pair{Kind::Settings, "settings"}, std::pair{Kind::Preset, "preset"},
                                     std::pair{Kind::Games, "games"}}) {
        SCOPED_TRACE(name);
        const Outcome o = killLoop(kind, name, kills);
        std::printf(
            "[ kill -9  ] %-8s kills %d: version 0 %d, version 1 %d, broken %d, temporary files left %d\n",
            name, o.kills, o.oldOrNew[0], o.oldOrNew[1], o.broken, o.leftovers);
        EXPECT_EQ(o.kills, kills);
        EXPECT_EQ(o.broken, 0);
    }
}

} // namespace
} // namespace glx::test::save_loop
