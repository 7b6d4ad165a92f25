#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace glx::launcher {

// Timeouts of one account request: the bundled server answers in well
// under a second (one Argon2id hash); a remote one may take longer.
inline constexpr long kConnectTimeoutMs = 5000;
inline constexpr long kRequestTimeoutMs = 30000;

// base + path + "?" + key=value pairs joined by "&"; every value is
// percent-encoded as UTF-8 (only A-Z a-z 0-9 - . _ ~ stay), so "&", "#",
// "+", "'" and Cyrillic reach the server intact. The result may hold a
// password: never log it.
QByteArray accountUrl(const QString& base, const QString& path, const QList<QPair<QString, QString>>& values);

// One synchronous GET on the calling thread. Returns the body of any
// answer the server gave; a failed request (no connection, time-out)
// gives an empty body and false.
bool httpGet(const QByteArray& url, QByteArray* body, long timeoutMs = kRequestTimeoutMs);

} // namespace glx::launcher
