/*
 * Shows the launcher's local HTML pages and carries out what their buttons ask for. A button
 * navigates to an address holding a marker; LauncherPage stops that navigation and onSetup takes a
 * snapshot of the page's HTML, from which the actions read the form fields. Sign-in, sign-up and
 * reset then send blocking requests to the account server and answer by running scripts in the
 * page. LoadStatus carries a pending step over to onLoadFinished of the next page, and m_closing
 * stops work that would otherwise go on after the window is closed.
 */
#include "launcher/launcher_window.h"

#include "core/ini_file.h"
#include "core/paths.h"
#include "core/secrets.h"
#include "core/sys_record.h"
#include "launcher/account_client.h"
#include "launcher/page_protocol.h"
#include "voice/speech_request.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

namespace glx::launcher {

namespace {

constexpr int kClientWidth = 400;
constexpr int kClientHeight = 600;

// The timer is returned stopped. Having the window as parent matters: closeEvent finds the timers
// through findChildren, and Qt deletes them with the window.
QTimer* makeTimer(QObject* owner, const char* name, int intervalMs, bool singleShot = true) {
    auto* t = new QTimer(owner);
    t->setObjectName(QLatin1String(name));
    t->setInterval(intervalMs);
    t->setSingleShot(singleShot);
    return t;
}

} // namespace

LauncherPage::LauncherPage(QWebEngineProfile* profile, QString pagesFolder, QObject* parent)
    : QWebEnginePage(profile, parent), m_pagesFolder(std::move(pagesFolder)) {}

// Returning false for a marker address leaves the current page in place, so its form can still be
// read by GetChromSource after the signal.
bool LauncherPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // Markers travel in the address as the page wrote them; the browser
    // percent-encodes the brackets.
    const QString address = QUrl::fromPercentEncoding(url.toEncoded());
    if (!isSetupAddress(address, m_pagesFolder)) return true;
    emit setupRequested(address);
    return false;
}

// The environment variable wins without a check, then an executable next to the launcher. The last
// path is returned unchecked as well, so callers must cope with a program that is not there.
QString TForm1::murmurixBinary() {
    const QString env = qEnvironmentVariable("GLOSSIVOX_MURMURIX_BIN");
    if (!env.isEmpty()) return env;
    const QString next = QCoreApplication::applicationDirPath() + QStringLiteral("/murmurix");
    if (QFileInfo(next).isExecutable()) return next;
    return core::programPath(QStringLiteral("/murmurix"));
}

