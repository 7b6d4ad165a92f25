#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>

namespace glx::voice {

// Largest speech answer taken: 32 MiB, several minutes of 48 kHz stereo
// PCM, far beyond the longest sentence a server voices. A larger answer
// (declared or sent) ends the transfer instead of growing the buffer.
inline constexpr qsizetype kMaxAudioBytes = qsizetype{32} << 20;

// One HTTP request of a speech backend. Headers and body may hold secrets
// (an API key): they are never logged.
struct HttpRequest {
    QByteArray url;
    QByteArray method = "GET";
    QList<QByteArray> headers; // "Name: value"
    QByteArray body;
    // The bundled server's request goes out as HTTP/1.0, as it always has.
    bool http10 = false;
};

// The outcome of one request.
struct FetchResult {
    enum class Error {
        None,
        Refused,   // nothing listens at the address
        NoAnswer,  // connected (or tried to), but no data within the receive time-out
        TooSlow,   // data kept coming, but the whole transfer outlasted its limit
        TooLarge,  // over kMaxAudioBytes
        Truncated, // the connection closed before the declared length
        BadReply,  // not an HTTP answer
        Aborted,   // stop() while waiting
        Network,   // any other transfer error (name lookup, reset, ...)
    };
    Error error = Error::None;
    QByteArray body; // complete bodies only
    long httpStatus = 0;
    QByteArray contentType; // lower case, without parameters
    QString detail;         // the transfer library's words for Network
    bool ok() const { return error == Error::None; }
};

struct DownloadOptions {
    // Longest wait for data from the server (connect included).
    std::chrono::milliseconds receiveTimeout{90000};
    // Longest whole transfer: a server that trickles a few bytes within
    // every receive time-out would otherwise hold the queue for ever.
    // Zero: the receive time-out.
    std::chrono::milliseconds transferTimeout{0};
    // How long an idle worker waits on the download list before looking
    // again; append() wakes it earlier.
    std::chrono::milliseconds poll{100};
    // How long a speech backend that failed is left alone before it is
    // asked again; meanwhile its sentences go straight to the bundled
    // voices, so a backend that stalls costs one sentence's wait, not one
    // per sentence.
    std::chrono::milliseconds backendRetryInterval{30000};
};

// Sends one request on the calling thread with a handle of its own. The
// whole transfer is limited to `transferTimeout` (zero: the receive
// time-out) and the body to kMaxAudioBytes; `abort` ends it early.
FetchResult fetchHttp(const HttpRequest& request, std::chrono::milliseconds receiveTimeout,
                      std::chrono::milliseconds transferTimeout, const std::atomic<bool>* abort = nullptr);

// The log line's reason for a failed fetch of `url` (scheme, host and port
// only: a query may hold the token), or for a body that is not audio
// (`audioProblem`). Russian, for the person reading the log.
QString fetchFailureReason(const FetchResult& result, const QByteArray& url, const QString& audioProblem,
                           const DownloadOptions& options);

// "http://host:port" of a request URL; the path and query are left out.
QString serverOf(const QByteArray& url);

} // namespace glx::voice
