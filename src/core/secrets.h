#pragma once

#include <QString>

namespace glx::core {

// Protection of the account secrets (`Pass`, `Token`) in the settings file.
// A secret is sealed with libsodium's crypto_secretbox under a per-user key
// kept in a file of mode 0600: $GLOSSIVOX_SECRET_KEY_FILE when set (tests),
// else $XDG_CONFIG_HOME/glossivox/secret.key, else
// ~/.config/glossivox/secret.key. Both programs of the same user share it,
// so each reads what the other wrote. Thread-safe.

// Text form of a protected value: kProtectedPrefix + base64(nonce | cipher).
inline constexpr char kProtectedPrefix[] = "glxs1:";

// Protects `plain`, creating the key file on first use. Empty text stays
// empty. Returns a null QString (and `error`) when no key can be had; the
// caller must then not store the secret.
QString protectSecret(const QString& plain, QString* error = nullptr);

// Unprotects a value written by protectSecret(). Anything that cannot be
// unprotected (plain text, a foreign or damaged value, a missing key) is
// returned unchanged, so a file written in plain text still works.
QString unprotectSecret(const QString& stored);

bool isProtectedSecret(const QString& stored);

// Where the key file is (or would be created).
QString secretKeyFilePath();

} // namespace glx::core
