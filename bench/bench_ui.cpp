// How long the main window's event loop stalls while the scan loop runs on
// the UI thread: the Red Dead Redemption 2 profile scans a stand-in game
// window that shows subtitles, scenery and black screens (the loop's 1000 ms
// black-screen pause) while a 10 ms timer records how late it fires.
// Prints the median, 99th percentile and maximum lateness.
//
// usage: bench_ui [--seconds N]   (starts its own Xvfb when DISPLAY is unset)
#include "frame_generator.h"
#include "ui/app_environment.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Copies depth first and gives up at the first entry that fails, leaving whatever was copied so
// far in place. QFile::copy does not overwrite, so the target must not already hold files of the
// same names; here it is a fresh temporary folder.
bool copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + '/' + fi.fileName();
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target)) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 30;
    // The bound i + 1 < argc keeps argv[i + 1] readable, so a trailing --seconds without a number
    // is ignored and 30 stays. Text that atoi reads as 0, or anything under 5, becomes 5.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--seconds") seconds = std::max(5, atoi(argv[i + 1]));

    QProcess xvfb;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        int n = 140;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            ++n;
        xvfb.start("Xvfb",
                   {QStringLiteral(":%1").arg(n), "-screen", "0", "3200x1200x24", "-nolisten", "tcp"});
        // The socket file appears once the server is ready to listen. The wait ends as soon as it
        // does, or after 100 x 100 ms = 10 s.
        for (int i = 0; i < 100 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++i)
            QThread::msleep(100);
        // Has to be set before QApplication is constructed, since that is when the xcb platform
        // plugin connects to the display.
        qputenv("DISPLAY", QByteArray(":") + QByteArray::number(n));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir work;
    const QString home = work.path() + "/home";
    if (!copyTree(QStringLiteral(GLX_DIST_DIR "/sys"), home + "/sys") ||
        !copyTree(QStringLiteral(GLX_DIST_DIR "/presets"), home + "/presets")) {
        fprintf(stderr, "bench_ui: cannot copy the program folder %s\n", GLX_DIST_DIR);
        return 1;
    }
    for (const char* d : {"temp", "log", "lib", "tessdata"})
        QDir().mkpath(home + '/' + d);
    // WriteOnly truncates, so the copied system.ini is replaced as a whole and these three
    // settings are the only ones left in it. The file in the program folder is untouched.
    QFile ini(home + "/sys/system.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write("[System]\r\nSelect_Games=7\r\nTipScanaOkna=1\r\nMaxSpeedProcess=100\r\n");
    ini.close();
    // Both paths lie inside the temporary folder, so everything written there goes away with
    // `work` at the end of main.
    qputenv("GLOSSIVOX_HOME", home.toLocal8Bit());
    qputenv("GLOSSIVOX_WAV_SINK", (work.path() + "/speech.wav").toLocal8Bit());
    glx::ui::prepareProcessEnvironment();
    QApplication app(argc, argv);
    glx::ui::prepareApplication();

    // Subtitles, scenery and black screens, two seconds each.
    const QStringList lines = {QStringLiteral("Артур^Нам нужно уехать до рассвета."),
                               QStringLiteral("Датч^У меня есть план, и на этот раз он сработает."),
                               QStringLiteral("Сэди^Лошади готовы, можно ехать на север.")};
    // Each line gives three images in the order subtitle, scenery, black. Three lines make nine
    // frames, frame_00.png to frame_08.png, which at 0.5 frames per second take 18 s to show once.
    QStringList frames;
    for (int i = 0; i < lines.size(); ++i) {
        glx::framegen::FrameRequest r;
        r.game = QStringLiteral("Red Dead Redemption 2");
        r.windowSize = QSize(1920, 1080);
        r.frameIndex = i;
        // The '^' separates the speaker from the spoken text, so each line needs exactly one.
        const QStringList parts = lines[i].split('^');
        r.dialogue = glx::framegen::Dialogue{parts[0], parts[1]};
        QImage subtitle = glx::framegen::renderFrame(r);
        // Dropping the dialogue but keeping the frame index renders the same request again without
        // its subtitle.
        r.dialogue.reset();
        QImage scenery = glx::framegen::renderFrame(r);
        QImage black(1920, 1080, QImage::Format_RGB32);
        black.fill(Qt::black);
        for (const QImage* img : {&subtitle, &scenery, &black}) {
            const QString f =
                QStringLiteral("%1/frame_%2.png").arg(work.path()).arg(frames.size(), 2, 10, QChar('0'));
            img->save(f);
            frames << f;
        }
    }
    const QString exe = work.path() + "/RDR2.exe";
    // The copy is started under the name RDR2.exe, so the process runs from an executable of that
    // name. The permissions set next make sure that the copy can be executed.
    QFile::copy(QStringLiteral(GLX_DIST_DIR "/../tools-bin/fake-game-window"), exe);
    QFile::setPermissions(exe, QFile::ExeOwner | QFile::ReadOwner);
    QProcess game;
    game.start(exe, QStringList{"--title", "Red Dead Redemption 2", "--size", "1920x1080", "--pos", "0,0",
                                "--fps", "0.5"} +
                        frames);
    if (!game.waitForStarted(5000)) {
        fprintf(stderr, "bench_ui: the stand-in game window did not start\n");
        return 1;
    }
    QThread::msleep(1000);

    glx::ui::TForm2 window;
    // The game window covers x from 0 to 1919, so starting at 1960 keeps this window off the
    // captured picture. The 3200 pixel wide private screen leaves room for it there.
    window.move(1960, 0);
    window.show();

    constexpr int kTickMs = 10;
    std::vector<qint64> latenessMs;
    QElapsedTimer clock;
    qint64 last = -1;
    bool measuring = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        // Lateness is the gap between two ticks less the interval: ticks at 100 and 137 ms give 37
        // - 10 = 27 ms. Early ticks count as 0, and the first tick only sets `last`. Qt does not
        // queue missed ticks, so one long stall shows up as one large sample rather than many.
        if (measuring && last >= 0) latenessMs.push_back(std::max<qint64>(0, now - last - kTickMs));
        last = now;
    });
    // Fires once the event loop has been running for 2 s, which keeps the window's start-up out of
    // the samples.
    QTimer::singleShot(2000, &window, [&] {
        clock.start();
        tick.start();
        measuring = true;
        // Must be armed before the loop is started below, because that call returns only after the
        // loop has been stopped. The timer still fires because the running loop lets events
        // through.
        QTimer::singleShot(seconds * 1000, &window, [&] {
            // Cleared before the stop, so ticks that arrive while the loop winds down are not
            // recorded.
            measuring = false;
            window.clickStartStop(); // Stop, from inside the running loop
        });
        window.clickStartStop(); // Start: the loop runs inside this call
        tick.stop();
        app.quit();
    });
    app.exec();
    window.close();
    game.kill();
    game.waitForFinished(2000);
    // The process was never started when DISPLAY was already set, so only a server started by this
    // program is killed.
    if (xvfb.state() != QProcess::NotRunning) xvfb.kill(), xvfb.waitForFinished(2000);

    // Also protects the code below: on an empty vector size() - 1 would wrap around and back()
    // would be undefined.
    if (latenessMs.empty()) {
        fprintf(stderr, "bench_ui: no timer ticks recorded\n");
        return 1;
    }
    std::sort(latenessMs.begin(), latenessMs.end());
    // Needs the sorted vector. The index is q times the count, cut to a whole number: with 1000
    // samples, 0.5 reads index 500 and 0.99 reads index 990. The min keeps q = 1 on the last
    // element.
    const auto at = [&](double q) {
        return latenessMs[std::min(latenessMs.size() - 1, size_t(q * latenessMs.size()))];
    };
    printf("UI event loop while scanning (%d s, %zu ticks of %d ms): lateness median %lld ms, p99 %lld ms, "
           "max %lld ms\n",
           seconds, latenessMs.size(), kTickMs, static_cast<long long>(at(0.5)),
           static_cast<long long>(at(0.99)), static_cast<long long>(latenessMs.back()));
    // The verdict is only printed; a missed goal still exits with 0.
    printf("goal: p99 < 100 ms and max < 250 ms: %s\n",
           at(0.99) < 100 && latenessMs.back() < 250 ? "met" : "NOT met");
    return 0;
}
