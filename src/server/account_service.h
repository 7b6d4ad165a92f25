#pragma once

#include "server/account_store.h"
#include "server/mail_outbox.h"

#include <map>
#include <string>

namespace glx::server {

// Paths of the account requests below the server's base ("/server/"). The
// reachability request comes as "//connect.php" after a base ending in "/";
// the routes accept any run of slashes.
inline constexpr const char* kAccountRoute =
    R"(/+(?:server/+)?(connect|prod_login|signup2|v3_mail_signup|v3_mail_vosstanovlenie|confirm)\.php)";

struct AccountReply {
    int status = 200;
    std::string body; // UTF-8 text: "key=[value]" pairs or a message
};

// The account side of the bundled server: turns one request (endpoint name
// and decoded query values) into its answer text. Answers follow the
// clients' rule: a value is written as key, "=[", value, "]".
//  - "connect": "connect=[ok]"
//  - "prod_login", "signup2": "Token=[<hex>]" or the refusal
//  - "v3_mail_signup", "v3_mail_vosstanovlenie": a mail with a confirmation
//    link goes to the outbox, then "otvet=[ok]"; otherwise the refusal (a
//    reset for an address no account has is answered "otvet=[ok]" too,
//    and no mail goes out)
//  - "confirm": the text of the confirmation page
// Thread-safe.
class AccountService {
public:
    // `linkBase` is the address the confirmation links start with, ending
    // in "/" (e.g. "http://127.0.0.1:47511/server/").
    AccountService(AccountStore& store, MailOutbox outbox, std::string linkBase);

    // `clientAddress` is whom failed sign-ins are counted against as well
    // as the login.
    AccountReply answer(const std::string& endpoint, const std::map<std::string, std::string>& query,
                        const std::string& clientAddress = {});
    AccountStore& store() { return m_store; }

private:
    AccountReply mailFor(const AccountOutcome& outcome, bool reset);

    AccountStore& m_store;
    MailOutbox m_outbox;
    std::string m_linkBase;
};

} // namespace glx::server
