#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace glx::test {

// Points the secret key file at a fresh temporary folder for one test, so
// tests never touch the user's own key.
class SecretKeyEnv {
public:
    SecretKeyEnv() : m_old(qgetenv("GLOSSIVOX_SECRET_KEY_FILE")) {
        qputenv("GLOSSIVOX_SECRET_KEY_FILE", keyPath().toLocal8Bit());
    }
    ~SecretKeyEnv() {
        if (m_old.isEmpty())
            qunsetenv("GLOSSIVOX_SECRET_KEY_FILE");
        else
            qputenv("GLOSSIVOX_SECRET_KEY_FILE", m_old);
    }
    QString keyPath() const { return m_dir.path() + "/cfg/glossivox/secret.key"; }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace glx::test
