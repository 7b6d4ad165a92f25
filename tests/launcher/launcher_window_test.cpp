// The launcher window with its real pages in the embedded browser, against
// the bundled server started by the launcher itself, or a scripted peer on
// 127.0.0.1 where a test needs answers the bundled server never gives.
#include "core/ini_file.h"
#include "core/secrets.h"
#include "core/sys_record.h"
#include "launcher/launcher_window.h"
#include "launcher/page_protocol.h"
#include "server/account_service.h"
#include "server/account_store.h"
#include "server/speech_server.h"
#include "support/program_folder.h"
#include "voice/bundled_server.h"
#include "voice/speech_request.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <httplib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using glx::launcher::TForm1;

// Everything the tests wait for arrives through Qt's event loop, so this keeps the loop running
// where a plain sleep would block the launcher too. The condition is tested before the clock, so
// one that already holds returns true without handling any event. A condition may itself call
// js(), which waits here again, nested.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A JavaScript string literal built apart from the launcher's own escaping.
QString literal(const QString& text) {
    // Qt writes a JSON document around an array, so the text is wrapped in one and the brackets
    // are cut off again: a'b becomes ["a'b"], and dropping the first and last byte leaves "a'b"
    // with its double quotes.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// A peer on 127.0.0.1 that answers each account request with a scripted text
// and counts the requests per path.
class ScriptedPeer {
public:
    using Answer = std::function<std::string(const httplib::Request&)>;
    // The answer function runs on the server's threads, not on the test's, so whatever it captures
    // must outlive the peer and be fit for use from several threads.
    explicit ScriptedPeer(Answer answer) : m_answer(std::move(answer)) {
        m_http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The lock covers only the counter and is released before the answer function
                // runs. The key is what follows the last slash: /server/prod_login.php is counted
                // as prod_login.php.
                std::lock_guard lock(m_mutex);
                ++m_hits[req.path.substr(req.path.find_last_of('/') + 1)];
            }
            res.set_content(m_answer(req), "text/plain; charset=utf-8");
        });
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        // Returning only once the server runs lets a test use url() at once, and a destructor that
        // follows directly has a running server to stop.
        while (!m_http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedPeer() {
        // The thread is joined here, before any member goes, because the handler uses m_answer,
        // m_mutex and m_hits until the server has stopped.
        m_http.stop();
        m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/server/").arg(m_port); }
    // A page that was never requested gives 0, as operator[] inserts a zero entry for it; that is
    // why the method is not const.
    int hits(const std::string& page) {
        std::lock_guard lock(m_mutex);
        return m_hits[page];
    }

private:
    Answer m_answer;
    httplib::Server m_http;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, int> m_hits;
};

// Runs one launcher window at a time in a program folder of its own. The signals connected in
// startLauncher() feed loads, prefills and actions, and the wait methods compare against them. A
// test therefore reads loads before it triggers a page change and resets the counters before it
// starts a second window.
class LauncherWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pages' jQuery and Bootstrap, as the build copies them.
        for (const char* rel : {"sys/htm/js/jquery.min.js", "sys/htm/js/bootstrap.bundle.min.js",
                                "sys/htm/css/bootstrap.min.css"}) {
            QDir().mkpath(QFileInfo(folder.file(rel)).path());
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLX_DIST_DIR "/") + rel, folder.file(rel))) << rel;
        }
        // Murmurix stands in as a script that leaves a mark when started.
        folder.write("murmurix", "#!/bin/sh\necho started > \"$(dirname \"$0\")/murmurix-started\"\n");
        QFile::setPermissions(folder.file("murmurix"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Both variables must be set before a window is created. Tests about a missing program
        // point the first one elsewhere, and TearDown() removes it again.
        qputenv("GLOSSIVOX_MURMURIX_BIN", folder.file("murmurix").toLocal8Bit());
        qputenv("GLOSSIVOX_SERVER_BIN", GLX_DIST_DIR "/glossivox-server");
    }
    void TearDown() override {
        // The window goes first, while the program folder and the counters its signal handlers
        // write to still exist.
        form.reset();
        qunsetenv("GLOSSIVOX_MURMURIX_BIN");
    }

    void setUrlServer(const QString& url) {
        // The file is loaded before the one key is changed, so that saving keeps the other
        // settings in it.
        glx::core::IniFile ini(folder.file("sys/system.ini"));
        ini.load();
        ini.writeString("System", "UrlServer", url);
        ASSERT_TRUE(ini.save());
    }
    QString ini(const QString& key) {
        // Read from disk on each call, so it shows what the launcher has really saved. The default
        // tells a key that is missing from one that is empty.
        glx::core::IniFile f(folder.file("sys/system.ini"));
        f.load();
        return f.readString("System", key, "<absent>");
    }

    // Starts the launcher as its main() does and waits for the sign-in page.
    void startLauncher() {
        // A test that starts a second window resets form first: this assignment builds the new
        // window before it destroys the old one, and both would be alive together.
        form = std::make_unique<TForm1>();
        // Connected before start(), so the first load cannot be missed. The success flag is
        // ignored: a failed load counts too, which is why the page name is checked below.
        QObject::connect(form->page(), &QWebEnginePage::loadFinished, [this](bool) { ++loads; });
        QObject::connect(form.get(), &TForm1::actionFinished, [this](const QString& m) { actions << m; });
        QObject::connect(form.get(), &TForm1::prefilled, [this] { ++prefills; });
        form->show();
        form->start();
        // With loads left over from an earlier window this wait would end at once, so tests that
        // restart set it to 0. A failed ASSERT leaves only this method, hence the
        // ASSERT_NO_FATAL_FAILURE around the calls.
        ASSERT_TRUE(waitFor([this] { return loads > 0; })) << "sign-in page not loaded";
        ASSERT_EQ(page(), "login.htm");
    }

    QVariant js(const QString& script) {
        QVariant result;
        bool done = false;
        // The page answers through a callback, later, so the event loop is run until it has come.
        // Without an answer in five seconds the test is marked as failed but goes on with an
        // invalid QVariant, which reads as "", 0 or false.
        form->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }, 5000)) << script.toStdString();
        return result;
    }
    QString page() const { return form->page()->url().fileName(); }
    bool waitPage(const QString& name, int afterLoads) {
        return waitFor([&] {
            // The load count rules out the page that was there before the click, even when it has
            // the same name. The script runs last, only once the two cheap checks hold.
            return loads > afterLoads && page() == name && js("document.readyState").toString() == "complete";
        });
    }
    void type(const QString& id, const QString& value) {
        // Setting value from a script raises no event, so the input event that typing would cause
        // is sent by hand. Both arguments go into one arg() call, so a "%1" inside the typed text
        // is not taken for a placeholder.
        js(QStringLiteral("(function(){var e=document.getElementById('%1');e.value=%2;"
                          "e.dispatchEvent(new Event('input'));})()")
               .arg(id, literal(value)));
    }
    void check(const QString& id, bool on) {
        // As with value, setting checked from a script is silent; the change event lets handlers
        // on the page see the new state.
        js(QStringLiteral("(function(){var e=document.getElementById('%1');e.checked=%2;"
                          "e.dispatchEvent(new Event('change'));})()")
               .arg(id, on ? "true" : "false"));
    }
    void click(const QString& id) { js(QStringLiteral("document.getElementById('%1').click()").arg(id)); }
    // Text of the dialog once it is shown, "" while it is not.
    QString dialogText(const QString& dialog) {
        // Bootstrap gives a modal the class "show" while it is open. The body is read with text(),
        // so markup that had become elements would be missing from the result.
        return js(QStringLiteral("$('#%1').hasClass('show') ? $('#%1 .modal-body').text() : ''").arg(dialog))
            .toString();
    }
    bool waitDialog(const QString& dialog, QString* text, int timeoutMs = 10000) {
        // The text is stored on each try, so after a timeout it holds the last one read, "". An
        // open dialog with an empty body counts as not shown.
        return waitFor([&] { return !(*text = dialogText(dialog)).isEmpty(); }, timeoutMs);
    }
    bool waitAction(const QString& marker, int count = 1) {
        // The markers pile up over the whole test, so a second wait for the same marker needs a
        // higher count or a cleared list.
        return waitFor([&] { return actions.count(marker) >= count; }, 20000);
    }

    glx::test::ProgramFolder folder;
    std::unique_ptr<TForm1> form;
    int loads = 0;
    int prefills = 0;
    QStringList actions;
};