// An empty or blank setting selects the bundled server. Otherwise the address is made to end in
// "/", because request() appends names such as "prod_login.php" directly to it.
QString TForm1::accountServerUrl(const QString& setting) {
    QString url = setting.trimmed();
    if (url.isEmpty()) return voice::bundledSpeechServerUrl();
    if (!url.endsWith(u'/')) url += u'/';
    return url;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kWindowCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x00, 0x00)); // the desktop colour
    setPalette(pal);
    setAutoFillBackground(true);

    MyDir = core::programFolder();
    pathINI = core::programPath(QStringLiteral("\\sys\\system.ini"));
    UrlGlossivox = murmurixBinary();
    core::IniFile ini(pathINI);
    ini.load();
    UrlServer = accountServerUrl(ini.readString(core::ini::kSystem, QStringLiteral("UrlServer"), QString()));
    LoadStatus = QStringLiteral("loading");

    // An off-the-record profile: the pages are local, nothing of them needs
    // to persist in the user's browser data.
    m_profile = new QWebEngineProfile(this);
    m_page = new LauncherPage(m_profile, MyDir + QStringLiteral("/sys/htm"), this);
    m_page->setBackgroundColor(Qt::gray);
    Chromium1 = new QWebEngineView(this);
    Chromium1->setObjectName(QStringLiteral("Chromium1"));
    Chromium1->setPage(m_page);
    Chromium1->setGeometry(0, 0, kClientWidth, kClientHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chromium1);

    tmr_login = makeTimer(this, "tmr_login", 500);
    tmr_signup = makeTimer(this, "tmr_signup", 500);
    tmr_vosstanovlenie = makeTimer(this, "tmr_vosstanovlenie", 500);
    tmr_prodolzit = makeTimer(this, "tmr_prodolzit", 500);
    // The one repeating timer: it checks once a second until checkRuntimeTick finds everything
    // present and stops it.
    tmr_cpp = makeTimer(this, "tmr_cpp", 1000, false);
    tmr_pastLoginPass = makeTimer(this, "tmr_pastLoginPass", 1000);
    tmr_login_loc = makeTimer(this, "tmr_login_loc", 1500);
    tmr_mess_vosst = makeTimer(this, "tmr_mess_vosst", 1500);
    tmr_close = makeTimer(this, "tmr_close", 2000);

    connect(m_page, &LauncherPage::setupRequested, this, &TForm1::onSetup);
    connect(m_page, &QWebEnginePage::loadFinished, this, &TForm1::onLoadFinished);
    // The 500 ms delay alone does not guarantee that the page's HTML has arrived. whenSourceReady
    // holds the action back until it has, so the form fields are not read from an older snapshot.
    connect(tmr_login, &QTimer::timeout, this, [this] { whenSourceReady([this] { Get_login(); }); });
    connect(tmr_signup, &QTimer::timeout, this, [this] { whenSourceReady([this] { signup(); }); });
    connect(tmr_vosstanovlenie, &QTimer::timeout, this,
            [this] { whenSourceReady([this] { vosstanovlenie(); }); });
    connect(tmr_prodolzit, &QTimer::timeout, this, [this] { whenSourceReady([this] { prodolzit(); }); });
    connect(tmr_cpp, &QTimer::timeout, this, &TForm1::checkRuntimeTick);
    connect(tmr_pastLoginPass, &QTimer::timeout, this, &TForm1::Form_Login);
    connect(tmr_login_loc, &QTimer::timeout, this, [this] {
        runScript(m_signupNoticeIsError ? errorDialogScript(m_signupNotice)
                                        : messageDialogScript(m_signupNotice));
    });
    connect(tmr_mess_vosst, &QTimer::timeout, this,
            [this] { runScript(messageDialogScript(kMsgResetMailSent)); });
    connect(tmr_close, &QTimer::timeout, this, &QWidget::close);
}

TForm1::~TForm1() {
    m_closing = true;
    // The page must go before its profile.
    Chromium1->setPage(nullptr);
    delete m_page;
    m_page = nullptr;
    m_server.stop();
}

