/*
 * Moves the speech backends' settings between the settings file and memory, unsealing secrets on
 * reading and sealing them on writing. One section holds both fixed keys and a varying number of
 * voice rows, told apart by a dot inside the key. Saving loads the whole file first, changes this
 * section and possibly the server address, then writes everything back.
 */
#include "core/speech_settings.h"

#include "core/secrets.h"
#include "core/sys_record.h"

#include <QFileInfo>

namespace glx::core {

namespace {

const QString kOpenAiApiKey = QStringLiteral("OpenAiApiKey");
const QString kCloudApiKey = QStringLiteral("YandexApiKey");
const QString kCloudFolderId = QStringLiteral("YandexFolderId");
const QString kCloudFormat = QStringLiteral("YandexFormat");
// A voice row's key starts with its backend's name and a dot; the value is
// name^model^speed.
constexpr QChar kVoiceSeparator = u'^';

QString voiceKey(const QString& backend, const QString& voiceId) {
    return backend + u'.' + voiceId;
}

// Needs text on both sides of the first dot: "a.b" passes, ".b" and "a." do not. The fixed keys
// have no dot, so the writer can delete rows by this test without touching them.
bool isVoiceKey(const QString& key) {
    const qsizetype dot = key.indexOf(u'.');
    return dot > 0 && dot < key.size() - 1;
}

} // namespace

BackendVoice SpeechSettings::voice(const QString& backend, const QString& voiceId) const {
    return voices.value(voiceKey(backend, voiceId));
}

void SpeechSettings::setVoice(const QString& backend, const QString& voiceId, const BackendVoice& row) {
    const QString key = voiceKey(backend, voiceId);
    // Such a row says no more than the default that voice() returns for a missing key, so it is
    // removed. A nameless row with speed 1.2 is kept.
    if (row.name.trimmed().isEmpty() && row.model.trimmed().isEmpty() && row.speed == 1.0)
        voices.remove(key);
    else
        voices.insert(key, row);
}

void readSpeechSettings(const IniFile& file, SpeechSettings& s) {
    const QString& section = ini::kSpeechBackends;
    s.openAiApiKey = unprotectSecret(file.readString(section, kOpenAiApiKey));
    s.cloudApiKey = unprotectSecret(file.readString(section, kCloudApiKey));
    s.cloudFolderId = unprotectSecret(file.readString(section, kCloudFolderId));
    const QString format = file.readString(section, kCloudFormat).trimmed().toLower();
    // An unknown or absent format leaves the value already in `s`, whereas the voice table below
    // is emptied and refilled.
    if (format == u"lpcm" || format == u"mp3" || format == u"oggopus") s.cloudFormat = format;
    s.voices.clear();
    for (const QString& key : file.keys(section)) {
        if (!isVoiceKey(key)) continue;
        const QStringList parts = file.readString(section, key).split(kVoiceSeparator);
        if (parts.size() != 3) continue;
        bool ok = false;
        const double speed = parts[2].trimmed().toDouble(&ok);
        if (!ok || !(speed > 0.0)) continue;
        s.voices.insert(key, BackendVoice{parts[0].trimmed(), parts[1].trimmed(), speed});
    }
}

bool writeSpeechSettings(IniFile& file, const SpeechSettings& s, QString* error) {
    // All three secrets are sealed before the first change to `file`, so a failure leaves it as it
    // was.
    const QString openAiKey = protectSecret(s.openAiApiKey, error);
    if (openAiKey.isNull()) return false;
    const QString cloudKey = protectSecret(s.cloudApiKey, error);
    if (cloudKey.isNull()) return false;
    const QString folder = protectSecret(s.cloudFolderId, error);
    if (folder.isNull()) return false;
    const QString& section = ini::kSpeechBackends;
    // Old rows go first: the loop below writes only voices still in the map, so a removed one
    // would otherwise return on the next read.
    for (const QString& key : file.keys(section))
        if (isVoiceKey(key)) file.deleteKey(section, key);
    file.writeString(section, kOpenAiApiKey, openAiKey);
    file.writeString(section, kCloudApiKey, cloudKey);
    file.writeString(section, kCloudFolderId, folder);
    file.writeString(section, kCloudFormat, s.cloudFormat);
    for (auto it = s.voices.cbegin(); it != s.voices.cend(); ++it) {
        // The separator cannot be part of a name or model; it is dropped.
        QString name = it->name;
        QString model = it->model;
        name.remove(kVoiceSeparator);
        model.remove(kVoiceSeparator);
        // The speed keeps four significant digits: 1.25 stays "1.25", 1.23456 becomes "1.235".
        file.writeString(section, it.key(),
                         name + kVoiceSeparator + model + kVoiceSeparator +
                             QString::number(it->speed, 'g', 4));
    }
    return true;
}

bool saveSpeechSettings(const QString& path, const QString& speechServer, const SpeechSettings& settings,
                        QString* error) {
    IniFile file(path);
    // With no file the save goes on and creates one. A file that exists but cannot be loaded stops
    // it, because saving would lose its other keys.
    if (!file.load(error) && QFileInfo::exists(path)) return false;
    if (!writeSpeechSettings(file, settings, error)) return false;
    if (!speechServer.isEmpty() || file.keyExists(ini::kSystem, QStringLiteral("SpeechServer")))
        file.writeString(ini::kSystem, QStringLiteral("SpeechServer"), speechServer);
    return file.save(error);
}

} // namespace glx::core