// The zeroed address asks for port 0, which makes the kernel choose. The socket is closed before
// returning so that the server program can bind the port itself.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// The whole path on one machine against the server program (accounts on,
// its data under the program folder): sign-up, the mail's link confirms,
// the password is reset through its link, sign-in writes the account keys,
// the start control starts Murmurix and the launcher closes.
TEST_F(LauncherWindowTest, SignUpConfirmResetSignInAndStart) {
    const int port = freePort();
    QProcess server;
    server.setProgram(QStringLiteral(GLX_DIST_DIR "/glossivox-server"));
    server.setArguments({"--accounts", "--port", QString::number(port)});
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start();
    ASSERT_TRUE(server.waitForStarted());
    // Ends the server on every way out of the test, including a failed ASSERT, which returns
    // early. It is declared after the process, so it is destroyed before it.
    struct Stop {
        QProcess& p;
        ~Stop() {
            p.terminate();
            p.waitForFinished(3000);
        }
    } stop{server};
    ASSERT_TRUE(waitFor([&] { return glx::voice::BundledSpeechServer::isAnswering(port); }));
    setUrlServer(QStringLiteral("http://127.0.0.1:%1/server/").arg(port));

    // The characters are chosen for the places these values pass through: & and # would cut a URL
    // query, the quote and the backslash would end or change a script string, and the Cyrillic
    // letters need the right encoding.
    const QString login = QString::fromUtf8("Пётр_o'Neil");
    const QString pass = QString::fromUtf8("p&a#s's\\Пароль");
    const QString newPass = QString::fromUtf8("нов&ый#'2");
    ASSERT_NO_FATAL_FAILURE(startLauncher());

    // Read before the click: a load that finished before the count was taken would otherwise never
    // be seen as new.
    int before = loads;
    click("link_signup");
    ASSERT_TRUE(waitPage("signup.htm", before));
    type("login", login);
    type("email", "petr@example.org");
    type("pass", pass);
    type("referer", "друг");
    check("check_remember", true);
    before = loads;
    click("btn_signup");
    ASSERT_TRUE(waitAction("[signup]"));
    ASSERT_TRUE(waitPage("login.htm", before));
    QString text;
    ASSERT_TRUE(waitDialog("modal_message", &text));
    EXPECT_EQ(text, glx::launcher::kMsgSignupMailSent);

    // Signed in at once: the keys are written, the secrets protected.
    EXPECT_EQ(ini("Login"), login);
    EXPECT_EQ(ini("Autologin"), "true");
    // The stored form has to be recognised as protected and also turn back into what was typed;
    // either check alone would miss half of it.
    ASSERT_TRUE(glx::core::isProtectedSecret(ini("Pass")));
    ASSERT_TRUE(glx::core::isProtectedSecret(ini("Token")));
    EXPECT_EQ(glx::core::unprotectSecret(ini("Pass")), pass);
    const QString firstToken = glx::core::unprotectSecret(ini("Token"));
    EXPECT_EQ(firstToken.size(), 64);
    EXPECT_FALSE(folder.read("sys/system.ini").contains(pass.toUtf8()));
    // … and the sign-in form comes back pre-filled.
    ASSERT_TRUE(waitFor([this] { return prefills > 0; }));
    EXPECT_EQ(js("document.getElementById('login').value").toString(), login);
    EXPECT_EQ(js("document.getElementById('pass').value").toString(), pass);

    // The confirmation mail lies in the outbox; its link confirms.
    const QStringList mails =
        QDir(folder.file("server/outbox")).entryList({"*.eml"}, QDir::Files, QDir::Name);
    ASSERT_EQ(mails.size(), 1);
    const QString mail = QString::fromUtf8(folder.read("server/outbox/" + mails.first()));
    // The password must not travel in the mail, whose text lies readable in the outbox.
    EXPECT_FALSE(mail.contains(pass));
    // The first group is the port, the second the path with its query, so the link is followed
    // exactly as the mail gives it. The code must be 64 lower-case hex digits.
    const auto link =
        QRegularExpression(R"(http://127\.0\.0\.1:(\d+)(/server/confirm\.php\?code=[0-9a-f]{64}))")
            .match(mail);
    ASSERT_TRUE(link.hasMatch()) << mail.toStdString();
    httplib::Client client("127.0.0.1", link.captured(1).toInt());
    auto confirmed = client.Get(link.captured(2).toStdString().c_str());
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->body, glx::server::kMsgEmailConfirmed);

    // Password reset: a message, a mail, and the new password once confirmed.
    click("link_reset");
    before = loads;
    // Here the count is read after the click, when the new page may already be loaded. Passing one
    // less makes the count check hold at once; the page's name decides, as the page left behind
    // has another.
    ASSERT_TRUE(waitPage("vosstanovlenie.htm", before - 1));
    type("email", "petr@example.org");
    type("newpass", newPass);
    before = loads;
    click("btn_reset");
    ASSERT_TRUE(waitAction("[vosstanovlenie]"));
    ASSERT_TRUE(waitPage("login.htm", before));
    ASSERT_TRUE(waitDialog("modal_message", &text));
    EXPECT_EQ(text, glx::launcher::kMsgResetMailSent);
    const QStringList mails2 =
        QDir(folder.file("server/outbox")).entryList({"*.eml"}, QDir::Files, QDir::Name);
    // Two, because following the first link leaves its mail in the outbox. The listing is sorted
    // by name, and the last entry is taken as the reset mail.
    ASSERT_EQ(mails2.size(), 2);
    const auto resetLink = QRegularExpression(R"((/server/confirm\.php\?code=[0-9a-f]{64}))")
                               .match(QString::fromUtf8(folder.read("server/outbox/" + mails2.last())));
    ASSERT_TRUE(resetLink.hasMatch());
    auto changed = client.Get(resetLink.captured(1).toStdString().c_str());
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->body, glx::server::kMsgPasswordChanged);

    // Sign-in with the new password leads to the start page.
    js("$('.modal').modal('hide')");
    // The form may hold the values of the old account, so both are typed again, the password with
    // its new value.
    type("login", login);
    type("pass", newPass);
    check("check_remember", false);
    before = loads;
    click("btn_login");
    ASSERT_TRUE(waitAction("[login]"));
    ASSERT_TRUE(waitPage("start.htm", before));
    EXPECT_EQ(ini("Autologin"), "false");
    EXPECT_EQ(glx::core::unprotectSecret(ini("Pass")), newPass);
    const QString token = glx::core::unprotectSecret(ini("Token"));
    // Signing in gives a new token; getting the one from the sign-up back would mean that it had
    // not been renewed or not been saved.
    EXPECT_NE(token, firstToken);
    // The token opens speech on a server that asks for one.
    auto speech = client.Get(
        (std::string(glx::server::kSpeechPath) + "?text=%D0%94%D0%B0&voice=jane&token=" + token.toStdString())
            .c_str());
    ASSERT_TRUE(speech);
    // The size tells sound from a short refusal in words, and on failure the body is printed so
    // that such a refusal can be read.
    EXPECT_GE(speech->body.size(), 2000u) << speech->body;

    // Start: Murmurix starts, the window closes two seconds later.
    QSignalSpy started(form.get(), &TForm1::murmurixStartRequested);
    QElapsedTimer sinceClick;
    sinceClick.start();
    click("btn_start");
    ASSERT_TRUE(waitFor([&] { return !started.isEmpty(); }));
    EXPECT_TRUE(started.first().first().toBool());
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folder.file("murmurix-started")); }));
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }, 5000));
    // The close is due after two seconds; 100 ms are allowed for timers that fire a little early.
    // The clock starts before the click, so the time the click takes can only make the figure
    // larger.
    EXPECT_GE(sinceClick.elapsed(), 1900);
}

