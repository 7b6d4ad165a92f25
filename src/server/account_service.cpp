/*
 * Turns a named account request and its query values into a status and a text body. answer picks
 * the AccountStore call by endpoint. The two mail endpoints pass their outcome to mailFor, which
 * writes a letter with a confirmation link to the outbox; the code in that link later comes back
 * through the confirm endpoint.
 */
#include "server/account_service.h"

#include <cstdio>

namespace glx::server {

namespace {

// A missing key and an empty value look the same to the callers.
std::string value(const std::map<std::string, std::string>& q, const char* key) {
    const auto it = q.find(key);
    return it == q.end() ? std::string() : it->second;
}

} // namespace

AccountService::AccountService(AccountStore& store, MailOutbox outbox, std::string linkBase)
    : m_store(store), m_outbox(std::move(outbox)), m_linkBase(std::move(linkBase)) {}

AccountReply AccountService::answer(const std::string& endpoint, const std::map<std::string, std::string>& q,
                                    const std::string& clientAddress) {
    if (endpoint == "connect") return {200, "connect=[ok]"};
    if (endpoint == "prod_login" || endpoint == "signup2") {
        const AccountOutcome o =
            endpoint == "signup2"
                ? m_store.signUp(value(q, "login"), value(q, "email"), value(q, "password"), value(q, "ref"))
                : m_store.signIn(value(q, "login"), value(q, "password"), clientAddress);
        // Refusals go out with status 200 as well, so the body, not the status, tells them from
        // success.
        if (!o.ok) return {200, o.message};
        return {200, "Token=[" + o.token + "]"};
    }
    if (endpoint == "v3_mail_signup")
        return mailFor(
            m_store.requestSignupConfirmation(value(q, "login"), value(q, "email"), value(q, "password")),
            false);
    if (endpoint == "v3_mail_vosstanovlenie")
        return mailFor(m_store.requestPasswordReset(value(q, "email"), value(q, "password")), true);
    // Unlike the other endpoints, a refusal here changes the status too.
    if (endpoint == "confirm") {
        const AccountOutcome o = m_store.confirm(value(q, "code"));
        return {o.ok ? 200 : 404, o.message};
    }
    return {404, "not found"};
}

AccountReply AccountService::mailFor(const AccountOutcome& o, bool reset) {
    if (!o.ok) return {200, o.message};
    // A reset for an unknown address is answered like any other.
    if (o.code.empty()) return {200, "otvet=[ok]"};
    const std::string link = m_linkBase + "confirm.php?code=" + o.code;
    const std::string subject =
        reset ? "Glossivox: подтверждение смены пароля" : "Glossivox: подтверждение регистрации";
    std::string body = "Здравствуйте, " + o.login + "!\n\n";
    body += reset ? "Чтобы подтвердить смену пароля, откройте ссылку:\n"
                  : "Чтобы подтвердить адрес e-mail вашего аккаунта, откройте ссылку:\n";
    body += link + "\n\nСсылка действует 24 часа. Если вы ничего не запрашивали, удалите это письмо.\n";
    std::string error;
    // An empty result means nothing was written. The reason goes to stderr and the client gets
    // only the general message; the code stays stored although its link was not sent.
    if (m_outbox.write(o.email, subject, body, &error).empty()) {
        std::fprintf(stderr, "glossivox-server: the mail was not sent: %s\n", error.c_str());
        return {200, kMsgServerError};
    }
    return {200, "otvet=[ok]"};
}

} // namespace glx::server
