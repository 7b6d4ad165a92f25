#pragma once

#include <QString>
#include <QStringList>

namespace glx::launcher {

// The page protocol between the launcher and its pages under sys/htm: a
// page asks for an action by navigating to an address holding "setup" and
// one or more markers; the launcher reads typed values from hidden <p>
// elements of the page source and answers by running scripts.

// Navigation markers, in the order they are acted on.
inline const QStringList kMarkers = {
    QStringLiteral("[prodolzit]"), QStringLiteral("[login]"),      QStringLiteral("[signup]"),
    QStringLiteral("[Glossivox]"), QStringLiteral("[InstallCpp]"), QStringLiteral("[vosstanovlenie]"),
};

// True when a navigation to `address` is a request to the launcher rather
// than a page to load. `pagesFolder` is the folder of the local pages: for
// a file below it only the part after it counts, so a program folder whose
// own path holds "setup" still loads its pages.
bool isSetupAddress(const QString& address, const QString& pagesFolder = {});
// The markers found in `address`, in the order of kMarkers.
QStringList markersIn(const QString& address);

// The value of the element `id` in `html`: the text after the first opening
// tag that ends with id in double quotes and ">", up to the next "</p>",
// with the character references the browser writes when it serialises a
// text (&amp; &lt; &gt; &quot; &#39; &nbsp; and numeric ones) decoded.
// Empty when the element is missing.
QString pars_html(const QString& html, const QString& id);
QString decodeHtmlText(const QString& text);

// `text` escaped for a JavaScript string literal in single or double quotes:
// backslash and both quotes get a backslash; line breaks, other control
// characters and U+2028/U+2029 become escapes, and "<" is written as
// \x3C, so that no value can end the string or the script.
QString jsString(const QString& text);

// The scripts the launcher runs in the page. Values go into JavaScript
// strings escaped, and into the page as text (textContent, jQuery .text()),
// never as markup.
QString navigationScript(const QString& page);
QString errorDialogScript(const QString& text);
QString messageDialogScript(const QString& text);
QString clearRememberScript();
QString prefillScript(const QString& login, const QString& password);
// Shows the list of missing runtime libraries on the runtime page.
QString runtimeListScript(const QString& text);
// Shows "Вход…" with a cancel button and signs in after `delayMs` unless
// cancelled (the remembered account, pre-filled).
QString autoSignInScript(int delayMs);
// Sets check box `id` and its value element `id`_t.
QString checkBoxScript(const QString& id, bool checked);

// What a form lacks, in the person's language, checked before any request;
// empty when nothing does.
QString signInProblem(const QString& login, const QString& password);
QString signUpProblem(const QString& login, const QString& email, const QString& password);
QString resetProblem(const QString& email, const QString& newPassword);
// name@domain.tld without blanks: what a mail server can deliver to.
bool isPlausibleEmail(const QString& email);

// One server answer as text: UTF-8, with every CR LF pair removed.
QString answerText(const QByteArray& body);
// The value of key `k` in an answer: the text after the first k + "=[" up to
// the next "]"; empty when absent.
QString OtvetServera(const QString& answer, const QString& key);

} // namespace glx::launcher