// What the next start shows, by the stored remember-me choice.
TEST_F(LauncherWindowTest, NextStartPrefillsOnlyForExactlyTrue) {
    // The quotes and the backslash would break a script string, and the tags would close a
    // paragraph and add a bold element if the password were put into the page as markup.
    const QString pass = QString::fromUtf8("&#'\"\\</p><b>Пароль</b>");
    struct Case {
        const char* autologin;
        bool prefilled;
    };
    // "True" differs from "true" only in its capital letter and must count as no, so the
    // comparison has to be exact.
    for (const Case& c : {Case{"true", true}, Case{"True", false}, Case{"false", false}}) {
        SCOPED_TRACE(c.autologin);
        glx::core::IniFile f(folder.file("sys/system.ini"));
        f.load();
        ASSERT_TRUE(glx::core::writeAccountKeys(f, QString::fromUtf8("Анна'"), pass, "tok", c.autologin));
        ASSERT_TRUE(f.save());
        loads = prefills = 0;
        ASSERT_NO_FATAL_FAILURE(startLauncher());
        // Ticked by hand before the pre-fill is checked, so that in the two cases without pre-fill
        // an unticked box shows that the launcher cleared it, and not just that the page starts
        // that way.
        check("check_remember", true);
        ASSERT_TRUE(waitFor([this] { return prefills > 0; }));
        js("1"); // the pre-fill script has run before this one
        EXPECT_EQ(js("document.getElementById('login').value").toString(),
                  c.prefilled ? QString::fromUtf8("Анна'") : "");
        EXPECT_EQ(js("document.getElementById('pass').value").toString(), c.prefilled ? pass : "");
        EXPECT_EQ(js("document.getElementById('check_remember').checked").toBool(), c.prefilled);
        EXPECT_EQ(js("document.getElementById('check_remember_t').textContent").toString(),
                  c.prefilled ? "true" : "false");
        // No markup of the password ever became part of the page.
        EXPECT_EQ(js("document.getElementsByTagName('b').length").toInt(), 0);
        if (c.prefilled) {
            // What the launcher reads back from the page source is what it wrote.
            QString html;
            bool got = false;
            // The page source also comes through a callback, so it is waited for like a script's
            // result.
            form->page()->toHtml([&](const QString& h) {
                html = h;
                got = true;
            });
            ASSERT_TRUE(waitFor([&] { return got; }));
            // This closes the circle: the password goes into the page escaped, comes out as HTML
            // source, and pars_html() must give back the same characters, tags included.
            EXPECT_EQ(glx::launcher::pars_html(html, "pass_t"), pass);
        }
        // The window is gone before the next case rewrites the settings and resets the counters,
        // so nothing it still does can mix with that case.
        form.reset();
    }

    // The last case has no settings file at all: the sign-in page must still load, and the missing
    // file is reported in a box of its own.
    QFile::remove(folder.file("sys/system.ini"));
    loads = prefills = 0;
    ASSERT_NO_FATAL_FAILURE(startLauncher());
    QMessageBox* box = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return (box = form->findChild<QMessageBox*>("settingsMissingBox")) != nullptr; }));
    EXPECT_EQ(box->text(), QString::fromUtf8("Файл \\sys\\system.ini не найден!"));
}

