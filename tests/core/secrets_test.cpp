/*
 * Verifies that protectSecret and unprotectSecret agree through a key kept in a private file, and
 * that neither one does damage when the value or the key is bad. Each test first creates a
 * SecretKeyEnv, which must exist before the first call because it redirects the key path to a
 * temporary folder. The first sealing creates the key there.
 */
#include "core/secrets.h"

#include "secret_key_env.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace glx::core;

TEST(Secrets, RoundTripUnderPrivateKeyFile) {
    glx::test::SecretKeyEnv env;
    EXPECT_FALSE(QFileInfo::exists(env.keyPath()));
    const QString token = QString::fromUtf8("tok-Ёж-123");
    const QString sealed = protectSecret(token);
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_TRUE(sealed.startsWith(kProtectedPrefix));
    EXPECT_FALSE(sealed.contains("tok"));
    EXPECT_NE(sealed, protectSecret(token)) << "every sealing uses a fresh nonce";
    EXPECT_EQ(unprotectSecret(sealed), token);

    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(env.keyPath()).constData(), &st), 0);
    // The owner alone may read or write the key.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST(Secrets, ValuesThatCannotBeUnprotectedPassUnchanged) {
    glx::test::SecretKeyEnv env;
    const QString sealed = protectSecret("secret");
    ASSERT_TRUE(sealed.startsWith(kProtectedPrefix));
    // sizeof counts the terminating NUL of the prefix array, so one is taken off to skip exactly
    // the prefix.
    QByteArray raw = QByteArray::fromBase64(sealed.mid(int(sizeof(kProtectedPrefix)) - 1).toLatin1());
    // The altered value keeps its length and stays valid base64, so it can be refused only by a
    // check on the content.
    raw[raw.size() - 1] = char(raw[raw.size() - 1] ^ 0x01); // one bit of the cipher text
    const QString tampered = QString(kProtectedPrefix) + QString::fromLatin1(raw.toBase64());
    for (const QString& v :
         {QString("plain-token"), QString(), QString(kProtectedPrefix),
          QString(kProtectedPrefix) + "!!!not base64", QString(kProtectedPrefix) + "AAAA", tampered})
        EXPECT_EQ(unprotectSecret(v), v) << v.toStdString();
    EXPECT_EQ(protectSecret(QString()), QString());

    // A value sealed under another user's key stays as it is.
    QFile::remove(env.keyPath());
    // The key is gone, and the caller gets the sealed text back rather than an empty string.
    EXPECT_EQ(unprotectSecret(sealed), sealed);
}

TEST(Secrets, DamagedKeyFileIsNeitherUsedNorReplaced) {
    glx::test::SecretKeyEnv env;
    ASSERT_FALSE(protectSecret("x").isEmpty());
    QFile f(env.keyPath());
    // Truncating keeps the file in place with 5 bytes where a key has 32, which is a different
    // case from a missing key.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("short");
    f.close();
    QString error;
    // Creating a new key would make every stored secret unreadable.
    EXPECT_TRUE(protectSecret("x", &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // Reads the file afresh to confirm that the failed call left the damaged bytes as they were.
    QFile again(env.keyPath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("short"));
}
