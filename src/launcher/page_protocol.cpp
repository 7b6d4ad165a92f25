/*
 * Turns page addresses and page source into launcher requests and typed values, and turns launcher
 * answers into JavaScript text for the page. A navigation is first classed as a request, then
 * split into markers; the values come out of the page's hidden elements, and the form checks name
 * the first thing lacking. Replies to the page are built as script strings here but run elsewhere.
 * The functions are free of shared mutable state, so the call order comes from the protocol and
 * not from this code. Text put into a script passes through jsString first.
 */
#include "launcher/page_protocol.h"

#include <QRegularExpression>
#include <QUrl>

namespace glx::launcher {

// With pages in /opt/setup/sys/htm, the file address of login.htm there leaves "login.htm" and is
// loaded as a page, while "login.htm?setup[login]" is a request. Addresses that are not below the
// folder are searched whole.
bool isSetupAddress(const QString& address, const QString& pagesFolder) {
    const QUrl url(address);
    if (url.isLocalFile() && !pagesFolder.isEmpty()) {
        QString folder = pagesFolder;
        // The closing slash keeps a sibling folder such as "htm2" from passing as part of "htm".
        if (!folder.endsWith(u'/')) folder += u'/';
        const QString path = url.toLocalFile();
        if (path.startsWith(folder)) {
            // The page's own part of the address: its name, query and fragment.
            QString rest = path.mid(folder.size());
            // toLocalFile() drops the query and the fragment, so both are put back; a request
            // written after "?" or "#" would otherwise go unnoticed.
            if (url.hasQuery()) rest += u'?' + url.query(QUrl::FullyDecoded);
            if (url.hasFragment()) rest += u'#' + url.fragment(QUrl::FullyDecoded);
            return rest.contains(QLatin1String("setup"));
        }
    }
    return address.contains(QLatin1String("setup"));
}

// Walks kMarkers rather than the address, so the result follows the order of action whatever order
// the page wrote, and a marker that is repeated in the address is listed once.
QStringList markersIn(const QString& address) {
    QStringList found;
    for (const QString& m : kMarkers)
        if (address.contains(m)) found << m;
    return found;
}

// Decodes in a single pass: "&amp;lt;" becomes "&lt;" and stays so, because the scan resumes after
// the reference it has just replaced.
QString decodeHtmlText(const QString& text) {
    if (!text.contains(u'&')) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const qsizetype semi = c == u'&' ? text.indexOf(u';', i + 1) : -1;
        // A reference may have at most 9 characters between "&" and ";", which is enough for
        // "#x10FFFF". Anything longer is an ordinary ampersand in running text.
        if (semi < 0 || semi - i > 10) {
            out += c;
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        char32_t cp = 0;
        if (name == QLatin1String("amp"))
            cp = '&';
        else if (name == QLatin1String("lt"))
            cp = '<';
        else if (name == QLatin1String("gt"))
            cp = '>';
        else if (name == QLatin1String("quot"))
            cp = '"';
        else if (name == QLatin1String("apos"))
            cp = '\'';
        else if (name == QLatin1String("nbsp"))
            cp = 0xA0;
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            const uint v = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogate halves and values above U+10FFFF are not characters, so cp stays 0
            // and the reference is left as written.
            if (ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) cp = v;
        }
        // For an unknown reference just the "&" is copied here; the following passes copy the rest
        // unchanged.
        if (cp == 0) {
            out += c;
            continue;
        }
        out += QString::fromUcs4(&cp, 1);
        i = semi;
    }
    return out;
}

// The id must be the last attribute of its tag, since the search is for the quoted id directly
// followed by ">". A missing element, an unclosed one and an empty value all give an empty string,
// so callers cannot tell them apart.
QString pars_html(const QString& html, const QString& id) {
    const QString open = u'"' + id + QLatin1String("\">");
    const qsizetype start = html.indexOf(open);
    if (start < 0) return {};
    const qsizetype from = start + open.size();
    const qsizetype end = html.indexOf(QLatin1String("</p>"), from);
    if (end < 0) return {};
    return decodeHtmlText(html.mid(from, end - from));
}

// Works on UTF-16 units; surrogate pairs fall through to the default branch and are copied intact.
// Backslash has its own case because an unescaped one would change the meaning of the character
// after it.
QString jsString(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\'':
            out += QLatin1String("\\'");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'<':
            out += QLatin1String("\\x3C");
            break;
        default:
            if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029)
                out += QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// The address changes in the fade's callback, so the new page starts loading after the 500 ms
// fade. The page must have jQuery loaded.
QString navigationScript(const QString& page) {
    return QStringLiteral(" $( \"body\" ).fadeOut( 500, function() {document.location.href = \"%1\";});")
        .arg(jsString(page));
}

