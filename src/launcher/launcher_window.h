#pragma once

#include "launcher/runtime_check.h"
#include "voice/bundled_server.h"

#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>

class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace glx::launcher {

// Page file names under sys/htm.
inline const QString kLoginPage = QStringLiteral("login.htm");
inline const QString kStartPage = QStringLiteral("start.htm");
inline const QString kRuntimePage = QStringLiteral("runtime.htm");

inline const QString kMsgServerSilent = QStringLiteral("Сервер не отвечает. Попробуйте ещё раз!");
inline const QString kMsgSignupMailSent =
    QStringLiteral("Вам на почту выслана ссылка для подтверждения регистрации.");
inline const QString kMsgResetMailSent =
    QStringLiteral("Вам на почту выслана ссылка для подтверждения смены пароля.");
inline const QString kMsgSignupMailFailed =
    QStringLiteral("Аккаунт создан, и войти в него можно уже сейчас, но письмо для подтверждения "
                   "регистрации отправить не удалось. Ответ сервера: ");
inline const QString kMsgSaveFailed =
    QStringLiteral("Не удалось сохранить данные входа в \\sys\\system.ini: ");
inline const QString kWindowCaption = QStringLiteral("Loading Glossivox v1.7+");

// How often the confirmation mail is asked for after a sign-up before the
// launcher gives up (one attempt every 500 ms).
inline constexpr int kSignupMailAttempts = 10;
// How long "Вход…" can be cancelled before the automatic sign-in is sent.
inline constexpr int kAutoSignInDelayMs = 1500;

// The launcher's browser page: navigations to a "setup" address are
// requests of the page to the launcher; they are cancelled and reported.
class LauncherPage : public QWebEnginePage {
    Q_OBJECT
public:
    LauncherPage(QWebEngineProfile* profile, QString pagesFolder, QObject* parent = nullptr);

signals:
    void setupRequested(const QString& address);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QString m_pagesFolder;
};

// The launcher window: the local pages in an embedded browser, the page
// protocol's actions (sign-in, sign-up with its confirmation mail, password
// reset, continue, the runtime check, starting Murmurix), the account keys
// of sys/system.ini, and the bundled server while the launcher needs it.
// Everything runs on the UI thread; server requests are synchronous.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Loads the sign-in page; the runtime check and the bundled server
    // follow once it has loaded. Call after show().
    void start();

    // The state the page protocol works on, named as the protocol names it.
    QString MyDir;        // program folder
    QString UrlServer;    // account server base, ending in "/"
    QString UrlGlossivox; // the Murmurix executable
    QString pathINI;      // MyDir + "/sys/system.ini"
    QString OtvetHTML;    // last page source received
    QString script;       // last script run in the page
    QString check_remember;
    QString LoadStatus;
    QString G_name;
    QString G_msg;
    QString G_token;

    QWebEngineView* Chromium1 = nullptr;
    QTimer* tmr_login = nullptr;
    QTimer* tmr_signup = nullptr;
    QTimer* tmr_vosstanovlenie = nullptr;
    QTimer* tmr_prodolzit = nullptr;
    QTimer* tmr_cpp = nullptr;
    QTimer* tmr_pastLoginPass = nullptr;
    QTimer* tmr_login_loc = nullptr;
    QTimer* tmr_mess_vosst = nullptr;
    QTimer* tmr_close = nullptr;

    LauncherPage* page() const { return m_page; }
    const voice::BundledSpeechServer& bundledServer() const { return m_server; }

    // The Murmurix executable: $GLOSSIVOX_MURMURIX_BIN, else "murmurix"
    // next to the running launcher, else in the program folder.
    static QString murmurixBinary();
    // The account server setting "UrlServer" (section "System"); empty or
    // absent means the bundled server. Always ends in "/".
    static QString accountServerUrl(const QString& setting);

    void runScript(const QString& text);

signals:
    void scriptRun(const QString& text);
    // An action of the page protocol has run to its end ("[login]", …).
    void actionFinished(const QString& marker);
    void murmurixStartRequested(bool started);
    void prefilled();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onSetup(const QString& address);
    void onLoadFinished(bool ok);
    void GetChromSource();
    void whenSourceReady(std::function<void()> action);
    // One account request: base + path + query; the answer text, CR LF removed.
    QString request(const QString& path, const QList<QPair<QString, QString>>& values);
    void ensureAccountServer();
    bool writeAccount(const QString& password, QString* error);
    void waitProcessingEvents(int ms);

    void Form_User(const QString& page);
    void Form_Login();
    void Get_login();
    void signup();
    void vosstanovlenie();
    void prodolzit();
    void rememberAutoSignIn();
    void startMurmurix();
    void checkRuntimeTick();
    void startupChecks();

    QWebEngineProfile* m_profile = nullptr;
    LauncherPage* m_page = nullptr;
    voice::BundledSpeechServer m_server;
    int m_sourceRequests = 0;
    QList<std::function<void()>> m_deferred;
    bool m_startupChecksDone = false;
    bool m_firstPrefillDone = false; // the automatic sign-in is offered at the first only
    bool m_closing = false;
    RuntimeCheck m_runtime;
    QString m_runtimeShown;
    QString m_signupNotice;
    bool m_signupNoticeIsError = false;
};

} // namespace glx::launcher
