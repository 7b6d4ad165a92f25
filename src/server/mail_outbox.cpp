#include "server/mail_outbox.h"

#include <sodium.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <atomic>

namespace glx::server {

namespace {

// RFC 2047 encoded word, so that Cyrillic subjects survive mail readers.
QByteArray encodedWord(const std::string& text) {
    return "=?UTF-8?B?" + QByteArray::fromStdString(text).toBase64() + "?=";
}

std::atomic<unsigned> g_sequence{0};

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
    content.replace("\r\n", "\n");
    content.replace("\n", "\r\n");
    text += content;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error) *error = "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
        return {};
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path.toStdString();
}

} // namespace glx::server
