#pragma once

#include "core/ini_file.h"

#include <QMap>
#include <QString>

namespace glx::core {

// One voice of a speech backend: what the backend calls the catalogue's
// voice, the model that speaks it (servers hosting several) and the speed
// asked of the backend (1.0: its normal pace; tempo and pitch of a preset
// row still apply on playback).
struct BackendVoice {
    QString name;
    QString model;
    double speed = 1.0;
    bool operator==(const BackendVoice&) const = default;
};

// The speech backends' own settings, section "SpeechBackends" of
// "\sys\system.ini". The keys and the folder id are held in clear here, in
// memory only; on disk they are sealed like the account secrets. The voice
// table's key is the backend's name and the catalogue voice id joined by a
// dot ("openai-compatible.zahar").
struct SpeechSettings {
    QString openAiApiKey;
    QString cloudApiKey;
    QString cloudFolderId;
    // Audio format the cloud is asked for: "oggopus", "lpcm" or "mp3".
    QString cloudFormat = QStringLiteral("oggopus");
    QMap<QString, BackendVoice> voices;

    // The row for `voiceId` of `backend`, or an empty row (no name).
    BackendVoice voice(const QString& backend, const QString& voiceId) const;
    void setVoice(const QString& backend, const QString& voiceId, const BackendVoice& row);
    bool operator==(const SpeechSettings&) const = default;
};

namespace ini {
inline const QString kSpeechBackends = QStringLiteral("SpeechBackends");
}

// Reads the section; sealed values are unsealed (a value that cannot be is
// used as it stands, as for the token). Malformed voice rows are skipped.
void readSpeechSettings(const IniFile& ini, SpeechSettings& settings);
// Writes the section, replacing every voice row; secrets are sealed. False
// (and nothing written) when they cannot be sealed.
bool writeSpeechSettings(IniFile& ini, const SpeechSettings& settings, QString* error = nullptr);

// Loads `path`, writes "SpeechServer" (section "System") and the section
// above, and replaces the file atomically; the other keys stay as they were.
bool saveSpeechSettings(const QString& path, const QString& speechServer, const SpeechSettings& settings,
                        QString* error = nullptr);

} // namespace glx::core
