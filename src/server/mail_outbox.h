#pragma once

#include <string>

namespace glx::server {

// The bundled server sends no mail: each message is written as one file
// (RFC 5322 text, UTF-8) into an outbox folder, where the user opens it and
// follows its link. Files are written atomically and readable by their
// owner only. Thread-safe.
class MailOutbox {
public:
    explicit MailOutbox(std::string folder = {}) : m_folder(std::move(folder)) {}

    const std::string& folder() const { return m_folder; }
    // Creates the folder (mode 0700) when missing.
    bool prepare(std::string* error = nullptr) const;

    // Writes one message; returns the file's path, empty on failure.
    // `to` and `subject` must be single lines (the store's checks ensure it).
    std::string write(const std::string& to, const std::string& subject, const std::string& body,
                      std::string* error = nullptr) const;

private:
    std::string m_folder;
};

} // namespace glx::server