// "Входить автоматически" with a remembered account signs in without a
// click, after a "Вход…" moment that can be cancelled.
TEST_F(LauncherWindowTest, RememberedAccountSignsInByItselfUnlessCancelled) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "left to run");
        // The answer carries another token than the stored one, so the saved value shows whether
        // the server was really asked.
        ScriptedPeer peer([](const httplib::Request&) { return std::string("Token=[t2]"); });
        setUrlServer(peer.url());
        glx::core::IniFile f(folder.file("sys/system.ini"));
        f.load();
        ASSERT_TRUE(glx::core::writeAccountKeys(f, "ivan", "secret", "t1", "true"));
        ASSERT_TRUE(f.save());
        loads = prefills = 0;
        actions.clear();
        ASSERT_NO_FATAL_FAILURE(startLauncher());
        ASSERT_TRUE(waitFor([this] { return prefills > 0; }));
        ASSERT_TRUE(waitFor([this] { return js("document.getElementById('glx_auto') !== null").toBool(); }));
        // textContent joins the notice and the label of its button without a space between them.
        EXPECT_EQ(js("document.getElementById('glx_auto').textContent").toString(), "Вход…Отмена");
        const int before = loads;
        if (cancel) {
            click("btn_auto_cancel");
            EXPECT_FALSE(js("document.getElementById('glx_auto') !== null").toBool());
            // That nothing happens cannot be waited for, so the test lets the whole delay pass and
            // 1.5 seconds more before it looks for a request.
            QTest::qWait(glx::launcher::kAutoSignInDelayMs + 1500);
            EXPECT_EQ(page(), "login.htm");
            EXPECT_EQ(peer.hits("prod_login.php"), 0);
        } else {
            ASSERT_TRUE(waitAction("[login]"));
            ASSERT_TRUE(waitPage("start.htm", before));
            EXPECT_EQ(peer.hits("prod_login.php"), 1);
            // t1 was stored before the start, so t2 can only have come from the peer's answer.
            EXPECT_EQ(glx::core::unprotectSecret(ini("Token")), "t2");
            EXPECT_TRUE(js("document.getElementById('check_hidden').checked").toBool());
        }
        form.reset();
    }
}