// Differs from messageDialogScript in the dialog it opens. The text goes to each element of class
// modal-body on the page, in whichever dialog it sits.
QString errorDialogScript(const QString& text) {
    return QStringLiteral("$('#error_message').modal('show');$('.modal-body').text('%1');")
        .arg(jsString(text));
}

QString messageDialogScript(const QString& text) {
    return QStringLiteral("$('#modal_message').modal('show');$('.modal-body').text('%1');")
        .arg(jsString(text));
}

// The box and its "_t" element are set together: a script's change to "checked" does not show up
// in serialised page source, which is where the launcher reads values.
QString clearRememberScript() {
    return QStringLiteral("document.getElementById('check_remember').checked = false;"
                          "document.getElementById('check_remember_t').innerHTML = 'false';");
}

QString prefillScript(const QString& login, const QString& password) {
    const QString l = jsString(login);
    const QString p = jsString(password);
    // Both values go in through one arg() call, which fills the places at once. With chained
    // calls, a login containing "%2" would have the password inserted into it.
    return QStringLiteral("document.getElementById('login').value = '%1';"
                          "document.getElementById('login_t').textContent = '%1';"
                          "document.getElementById('pass').value = '%2';"
                          "document.getElementById('pass_t').textContent = '%2';"
                          "document.getElementById('check_remember').checked = true;"
                          "document.getElementById('check_remember_t').innerHTML = 'true';")
        .arg(l, p);
}

QString runtimeListScript(const QString& text) {
    return QStringLiteral("document.getElementById('missing').textContent = '%1';").arg(jsString(text));
}

// Just the CR LF pairs go; a lone LF stays in the text.
QString answerText(const QByteArray& body) {
    QString text = QString::fromUtf8(body);
    text.remove(QLatin1String("\r\n"));
    return text;
}

// For the answer "status=[ok]msg=[hi]" the key "msg" gives "hi". A value cannot itself hold "]",
// as the first one ends it.
QString OtvetServera(const QString& answer, const QString& key) {
    const QString open = key + QLatin1String("=[");
    const qsizetype start = answer.indexOf(open);
    if (start < 0) return {};
    const qsizetype from = start + open.size();
    const qsizetype end = answer.indexOf(u']', from);
    if (end < 0) return {};
    return answer.mid(from, end - from);
}

// Relies on the loaded page defining glxAutoSignIn; the countdown and its cancel button belong to
// the page.
QString autoSignInScript(int delayMs) {
    return QStringLiteral("glxAutoSignIn(%1);").arg(delayMs);
}

// The same word serves as a bare JavaScript boolean for the box and as quoted text for the value
// element. For "check_remember" and false the result equals clearRememberScript().
QString checkBoxScript(const QString& id, bool checked) {
    const QString value = checked ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("document.getElementById('%1').checked = %2;"
                          "document.getElementById('%1_t').innerHTML = '%2';")
        .arg(jsString(id), value);
}

namespace {

const QString kEnterLogin = QStringLiteral("Введите логин.");
const QString kEnterPassword = QStringLiteral("Введите пароль.");
const QString kEnterEmail = QStringLiteral("Введите адрес электронной почты.");
const QString kBadEmail =
    QStringLiteral("Адрес электронной почты указан неверно. Он пишется так: имя@почта.ru");
const QString kEnterNewPassword = QStringLiteral("Введите новый пароль.");

QString emailProblem(const QString& email) {
    if (email.trimmed().isEmpty()) return kEnterEmail;
    return isPlausibleEmail(email) ? QString() : kBadEmail;
}

} // namespace

bool isPlausibleEmail(const QString& email) {
    static const QRegularExpression kShape(QStringLiteral("^[^\\s@]+@[^\\s@.][^\\s@]*\\.[^\\s@.]+$"));
    return kShape.match(email).hasMatch();
}

// A login of blanks counts as missing, but a password of blanks is accepted, since blanks may be
// part of it.
QString signInProblem(const QString& login, const QString& password) {
    if (login.trimmed().isEmpty()) return kEnterLogin;
    if (password.isEmpty()) return kEnterPassword;
    return {};
}

// Checks run in the order login, email, password, and the first failure is the one returned, so
// the person sees one message at a time.
QString signUpProblem(const QString& login, const QString& email, const QString& password) {
    if (login.trimmed().isEmpty()) return kEnterLogin;
    if (const QString e = emailProblem(email); !e.isEmpty()) return e;
    if (password.isEmpty()) return kEnterPassword;
    return {};
}

QString resetProblem(const QString& email, const QString& newPassword) {
    if (const QString e = emailProblem(email); !e.isEmpty()) return e;
    if (newPassword.isEmpty()) return kEnterNewPassword;
    return {};
}

} // namespace glx::launcher
