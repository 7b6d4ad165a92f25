/*
 * Turns a message into a mail file in a local folder. A write ensures the folder exists, derives a
 * file name, builds headers and body in memory, then hands the bytes to a helper that puts the
 * file in place. The name counter is the only state that changes between calls, and it is atomic.
 * A failure comes back as an empty path, with the reason in the optional error string.
 */
#include "server/mail_outbox.h"

#include <sodium.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glx::server {

namespace {

// RFC 2047 encoded word, so that Cyrillic subjects survive mail readers.
QByteArray encodedWord(const std::string& text) {
    return "=?UTF-8?B?" + QByteArray::fromStdString(text).toBase64() + "?=";
}

std::atomic<unsigned> g_sequence{0};

// Writes `bytes` to `path` whole or not at all: into a hidden file beside
// it, flushed to the disk, then renamed into place. On any failure the
// partial file is removed and false comes back with the reason.
bool writeWhole(const QByteArray& path, const QByteArray& bytes, std::string* why) {
    // "/out/a.eml" gives "/out/.partial-a.eml". Staying in the same folder keeps the later rename
    // within one file system, where it is atomic.
    const int slash = path.lastIndexOf('/');
    const QByteArray temp = path.left(slash + 1) + ".partial-" + path.mid(slash + 1);
    // O_EXCL refuses an existing partial file, so the early return below has nothing of its own to
    // unlink.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    qsizetype done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so a nonzero code is supplied to make the
            // failure count.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    // Flushed before the rename, so the final name cannot appear ahead of its contents. Later
    // steps keep the first error.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.constData(), path.constData()) != 0) err = errno;
    if (err) {
        ::unlink(temp.constData());
        *why = std::strerror(err);
        return false;
    }
    return true;
}

} // namespace

bool MailOutbox::prepare(std::string* error) const {
    const QString dir = QString::fromStdString(m_folder);
    if (!QDir().mkpath(dir)) {
        if (error) *error = "cannot create the outbox folder " + m_folder;
        return false;
    }
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

std::string MailOutbox::write(const std::string& to, const std::string& subject, const std::string& body,
                              std::string* error) const {
    if (!prepare(error)) return {};
    const QDateTime stamp = QDateTime::currentDateTime();
    unsigned char rnd[4];
    randombytes_buf(rnd, sizeof rnd);
    // The counter is padded to four digits: 7 gives 0007, 12345 wraps to 2345. The random part
    // adds eight hex digits, which separates processes whose time and counter coincide.
    const QString name =
        QStringLiteral("%1-%2-%3.eml")
            .arg(stamp.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
            .arg(g_sequence.fetch_add(1) % 10000, 4, 10, QLatin1Char('0'))
            .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(rnd), sizeof rnd).toHex()));
    const QString path = QString::fromStdString(m_folder) + u'/' + name;

    QByteArray text;
    text += "From: Glossivox <noreply@localhost>\r\n";
    text += "To: " + QByteArray::fromStdString(to) + "\r\n";
    text += "Subject: " + encodedWord(subject) + "\r\n";
    text += "Date: " + stamp.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    text += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
            "8bit\r\n\r\n";
    QByteArray content = QByteArray::fromStdString(body);
    // Reducing to "\n" first keeps an existing "\r\n" from becoming "\r\r\n": "a\r\nb\nc" ends as
    // "a\r\nb\r\nc".
    content.replace("\r\n", "\n");
    content.replace("\n", "\r\n");
    text += content;

    std::string why;
    if (!writeWhole(QFile::encodeName(path), text, &why)) {
        if (error) *error = "cannot write " + path.toStdString() + ": " + why;
        return {};
    }
    return path.toStdString();
}

} // namespace glx::server