// "Сменить аккаунт" forgets the password and the token: the sign-in page
// keeps only the login, now and at the next start, and signs in no more.
TEST_F(LauncherWindowTest, ChangeAccountForgetsThePasswordAndToken) {
    ScriptedPeer peer([](const httplib::Request&) { return std::string("Token=[t2]"); });
    setUrlServer(peer.url());
    glx::core::IniFile f(folder.file("sys/system.ini"));
    f.load();
    ASSERT_TRUE(glx::core::writeAccountKeys(f, "ivan", "secret", "t1", "true"));
    ASSERT_TRUE(f.save());
    ASSERT_NO_FATAL_FAILURE(startLauncher());
    int before = loads;
    // No click leads here: the stored account signs in by itself, and the start page is where the
    // account can be changed.
    ASSERT_TRUE(waitPage("start.htm", before)) << "the automatic sign-in";
    before = loads;
    // The first sign-in page has already been pre-filled, so the count is cleared to make the wait
    // below see the second one.
    prefills = 0;
    click("link_prodolzit");
    ASSERT_TRUE(waitAction("[prodolzit]"));
    ASSERT_TRUE(waitPage("login.htm", before));
    // The default text shows that the keys are gone from the file and not merely empty.
    EXPECT_EQ(ini("Pass"), "<absent>");
    EXPECT_EQ(ini("Token"), "<absent>");
    EXPECT_EQ(ini("Login"), "ivan");
    // The first round looks at the page already open, the second at a new window that knows only
    // what was saved.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "after the click" : "at the next start");
        if (run == 1) {
            form.reset();
            loads = prefills = 0;
            ASSERT_NO_FATAL_FAILURE(startLauncher());
        }
        // The pre-fill still takes place without a password; it then has only the login to put in.
        ASSERT_TRUE(waitFor([this] { return prefills > 0; }));
        js("1");
        EXPECT_EQ(js("document.getElementById('login').value").toString(), "ivan");
        EXPECT_EQ(js("document.getElementById('pass').value").toString(), "");
        EXPECT_FALSE(js("document.getElementById('glx_auto') !== null").toBool());
    }
    // The peer lives through both rounds, so the one request is the automatic sign-in at the
    // beginning. A sign-in in either round would make it two.
    EXPECT_EQ(peer.hits("prod_login.php"), 1);
}