void TForm1::start() {
    // The first load already pre-fills: the sign-in page is shown as soon
    // as it has loaded rather than after a fixed wait and a second load.
    LoadStatus = QStringLiteral("login");
    const QString loginPage = MyDir + QStringLiteral("/sys/htm/") + kLoginPage;
    if (!QFileInfo::exists(loginPage)) {
        // open() does not block, and the box deletes itself when closed, so the rest of start()
        // goes on behind it.
        auto* box =
            new QMessageBox(QMessageBox::Critical, windowTitle(),
                            QStringLiteral("Не найдена страница входа: ") + loginPage, QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("pageMissingBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    // The load is tried even for a missing page: onLoadFinished ignores its success argument, so
    // the startup checks still run.
    Chromium1->load(QUrl::fromLocalFile(loginPage));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        const QSize frame = frameGeometry().size();
        // Centres the window on the primary screen: with a left edge of 0, a screen width of 1920
        // and a frame width of 400, x becomes 760.
        move(r.left() + (r.width() - frame.width()) / 2, r.top() + (r.height() - frame.height()) / 2);
    }
}

// May arrive while signup() waits in its nested event loop. Setting m_closing makes that loop give
// up, and stopping the timers keeps delayed actions from starting on a closed window.
void TForm1::closeEvent(QCloseEvent* event) {
    m_closing = true;
    for (QTimer* t : findChildren<QTimer*>())
        t->stop();
    m_server.stop();
    event->accept();
}

namespace {
// A request that got no answer at all says so rather than showing an empty dialog.
QString refusalText(const QString& answer) {
    return answer.isEmpty() ? kMsgServerSilent : answer;
}
} // namespace

// runJavaScript only hands the script over; scriptRun therefore means that the script was sent,
// not that it has finished.
void TForm1::runScript(const QString& text) {
    script = text;
    m_page->runJavaScript(text);
    emit scriptRun(text);
}

// The page change is itself a script and happens later. Callers get control back while the old
// page is still shown, and follow-up work belongs in onLoadFinished or on a timer.
void TForm1::Form_User(const QString& pageName) {
    runScript(navigationScript(pageName));
}

// Each marker in the address is handled in turn, and unknown ones are ignored. Actions that need
// form fields request the HTML before starting their timer, so that m_sourceRequests is already
// raised when the timer fires.
void TForm1::onSetup(const QString& address) {
    for (const QString& marker : markersIn(address)) {
        if (marker == QLatin1String("[prodolzit]")) {
            GetChromSource();
            tmr_prodolzit->start();
        } else if (marker == QLatin1String("[login]")) {
            GetChromSource();
            tmr_login->start();
        } else if (marker == QLatin1String("[signup]")) {
            GetChromSource();
            tmr_signup->start();
        } else if (marker == QLatin1String("[Glossivox]")) {
            // The start page's "Входить автоматически" is kept for the next
            // start of the launcher.
            GetChromSource();
            // No timer here: the work runs as soon as the HTML has arrived. The choice is saved
            // first, so it is in the settings file before Murmurix starts.
            whenSourceReady([this] {
                rememberAutoSignIn();
                startMurmurix();
            });
        } else if (marker == QLatin1String("[InstallCpp]")) {
            // The page shows that it is checking; the next check answers.
            m_runtimeShown.clear();
            tmr_cpp->start();
        } else if (marker == QLatin1String("[vosstanovlenie]")) {
            GetChromSource();
            tmr_vosstanovlenie->start();
        }
    }
}

// Runs after each page load. The startup checks are started by the first load only, while
// LoadStatus says whether this particular load has a follow-up.
void TForm1::onLoadFinished(bool) {
    if (!m_startupChecksDone) {
        m_startupChecksDone = true;
        // After the first paint: neither check should hold up the page.
        QTimer::singleShot(0, this, &TForm1::startupChecks);
    }
    if (m_page->url().fileName() == kStartPage) {
        // The start page's "Входить автоматически" shows what is remembered.
        runScript(checkBoxScript(QStringLiteral("check_hidden"), check_remember == QLatin1String("true")));
    }
    if (LoadStatus == QLatin1String("login")) {
        // LoadStatus is used up here, so a later load does not repeat the step unless someone sets
        // it again.
        LoadStatus.clear();
        tmr_pastLoginPass->start();
    } else if (LoadStatus == QLatin1String("runtime")) {
        LoadStatus.clear();
        m_runtimeShown = runtimeMessage(m_runtime);
        runScript(runtimeListScript(m_runtimeShown));
    }
}

// The first load has already used up "login" and started tmr_pastLoginPass. If the runtime page
// replaces the sign-in page here, Form_Login sees another file name and does nothing.
void TForm1::startupChecks() {
    if (m_closing) return;
    m_runtime = checkRuntime(UrlGlossivox);
    if (!m_runtime.complete()) {
        LoadStatus = QStringLiteral("runtime");
        Form_User(kRuntimePage);
    }
    // request() makes the same call before each request, so a failure at this point is not final.
    ensureAccountServer();
}

void TForm1::checkRuntimeTick() {
    m_runtime = checkRuntime(UrlGlossivox);
    if (m_runtime.complete()) {
        tmr_cpp->stop();
        Form_User(kLoginPage);
        // Set after Form_User without harm: the new page can only finish loading once control is
        // back in the event loop.
        LoadStatus = QStringLiteral("login");
        emit actionFinished(QStringLiteral("[InstallCpp]"));
        return;
    }
    const QString text = runtimeMessage(m_runtime);
    // The check runs every second, but the page is touched only when the text has changed.
    if (text != m_runtimeShown) {
        m_runtimeShown = text;
        runScript(runtimeListScript(text));
    }
}

// Asks for the current page's HTML, which arrives later in OtvetHTML. m_sourceRequests counts the
// answers still due: with two requests open, the first answer lowers it to 1 and stops there, the
// second reaches 0 and runs the deferred actions.
void TForm1::GetChromSource() {
    ++m_sourceRequests;
    // The answer may come after the window is gone; the guarded pointer is then null and the
    // callback leaves.
    QPointer<TForm1> self(this);
    m_page->toHtml([self](const QString& html) {
        if (!self) return;
        self->OtvetHTML = html;
        if (--self->m_sourceRequests > 0) return;
        // The list is emptied before its actions run. An action such as signup() can spin the
        // event loop and cause new entries, which must not alter the list being walked.
        const auto deferred = std::exchange(self->m_deferred, {});
        for (const auto& action : deferred)
            action();
    });
}

// Runs the action at once when no HTML is awaited, otherwise queues it for GetChromSource's
// callback. Once the window is closing the action is dropped.
void TForm1::whenSourceReady(std::function<void()> action) {
    if (m_closing) return;
    if (m_sourceRequests > 0)
        m_deferred.append(std::move(action));
    else
        action();
}

// Only the bundled address leads to a local server process; with another server configured nothing
// is started. A failure is only logged, and the request that follows then meets whatever is at
// that address.
void TForm1::ensureAccountServer() {
    if (m_closing || UrlServer != voice::bundledSpeechServerUrl()) return;
    QString error;
    if (!m_server.ensureRunning(QString(), &error))
        std::fprintf(stderr, "glossivox: %s\n", qPrintable(error));
}

// Blocks the UI thread for the length of the request, up to kRequestTimeoutMs (30 s). The result
// of httpGet can be ignored because a failed transfer leaves the body empty.
QString TForm1::request(const QString& path, const QList<QPair<QString, QString>>& values) {
    ensureAccountServer();
    QByteArray body;
    httpGet(accountUrl(UrlServer, path, values), &body);
    return answerText(body);
}

// Saves the account from G_name, G_token and check_remember, so callers set these members first;
// only the password is passed in. Returns false with the reason in `error` when loading, setting
// the keys or saving fails.
bool TForm1::writeAccount(const QString& password, QString* error) {
    core::IniFile ini(pathINI);
    // A file that exists but cannot be read is not replaced by our keys only.
    if (!ini.load(error) && QFileInfo::exists(pathINI)) return false;
    if (!core::writeAccountKeys(ini, G_name, password, G_token, check_remember, error)) return false;
    return ini.save(error);
}

// Pauses the caller while timers, clicks and a window close are still handled. The window may be
// closing or deleted on return, so a caller must check both before touching members.
void TForm1::waitProcessingEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void TForm1::Form_Login() {
    // The user may have left the sign-in page within the delay.
    if (m_page->url().fileName() != kLoginPage) return;
    if (!QFileInfo::exists(pathINI)) {
        auto* box = new QMessageBox(QMessageBox::NoIcon, windowTitle(), core::kSettingsMissingMessage,
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("settingsMissingBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    core::IniFile ini(pathINI);
    ini.load();
    // True only the first time this point is reached. The early returns above do not use it up,
    // but a first visit with Autologin off does.
    const bool firstPrefill = !std::exchange(m_firstPrefillDone, true);
    check_remember = ini.readString(core::ini::kSystem, QStringLiteral("Autologin"), QStringLiteral("false"));
    if (check_remember != QLatin1String("true")) {
        runScript(clearRememberScript());
    } else {
        const QString login = ini.readString(core::ini::kSystem, QStringLiteral("Login"), QString());
        const QString pass =
            core::unprotectSecret(ini.readString(core::ini::kSystem, QStringLiteral("Pass"), QString()));
        runScript(prefillScript(login, pass));
        // "Входить автоматически" with a whole remembered account: signed in
        // without a click, after a moment in which it can be cancelled.
        // Only when the launcher starts: the sign-in page shown again later
        // (after a sign-up, "Сменить аккаунт") waits for the person.
        if (firstPrefill && signInProblem(login, pass).isEmpty())
            runScript(autoSignInScript(kAutoSignInDelayMs));
    }
    std::fprintf(stderr, "glossivox: sign-in form %s\n",
                 check_remember == QLatin1String("true") ? "pre-filled" : "cleared");
    emit prefilled();
}

// Reads the form from the HTML snapshot, checks it locally, and only then asks the server. A
// refused sign-in changes the members but not the settings file, so a remembered account survives
// a mistyped password.
void TForm1::Get_login() {
    G_name = pars_html(OtvetHTML, QStringLiteral("login_t"));
    const QString pass = pars_html(OtvetHTML, QStringLiteral("pass_t"));
    check_remember = pars_html(OtvetHTML, QStringLiteral("check_remember_t"));
    if (const QString problem = signInProblem(G_name, pass); !problem.isEmpty()) {
        runScript(errorDialogScript(problem));
        emit actionFinished(QStringLiteral("[login]"));
        return;
    }
    G_msg = request(QStringLiteral("prod_login.php"),
                    {{QStringLiteral("login"), G_name}, {QStringLiteral("password"), pass}});
    G_token = OtvetServera(G_msg, QStringLiteral("Token"));
    // The presence of "Token=[" is what counts as success. The start page follows only when the
    // account has also been saved; otherwise the sign-in page stays with an error.
    if (G_msg.contains(QLatin1String("Token=["))) {
        QString error;
        if (writeAccount(pass, &error))
            Form_User(kStartPage);
        else
            runScript(errorDialogScript(kMsgSaveFailed + error));
    } else {
        runScript(errorDialogScript(refusalText(G_msg)));
    }
    emit actionFinished(QStringLiteral("[login]"));
}

// Goes through local checks, a probe of the server, the registration, saving the account and
// finally the confirmation mail. Each failure before the mail step shows an error, emits
// actionFinished and leaves the sign-up page open.
void TForm1::signup() {
    G_name = pars_html(OtvetHTML, QStringLiteral("login_t"));
    const QString pass = pars_html(OtvetHTML, QStringLiteral("pass_t"));
    check_remember = pars_html(OtvetHTML, QStringLiteral("check_remember_t"));
    const QString email = pars_html(OtvetHTML, QStringLiteral("email_t"));
    const QString referer = pars_html(OtvetHTML, QStringLiteral("referer_t"));
    if (const QString problem = signUpProblem(G_name, email, pass); !problem.isEmpty()) {
        runScript(errorDialogScript(problem));
        emit actionFinished(QStringLiteral("[signup]"));
        return;
    }

    // A cheap probe comes first, so the registration is not sent to a server that does not answer
    // as expected.
    if (!request(QStringLiteral("/connect.php"), {}).contains(QLatin1String("connect"))) {
        runScript(errorDialogScript(kMsgServerSilent));
        emit actionFinished(QStringLiteral("[signup]"));
        return;
    }
    G_msg = request(QStringLiteral("signup2.php"), {{QStringLiteral("login"), G_name},
                                                    {QStringLiteral("email"), email},
                                                    {QStringLiteral("password"), pass},
                                                    {QStringLiteral("ref"), referer}});
    if (!G_msg.contains(QLatin1String("Token=["))) {
        runScript(errorDialogScript(refusalText(G_msg)));
        emit actionFinished(QStringLiteral("[signup]"));
        return;
    }
    G_token = OtvetServera(G_msg, QStringLiteral("Token"));
    QString error;
    if (!writeAccount(pass, &error)) {
        runScript(errorDialogScript(kMsgSaveFailed + error));
        emit actionFinished(QStringLiteral("[signup]"));
        return;
    }

    // The mail is asked for until the server confirms it, a bounded number
    // of times; the page stays usable between attempts.
    const QString name = G_name;
    // The wait in the loop handles events: the window can be deleted, and another action can
    // change G_name. Hence the guarded pointer and the local copy of the name.
    QPointer<TForm1> self(this);
    QString mail;
    for (int attempt = 1;; ++attempt) {
        mail = request(QStringLiteral("v3_mail_signup.php"), {{QStringLiteral("login"), name},
                                                              {QStringLiteral("email"), email},
                                                              {QStringLiteral("password"), pass}});
        // The limit is tested before the pause, so no time is lost after the last attempt: a limit
        // of 3 would mean three requests and two pauses of 500 ms.
        if (mail.contains(QLatin1String("otvet=[ok]")) || attempt >= kSignupMailAttempts) break;
        waitProcessingEvents(500);
        // `self` is tested first, because m_closing cannot be read once the window has been
        // deleted.
        if (!self || m_closing) return;
    }
    const bool sent = mail.contains(QLatin1String("otvet=[ok]"));
    // The account already exists and is saved by now, so a failed mail does not undo the sign-up:
    // the sign-in page is shown either way, and only the text and kind of the notice differ.
    m_signupNotice =
        sent ? kMsgSignupMailSent : kMsgSignupMailFailed + (mail.isEmpty() ? kMsgServerSilent : mail);
    m_signupNoticeIsError = !sent;
    LoadStatus = QStringLiteral("login");
    Form_User(kLoginPage);
    tmr_login_loc->start();
    emit actionFinished(QStringLiteral("[signup]"));
}

// Sends the new password with the mail address and returns to the sign-in page on "otvet=[ok]".
// Nothing is written to the settings file, and LoadStatus is not set, so no pre-fill is requested
// for that page.
void TForm1::vosstanovlenie() {
    const QString email = pars_html(OtvetHTML, QStringLiteral("email_t"));
    const QString newpass = pars_html(OtvetHTML, QStringLiteral("newpass_t"));
    if (const QString problem = resetProblem(email, newpass); !problem.isEmpty()) {
        runScript(errorDialogScript(problem));
        emit actionFinished(QStringLiteral("[vosstanovlenie]"));
        return;
    }
    G_msg = request(QStringLiteral("v3_mail_vosstanovlenie.php"),
                    {{QStringLiteral("email"), email}, {QStringLiteral("password"), newpass}});
    if (!G_msg.contains(QLatin1String("otvet=[ok]"))) {
        runScript(errorDialogScript(refusalText(G_msg)));
    } else {
        Form_User(kLoginPage);
        tmr_mess_vosst->start();
    }
    emit actionFinished(QStringLiteral("[vosstanovlenie]"));
}

void TForm1::prodolzit() {
    const QString remember = pars_html(OtvetHTML, QStringLiteral("check_hidden_t"));
    core::IniFile ini(pathINI);
    QString error;
    // A missing file is fine and gets created by the save. One that exists but cannot be loaded is
    // left alone, since saving would replace its other settings.
    if (ini.load(&error) || !QFileInfo::exists(pathINI)) {
        ini.writeString(core::ini::kSystem, QStringLiteral("Autologin"), remember);
        // Another account is wanted: the remembered password and token go;
        // the login stays as a hint in the form.
        ini.deleteKey(core::ini::kSystem, QStringLiteral("Pass"));
        ini.deleteKey(core::ini::kSystem, QStringLiteral("Token"));
        if (!ini.save(&error)) runScript(errorDialogScript(kMsgSaveFailed + error));
    } else {
        runScript(errorDialogScript(kMsgSaveFailed + error));
    }
    Form_User(kLoginPage);
    // Makes Form_Login run after the load; it reads the file again and so sees the keys removed
    // above.
    LoadStatus = QStringLiteral("login");
    emit actionFinished(QStringLiteral("[prodolzit]"));
}

void TForm1::rememberAutoSignIn() {
    const QString remember = pars_html(OtvetHTML, QStringLiteral("check_hidden_t"));
    // A field that is missing from the page gives neither word; the stored choice then stays as it
    // is.
    if (remember != QLatin1String("true") && remember != QLatin1String("false")) return;
    core::IniFile ini(pathINI);
    // Saves nothing when the file cannot be loaded or already holds this value, so an unchanged
    // box causes no write.
    if (!ini.load() ||
        ini.readString(core::ini::kSystem, QStringLiteral("Autologin"), QStringLiteral("false")) == remember)
        return;
    ini.writeString(core::ini::kSystem, QStringLiteral("Autologin"), remember);
    QString error;
    if (!ini.save(&error)) std::fprintf(stderr, "glossivox: %s\n", qPrintable(error));
}

void TForm1::startMurmurix() {
    // Murmurix starts its own server when it needs one; ours is no longer
    // needed once the user is signed in.
    m_server.stop();
    QProcess murmurix;
    murmurix.setProgram(UrlGlossivox);
    murmurix.setWorkingDirectory(QFileInfo(UrlGlossivox).absolutePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(core::kStartedByLauncherVariable), QStringLiteral("1"));
    murmurix.setProcessEnvironment(environment);
    // A detached process outlives both this local QProcess object and the launcher itself.
    const bool started = murmurix.startDetached();
    if (!started) std::fprintf(stderr, "glossivox: cannot start %s\n", qPrintable(UrlGlossivox));
    emit murmurixStartRequested(started);
    // The window closes 2000 ms later through closeEvent, which stops the remaining timers.
    tmr_close->start();
}

} // namespace glx::launcher
