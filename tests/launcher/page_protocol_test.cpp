/*
 * Checks the text parsing around setup pages: telling setup addresses from others, collecting
 * their bracketed markers, reading element values from HTML, picking fields from server answers,
 * screening e-mail addresses and finding absent libraries in ldd output. These tests pass plain
 * strings and compare exact results. The runtime check at the end also looks at real paths, so its
 * last expectation needs a system with a working /bin/sh.
 */
#include "launcher/page_protocol.h"
#include "launcher/runtime_check.h"

#include <gtest/gtest.h>

namespace {

using namespace glx::launcher;

TEST(PageProtocol, SetupAddressesAndTheirMarkers) {
    const QString pages = "/opt/setup/glossivox/sys/htm";
    struct Case {
        QString address;
        bool setup;
        QStringList markers;
    };
    // An address outside the pages directory still counts as setup when it carries setup[...],
    // while a plain page gives neither a match nor markers.
    const Case cases[] = {
        {"file:///opt/setup/glossivox/sys/htm/login.htm", false, {}},
        {"file:///opt/setup/glossivox/sys/htm/setup[login]", true, {"[login]"}},
        {"file:///opt/setup/glossivox/sys/htm/setup", true, {}},
        {"file:///opt/setup/glossivox/sys/htm/setup[signup][Glossivox]", true, {"[signup]", "[Glossivox]"}},
        // Order of action, not of appearance.
        {"file:///opt/setup/glossivox/sys/htm/setup[vosstanovlenie][prodolzit]",
         true,
         {"[prodolzit]", "[vosstanovlenie]"}},
        {"file:///opt/setup/glossivox/sys/htm/start.htm?setup[InstallCpp]", true, {"[InstallCpp]"}},
        {"https://example.org/setup[login]", true, {"[login]"}},
        {"https://example.org/index.htm", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSetupAddress(c.address, pages), c.setup) << c.address.toStdString();
        EXPECT_EQ(markersIn(c.address), c.markers) << c.address.toStdString();
    }
}

TEST(PageProtocol, ValuesFromThePageSource) {
    const QString html =
        R"(<html><body><p class="glx-value" id="login_t">Иван &amp; &lt;b&gt;сын&lt;/b&gt;</p>)"
        R"(<p class="glx-value" id="pass_t">a&amp;b#c'd"e&nbsp;&#1071;&#x42f;</p>)"
        R"(<p class="glx-value" id="newpass_t">other</p><p id="check_remember_t">true</p>)"
        R"(<p id="referer_t"></p></body></html>)";
    EXPECT_EQ(pars_html(html, "login_t"), QString::fromUtf8("Иван & <b>сын</b>"));
    // Decimal 1071 and hexadecimal 42F name the same letter, so both references must give Я. The
    // &nbsp; becomes U+00A0, not an ordinary space.
    EXPECT_EQ(pars_html(html, "pass_t"), QString::fromUtf8("a&b#c'd\"e\u00A0ЯЯ"));
    EXPECT_EQ(pars_html(html, "check_remember_t"), "true");
    // An empty element and a missing one both give an empty string, so callers can't tell them
    // apart.
    EXPECT_EQ(pars_html(html, "referer_t"), "");
    EXPECT_EQ(pars_html(html, "email_t"), ""); // missing element
    // Decoding is a single pass: &amp;lt; stops at &lt;. Unknown names, a bare ampersand, code
    // point 0 and the surrogate D800 stay as written.
    EXPECT_EQ(decodeHtmlText("&amp;lt; &bogus; & &#0; &#xD800;"), "&lt; &bogus; & &#0; &#xD800;");
}

TEST(PageProtocol, ServerAnswers) {
    EXPECT_EQ(answerText("Login=[x]\r\nToken=[ab\r\ncd]"), "Login=[x]Token=[abcd]");
    // The first Token wins; below, an absent key and a value without its closing bracket both read
    // as empty.
    EXPECT_EQ(OtvetServera("Login=[x]Token=[abc]Token=[zzz]", "Token"), "abc");
    EXPECT_EQ(OtvetServera("otvet=[ok]", "Token"), "");
    EXPECT_EQ(OtvetServera("Token=[abc", "Token"), "");
}

TEST(PageProtocol, PlausibleEmails) {
    struct Case {
        const char* email;
        bool plausible;
    };
    const Case cases[] = {
        {"ivan@mail.ru", true},   {"i.van+games@почта.рф", true},
        {"ivan@", false},         {"@mail.ru", false},
        {"ivan@mail", false},     {"ivan mail@mail.ru", false},
        {"ivan@@mail.ru", false}, {"ivan@.ru", false},
        {"ivan@mail.", false},    {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glx::launcher::isPlausibleEmail(QString::fromUtf8(c.email)), c.plausible) << c.email;
}

TEST(RuntimeCheck, NamesWhatIsMissing) {
    // The vdso line has no arrow and must not be reported as missing.
    const QString ldd = "\tlinux-vdso.so.1 (0x00007ffd)\n"
                        "\tlibQt6Core.so.6 => /lib/x86_64-linux-gnu/libQt6Core.so.6 (0x00007f)\n"
                        "\tlibtesseract.so.5 => not found\n"
                        "\tlibespeak-ng.so.1 => not found\n";
    EXPECT_EQ(missingFromLddOutput(ldd), QStringList({"libtesseract.so.5", "libespeak-ng.so.1"}));
    RuntimeCheck check;
    check.missing = missingFromLddOutput(ldd);
    EXPECT_TRUE(runtimeMessage(check).contains("libtesseract.so.5, libespeak-ng.so.1"));

    const RuntimeCheck absent = checkRuntime("/nonexistent/murmurix");
    EXPECT_EQ(absent.missing, QStringList({"murmurix"}));
    EXPECT_TRUE(runtimeMessage(absent).contains("murmurix"));
    EXPECT_TRUE(checkRuntime("/bin/sh").complete()); // resolves against this system's libraries
}

} // namespace
