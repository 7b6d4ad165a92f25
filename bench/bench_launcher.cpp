// The launcher: from creating its window to the sign-in page painted on an
// X display, and one sign-in round trip against the bundled server's
// account endpoints (Argon2id at libsodium's interactive strength).
#include "core/ini_file.h"
#include "launcher/account_client.h"
#include "launcher/launcher_environment.h"
#include "launcher/launcher_window.h"
#include "server/account_service.h"
#include "server/account_store.h"
#include "server/mail_outbox.h"
#include "server/speech_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

QString g_home;

// The page's background (#20232b) is on screen: the sign-in page is painted.
bool pagePainted(glx::launcher::TForm1& form) {
    // An exact match of one pixel near the corner. If the page's background colour changes, this
    // one must follow, or the start benchmarks run into their 30 s limit.
    const QImage shot = form.Chromium1->grab().toImage();
    return !shot.isNull() && shot.pixelColor(5, 5) == QColor(0x20, 0x23, 0x2b);
}

// Opens a new window per iteration and turns the event loop by hand until the page is there. The
// time is reported through SetIterationTime(), so its callers must be registered with
// UseManualTime().
void startToSignInPage(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto form = std::make_unique<glx::launcher::TForm1>();
        form->show();
        form->start();
        bool loaded = false;
        QObject::connect(form->page(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
        // Both are needed: a page can finish loading before it is painted. The result passed to
        // loadFinished is ignored, so after a failed load the colour test decides.
        while (!(loaded && pagePainted(*form))) {
            // Limited to about 5 ms, so that the paint test and the time limit get their turn.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(30)) {
                state.SkipWithError("sign-in page not painted within 30 s");
                return;
            }
        }
        // Taken before the window is destroyed, so closing it and handling the events left over
        // are not counted.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        form.reset();
        QCoreApplication::processEvents();
    }
}

// The first window of the process also starts the browser's render process.
void BM_LauncherColdStartToSignInPage(benchmark::State& state) {
    startToSignInPage(state);
}
// Must be registered before the other launcher benchmark and keep its single iteration: a second
// window would find the render process already started.
BENCHMARK(BM_LauncherColdStartToSignInPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_LauncherStartToSignInPage(benchmark::State& state) {
    startToSignInPage(state);
}
BENCHMARK(BM_LauncherStartToSignInPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_SignInRoundTrip(benchmark::State& state) {
    // Declared first and so destroyed last, after the store and the server that work with files in
    // it.
    QTemporaryDir dir;
    glx::server::AccountStore store;
    std::string error;
    if (!store.open(dir.path().toStdString() + "/accounts.sqlite", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    glx::server::AccountService service(store, glx::server::MailOutbox(dir.path().toStdString() + "/outbox"),
                                        "http://127.0.0.1/server/");
    glx::server::SpeechServer server;
    server.serveAccounts(service);
    // With port 0 the system picks a free one, so the benchmark can run beside another server;
    // server.port() tells which.
    if (!server.start("127.0.0.1", 0)) {
        state.SkipWithError("cannot start the server");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/server/").arg(server.port());
    // "&" and "#" would cut the value short in a query if accountUrl() did not escape them; the
    // Cyrillic letters need encoding as well.
    const QString pass = QString::fromUtf8("p&s#'Пароль");
    QByteArray body;
    // The answer is not checked here: without the account, the first sign-in below is refused and
    // the benchmark reports that.
    glx::launcher::httpGet(
        glx::launcher::accountUrl(base, "signup2.php",
                                  {{"login", "bench"}, {"email", "b@example.org"}, {"password", pass}}),
        &body);
    const QByteArray url =
        glx::launcher::accountUrl(base, "prod_login.php", {{"login", "bench"}, {"password", pass}});
    for (auto _ : state) {
        // The body is checked too, since an answer that arrives but carries no token is not a
        // sign-in and must not be timed as one.
        if (!glx::launcher::httpGet(url, &body) || !body.contains("Token=[")) {
            state.SkipWithError("sign-in refused");
            return;
        }
    }
}
BENCHMARK(BM_SignInRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(20);

// A private X display for the browser when none is given.
std::unique_ptr<QProcess> startXvfb() {
    // Null means either that a display is given already or that none could be started; main() then
    // has nothing to stop.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    for (int n = 140; n < 200; ++n) {
        // A lock file marks a display number as taken: with /tmp/.X140-lock present, 141 is tried
        // next.
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
        auto xvfb = std::make_unique<QProcess>();
        xvfb->start(QStringLiteral("Xvfb"),
                    {QStringLiteral(":%1").arg(n), "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!xvfb->waitForStarted()) return nullptr;
        // Xvfb runs before it accepts clients; its socket is awaited for at most 200 x 10 ms = 2
        // s.
        for (int i = 0; i < 200 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++i)
            QThread::msleep(10);
        qputenv("DISPLAY", QByteArray(":") + QByteArray::number(n));
        return xvfb;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // Comes before QApplication, which reads DISPLAY when it is created.
    auto xvfb = startXvfb();
    QTemporaryDir home;
    g_home = home.path();
    // A program folder with the shipped pages; Murmurix stands in as /bin/true
    // so that the runtime check finds it complete.
    QProcess::execute("cp", {"-r", GLX_DIST_DIR "/sys", g_home + "/sys"});
    qputenv("GLOSSIVOX_HOME", g_home.toLocal8Bit());
    qputenv("GLOSSIVOX_MURMURIX_BIN", "/bin/true");
    // Nothing answers there: the bundled server is not started for this.
    glx::core::IniFile ini(g_home + "/sys/system.ini");
    ini.load();
    ini.writeString("System", "UrlServer", "http://127.0.0.1:9/server/");
    ini.save();
    glx::launcher::prepareLauncherEnvironment();
    // Set after prepareLauncherEnvironment(), so that this value stands, and before QApplication,
    // which picks its platform plugin from it.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Null when DISPLAY was set from outside, so a display that was not started here keeps
    // running.
    if (xvfb) {
        xvfb->terminate();
        xvfb->waitForFinished(3000);
    }
    return 0;
}