// Forms missing a value, or with an e-mail that cannot be one, are answered
// in Russian by the launcher, with no request sent (the browser's own
// validation, in its own language, is off).
TEST_F(LauncherWindowTest, EmptyFieldsAndAMalformedEmailGetTheirOwnMessages) {
    ScriptedPeer peer([](const httplib::Request&) { return std::string("connect otvet=[ok] Token=[t]"); });
    setUrlServer(peer.url());
    struct Case {
        const char* page; // "" for the sign-in page
        const char* link; // how the person gets there
        // Keyed by the id of the input. An input that is not listed stays empty, and that is how a
        // case leaves a value out.
        std::map<QString, QString> fields;
        const char* button;
        const char* marker;
        QString message;
    };
    // With nothing filled in, the login is asked for first. "ivan@" has no domain and "ivan@mail"
    // no dot in it, and both get the same message; an address left empty gets another one.
    const Case cases[] = {
        {"", "", {}, "btn_login", "[login]", "Введите логин."},
        {"", "", {{"login", "ivan"}}, "btn_login", "[login]", "Введите пароль."},
        {"signup.htm",
         "link_signup",
         {{"login", "ivan"}, {"email", "ivan@"}, {"pass", "p"}},
         "btn_signup",
         "[signup]",
         "Адрес электронной почты указан неверно. Он пишется так: имя@почта.ru"},
        {"signup.htm",
         "link_signup",
         {{"login", "ivan"}, {"pass", "p"}},
         "btn_signup",
         "[signup]",
         "Введите адрес электронной почты."},
        {"vosstanovlenie.htm",
         "link_reset",
         {{"email", "ivan@mail"}, {"newpass", "p"}},
         "btn_reset",
         "[vosstanovlenie]",
         "Адрес электронной почты указан неверно. Он пишется так: имя@почта.ru"},
        {"vosstanovlenie.htm",
         "link_reset",
         {{"email", "ivan@mail.ru"}},
         "btn_reset",
         "[vosstanovlenie]",
         "Введите новый пароль."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Each case starts a window of its own, so the loads and markers of the case before must
        // not satisfy the waits.
        loads = 0;
        actions.clear();
        ASSERT_NO_FATAL_FAILURE(startLauncher());
        // An empty name means the form is on the sign-in page, which startLauncher() has already
        // reached.
        if (*c.page) {
            const int before = loads;
            click(c.link);
            ASSERT_TRUE(waitPage(c.page, before));
        }
        for (const auto& [id, value] : c.fields)
            type(id, value);
        click(c.button);
        ASSERT_TRUE(waitAction(c.marker));
        QString text;
        ASSERT_TRUE(waitDialog("error_message", &text));
        EXPECT_EQ(text, c.message);
        form.reset();
    }
    // Counted over all the cases at once: a single request from any of the forms makes the sum
    // differ from 0.
    EXPECT_EQ(peer.hits("prod_login.php") + peer.hits("signup2.php") + peer.hits("connect.php") +
                  peer.hits("v3_mail_vosstanovlenie.php"),
              0);
}

// The server's words are foreign text shown in the launcher's own page. They must arrive character
// by character and never become elements or script, and a refusal must leave the settings as they
// were.
TEST_F(LauncherWindowTest, RefusedSignInWritesNothingAndShowsTheAnswerAsText) {
    // The image would run its handler if it became an element. U+2028 is a line separator that
    // older JavaScript does not allow inside a string literal, and the backslash and quote at the
    // end would upset one that is not escaped.
    const std::string refusal =
        "<b>Нет</b> такого & <img src=x onerror=\"document.title='pwned'\">\nвторая\u2028строка\\'";
    // The line end added here is not part of the expected text: the launcher has to drop it, while
    // the line break inside the refusal stays.
    ScriptedPeer peer([&](const httplib::Request&) { return refusal + "\r\n"; });
    setUrlServer(peer.url());
    // Taken after setUrlServer(), so the test's own change to the file is not mistaken for one by
    // the launcher.
    const QByteArray before = folder.read("sys/system.ini");
    ASSERT_NO_FATAL_FAILURE(startLauncher());
    type("login", "ivan");
    type("pass", "p&ss#");
    click("btn_login");
    ASSERT_TRUE(waitAction("[login]"));
    QString text;
    ASSERT_TRUE(waitDialog("error_message", &text));
    EXPECT_EQ(text, QString::fromStdString(refusal));
    // text() alone would not notice an element without text, such as the image, so the elements
    // are counted as well.
    EXPECT_EQ(js("$('#error_message .modal-body b, #error_message .modal-body img').length").toInt(), 0);
    EXPECT_NE(js("document.title").toString(), "pwned");
    EXPECT_EQ(folder.read("sys/system.ini"), before);
    EXPECT_EQ(page(), "login.htm");
    EXPECT_EQ(peer.hits("prod_login.php"), 1);
}

// The sign-up first asks connect.php whether the account server is there. No connection and an
// answer that is not the expected one must end alike: the same message, no sign-up and unchanged
// settings.
TEST_F(LauncherWindowTest, SignUpAgainstASilentServerSendsNoSignUp) {
    // Every other path would get a token, so a sign-up sent in spite of the failed check would
    // succeed and show up in the settings.
    ScriptedPeer peer([](const httplib::Request& req) {
        return req.path.find("connect.php") != std::string::npos ? std::string("Service Unavailable")
                                                                 : std::string("Token=[x]");
    });
    // A port where nothing listens: the probe's own, once it has closed.
    QString closedUrl;
    {
        ScriptedPeer gone([](const httplib::Request&) { return std::string(); });
        closedUrl = gone.url();
    }
    for (const QString& url : {closedUrl, peer.url()}) {
        SCOPED_TRACE(url.toStdString());
        setUrlServer(url);
        const QByteArray before = folder.read("sys/system.ini");
        loads = 0;
        actions.clear();
        ASSERT_NO_FATAL_FAILURE(startLauncher());
        const int at = loads;
        click("link_signup");
        ASSERT_TRUE(waitPage("signup.htm", at));
        type("login", "ivan");
        type("email", "i@example.org");
        type("pass", "pw");
        click("btn_signup");
        ASSERT_TRUE(waitAction("[signup]"));
        QString text;
        ASSERT_TRUE(waitDialog("error_message", &text));
        EXPECT_EQ(text, glx::launcher::kMsgServerSilent);
        EXPECT_EQ(folder.read("sys/system.ini"), before);
        form.reset();
    }
    // One, not two: the round with the closed port never reaches this peer.
    EXPECT_EQ(peer.hits("connect.php"), 1);
    EXPECT_EQ(peer.hits("signup2.php"), 0);
}

// The confirmation mail is asked for again until the server confirms it,
// and given up after a bounded number of attempts.
TEST_F(LauncherWindowTest, ConfirmationMailRetriesAreBounded) {
    // With 3 the third mail request is confirmed. With 0 none is, as the counter is raised before
    // it is compared and so starts at 1. The 3 must not exceed kSignupMailAttempts, or the first
    // case would fail like the second.
    for (const int okAt : {3, 0}) {
        SCOPED_TRACE(okAt);
        // Atomic because the peer's threads count while the test's thread reads.
        std::atomic<int> mails{0};
        ScriptedPeer peer([&](const httplib::Request& req) -> std::string {
            if (req.path.find("connect.php") != std::string::npos) return "connect=[ok]";
            if (req.path.find("signup2.php") != std::string::npos) return "Token=[abc123]";
            // For okAt 3 the answers are later, later, ok.
            return ++mails == okAt ? "otvet=[ok]" : "otvet=[later]";
        });
        setUrlServer(peer.url());
        loads = 0;
        actions.clear();
        ASSERT_NO_FATAL_FAILURE(startLauncher());
        int at = loads;
        click("link_signup");
        ASSERT_TRUE(waitPage("signup.htm", at));
        type("login", "ivan");
        type("email", "i@example.org");
        type("pass", "pw");
        at = loads;
        click("btn_signup");
        ASSERT_TRUE(waitAction("[signup]"));
        ASSERT_TRUE(waitPage("login.htm", at));
        QString text;
        if (okAt) {
            ASSERT_TRUE(waitDialog("modal_message", &text));
            EXPECT_EQ(text, glx::launcher::kMsgSignupMailSent);
            // Equal, not just at least: once a mail is confirmed, no further one may be asked for.
            EXPECT_EQ(mails.load(), okAt);
        } else {
            ASSERT_TRUE(waitDialog("error_message", &text));
            // The message starts with the launcher's own words and ends with the server's last
            // answer, so the person sees the reason too.
            EXPECT_TRUE(text.startsWith(glx::launcher::kMsgSignupMailFailed)) << text.toStdString();
            EXPECT_TRUE(text.endsWith("otvet=[later]"));
            EXPECT_EQ(mails.load(), glx::launcher::kSignupMailAttempts);
        }
        EXPECT_EQ(glx::core::unprotectSecret(ini("Token")), "abc123"); // signed in either way
        form.reset();
    }
}

// The pages talk to the launcher by navigating to "setup" addresses. These must be caught before
// the browser follows them, while ordinary page names still load.
TEST_F(LauncherWindowTest, SetupAddressesAreRequestsAndOtherAddressesLoad) {
    // This answer has no token in it, so the sign-in below fails and the page stays where it is.
    ScriptedPeer peer([](const httplib::Request&) { return std::string("нет"); });
    setUrlServer(peer.url());
    ASSERT_NO_FATAL_FAILURE(startLauncher());
    // The launcher's pre-fill must be over before the spy is made, or its script would be counted
    // as a reaction to the address.
    ASSERT_TRUE(waitFor([this] { return prefills > 0; }));
    QSignalSpy scripts(form.get(), &TForm1::scriptRun);

    // "setup" without a marker: swallowed, nothing happens; the page is
    // not reloaded (a mark left in it survives).
    const int at = loads;
    js("window.glxMark = 42; document.location.href = 'setup'");
    // A fixed wait, because the expected result is that no signal comes.
    QTest::qWait(1200);
    EXPECT_EQ(page(), "login.htm");
    EXPECT_EQ(js("window.glxMark").toInt(), 42);
    EXPECT_TRUE(actions.isEmpty());
    // The spy stays empty although js() has run scripts, as those go straight to the page and not
    // through the launcher.
    EXPECT_TRUE(scripts.isEmpty());

    // A marker: the sign-in runs, the page stays.
    type("login", "ivan");
    type("pass", "p");
    js("document.location.href = 'setup[login]'");
    ASSERT_TRUE(waitAction("[login]"));
    // The mark is a variable of the loaded document, so a reload, even of the same page, would
    // have lost it.
    EXPECT_EQ(js("window.glxMark").toInt(), 42);
    EXPECT_EQ(peer.hits("prod_login.php"), 1);

    // An ordinary page address loads.
    js("document.location.href = 'signup.htm'");
    ASSERT_TRUE(waitPage("signup.htm", at));
}

// With the default setting the launcher starts the bundled server when
// nothing answers, and stops it once Murmurix is asked to start.
TEST_F(LauncherWindowTest, StartsTheBundledServerAndStopsItForMurmurix) {
    // The bundled server has a fixed port, so the test cannot move aside. If something else
    // answers there, the launcher would not start a server of its own, and there would be nothing
    // to check.
    if (glx::voice::BundledSpeechServer::isAnswering(glx::voice::kBundledServerPort))
        GTEST_SKIP() << "another server already answers on the bundled port";
    ASSERT_NO_FATAL_FAILURE(startLauncher());
    // No UrlServer was written by this test, so this is the launcher's default.
    EXPECT_EQ(form->UrlServer, glx::voice::bundledSpeechServerUrl());
    ASSERT_TRUE(waitFor([this] { return form->bundledServer().startedHere(); }));
    type("login", "nobody");
    type("pass", "x");
    click("btn_login");
    ASSERT_TRUE(waitAction("[login]"));
    QString text;
    ASSERT_TRUE(waitDialog("error_message", &text));
    // The text is the server's own constant, so the sign-in has really reached the account service
    // and was not refused by the launcher.
    EXPECT_EQ(text, glx::server::kMsgWrongCredentials);

    QSignalSpy started(form.get(), &TForm1::murmurixStartRequested);
    // The address that asks for the start is used directly, as the failed sign-in leaves the
    // window on the sign-in page.
    js("document.location.href = 'setup[Glossivox]'");
    ASSERT_TRUE(waitFor([&] { return !started.isEmpty(); }));
    // Both are needed: the launcher no longer counts the server as its own, and the port is really
    // silent, free for whoever needs it next.
    EXPECT_FALSE(form->bundledServer().startedHere());
    EXPECT_FALSE(glx::voice::BundledSpeechServer::isAnswering(glx::voice::kBundledServerPort));
}

// Murmurix missing at start: the runtime page names it; once it is there,
// "Проверить снова" leads to the sign-in page.
TEST_F(LauncherWindowTest, RuntimePageUntilMurmurixIsThere) {
    const QString later = folder.file("murmurix-later");
    // Replaces the path set in SetUp() before the window exists, with one where no file lies yet.
    qputenv("GLOSSIVOX_MURMURIX_BIN", later.toLocal8Bit());
    ScriptedPeer peer([](const httplib::Request&) { return std::string(); });
    setUrlServer(peer.url());
    ASSERT_NO_FATAL_FAILURE(startLauncher());
    // The sign-in page is the first load and the runtime page the second, so more than one load
    // must have finished.
    ASSERT_TRUE(waitPage("runtime.htm", 1));
    ASSERT_TRUE(waitFor([this] {
        return js("document.getElementById('missing').textContent").toString().contains("murmurix-later");
    }));
    click("btn_check");
    // Time for the check to run; the result to be seen is that the page does not change.
    QTest::qWait(1500);
    EXPECT_EQ(page(), "runtime.htm"); // still missing: checked again, still named
    EXPECT_TRUE(js("document.getElementById('missing').textContent").toString().contains("murmurix-later"));

    ASSERT_TRUE(QFile::copy(folder.file("murmurix"), later));
    QFile::setPermissions(later, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Nothing is clicked after the program has been put in place: the launcher has to notice it by
    // itself and go on to the sign-in page.
    const int at = loads;
    ASSERT_TRUE(waitAction("[InstallCpp]"));
    ASSERT_TRUE(waitPage("login.htm", at));
    ASSERT_TRUE(waitFor([this] { return prefills > 0; }));
    // The timer must stop once the program is found, or the check would go on behind the sign-in
    // page.
    EXPECT_FALSE(form->tmr_cpp->isActive());
}

// A program that fails to start must not keep the window open: the signal reports the failure with
// false, and the close follows as after a good start.
TEST_F(LauncherWindowTest, ClosesAfterStartEvenWhenMurmurixCannotStart) {
    qputenv("GLOSSIVOX_MURMURIX_BIN", folder.file("no-such-murmurix").toLocal8Bit());
    ScriptedPeer peer([](const httplib::Request&) { return std::string(); });
    setUrlServer(peer.url());
    ASSERT_NO_FATAL_FAILURE(startLauncher());
    // The runtime check finds the program missing and says so.
    ASSERT_TRUE(waitPage("runtime.htm", 1));
    ASSERT_TRUE(waitFor([this] {
        return js("document.getElementById('missing').textContent").toString().contains("no-such-murmurix");
    }));

    QSignalSpy started(form.get(), &TForm1::murmurixStartRequested);
    // The start page is out of reach while the runtime page is shown, so the start is asked for by
    // its address.
    js("document.location.href = 'setup[Glossivox]'");
    ASSERT_TRUE(waitFor([&] { return !started.isEmpty(); }));
    EXPECT_FALSE(started.first().first().toBool());
    // Four seconds leave room for the same delayed close that follows a successful start.
    EXPECT_TRUE(waitFor([&] { return !form->isVisible(); }, 4000));
}

} // namespace
