/*
 * Seals short texts with a key kept in a per-user file and opens them again. Sealing reads the
 * key, or tries to create it when that fails, then packs a random nonce and the ciphertext into
 * prefixed base64. Opening takes the same layout apart and hands back its input at the first step
 * that fails. The key is read from the file on each call and held only for that call.
 */
#include "core/secrets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace glx::core {

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool readKey(const QString& path, Key& key) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Asks for one byte more than a key holds, so that an overlong file fails the size check
    // instead of being cut: with a 32-byte key, a longer file yields 33 bytes.
    const QByteArray bytes = f.read(static_cast<qint64>(key.size()) + 1);
    if (bytes.size() != static_cast<qsizetype>(key.size())) return false;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return true;
}

// Writes a fresh key into a private temporary file and links it into place,
// so that a concurrent first use by the other program never sees a partial
// key: the loser of the race reads the winner's file.
bool createKey(const QString& path, Key& key, QString* error) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("Не удаётся создать папку \"%1\"").arg(dir);
        return false;
    }
    randombytes_buf(key.data(), key.size());
    QByteArray tmpl = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = mkstemp(tmpl.data()); // mode 0600
    if (fd < 0) {
        if (error) *error = QStringLiteral("Не удаётся создать файл ключа \"%1\"").arg(path);
        return false;
    }
    fchmod(fd, S_IRUSR | S_IWUSR);
    // The key must be on disk before its final name appears, so a short write or a failed fsync()
    // skips the link.
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
    ::close(fd);
    bool ok = false;
    if (written) {
        // Unlike rename(), link() fails on an existing name, so a key that may already have sealed
        // values is never replaced. In that case the random key made above is overwritten by the
        // one in the file; if that file has the wrong size, the call fails.
        if (::link(tmpl.constData(), QFile::encodeName(path).constData()) == 0)
            ok = true;
        else if (errno == EEXIST)
            ok = readKey(path, key);
    }
    ::unlink(tmpl.constData());
    if (!ok && error) *error = QStringLiteral("Не удаётся создать файл ключа \"%1\"").arg(path);
    return ok;
}

bool sodiumReady() {
    // A local static is initialised once even when several threads arrive together. sodium_init()
    // returns 1 if the library was already set up, which counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString secretKeyFilePath() {
    const QString forced = qEnvironmentVariable("GLOSSIVOX_SECRET_KEY_FILE");
    if (!forced.isEmpty()) return forced;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/glossivox/secret.key");
}

bool isProtectedSecret(const QString& stored) {
    return stored.startsWith(QLatin1String(kProtectedPrefix));
}

QString protectSecret(const QString& plain, QString* error) {
    // The result is non-null, since callers take isNull() as failure and an unset secret must not
    // look like one.
    if (plain.isEmpty()) return QLatin1String("");
    if (!sodiumReady()) {
        if (error) *error = QStringLiteral("Библиотека шифрования недоступна");
        return {};
    }
    const QString path = secretKeyFilePath();
    KeyHolder k;
    if (!readKey(path, k.key) && !createKey(path, k.key, error)) return {};

    const QByteArray message = plain.toUtf8();
    // The nonce comes first, then the authentication tag and the ciphertext. With 24 + 16 bytes of
    // overhead, a 10-byte message takes 50 bytes, or 68 base64 characters.
    QByteArray sealed(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) +
                          message.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A nonce must not repeat under one key; 24 random bytes ensure that in practice without a
    // stored counter. Sealing the same text twice therefore gives different values.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, k.key.data());
    return QLatin1String(kProtectedPrefix) + QString::fromLatin1(sealed.toBase64());
}

QString unprotectSecret(const QString& stored) {
    if (!isProtectedSecret(stored) || !sodiumReady()) return stored;
    // sizeof counts the terminating zero, hence the - 1: the prefix has 6 characters, its array 7.
    // The strict flag makes a stray character fail the decoding instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(int(sizeof(kProtectedPrefix)) - 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return stored;
    const QByteArray& sealed = *decoded;
    constexpr qsizetype kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Keeps the message size below from going negative; exactly 40 bytes passes and means an empty
    // message.
    if (sealed.size() < kOverhead) return stored;
    KeyHolder k;
    if (!readKey(secretKeyFilePath(), k.key)) return stored;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray message(sealed.size() - kOverhead, Qt::Uninitialized);
    // The tag is checked before anything is decrypted, so a different key or one altered byte ends
    // here.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
            k.key.data()) != 0)
        return stored;
    QString plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return plain;
}

} // namespace glx::core
