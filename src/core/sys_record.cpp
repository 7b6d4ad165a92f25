/*
 * Fills the settings record from the settings file at start-up and writes it back at shut-down,
 * with a separate path for the launcher's account keys. Each read names its default, so an absent
 * key still gives a defined value. The two directions do not cover the same keys: `Token`, `Login`
 * and `GameLangText` are read but left alone at shut-down. The shut-down save therefore has to
 * load the file before laying its own keys over it.
 */
#include "core/sys_record.h"

#include "core/secrets.h"

#include <QFileInfo>

namespace glx::core {

namespace {

// Byte-sized settings: a value outside 0..255 is not one of ours.
std::uint8_t readByte(const IniFile& ini, const QString& section, const QString& key,
                      std::uint8_t defaultValue) {
    // The range is checked on the full integer before narrowing; a bare cast would turn 256 into 0
    // and -1 into 255, both of which look valid.
    const int v = ini.readInteger(section, key, defaultValue);
    return (v >= 0 && v <= 255) ? static_cast<std::uint8_t>(v) : defaultValue;
}

} // namespace

void readStartupSettings(const IniFile& ini, TSysRecord& rec) {
    using namespace ini;
    // A token that cannot be opened, for example because the key file is gone, arrives here as its
    // stored text.
    rec.Token = unprotectSecret(ini.readString(kSystem, "Token", QString()));
    rec.Login = ini.readString(kSystem, "Login", QString());
    rec.Select_Games = ini.readInteger(kSystem, "Select_Games", 0);
    rec.LangVoice = ini.readString(kSystem, "LangVoice", "RUS");
    rec.LangSub = ini.readString(kSystem, "LangSub", "RUS");
    rec.LangInterface = ini.readString(kSystem, "LangInterface", "RUS");
    rec.LoadGamePreset = ini.readInteger(kSystem, "LoadGamePreset", 0);
    rec.Select_Voice = ini.readInteger(kSystem, "Select_Voice", 0);
    rec.GameLangText = ini.readString(kSystem, "GameLangText", "RUS");
    rec.AudioOut_name = ini.readString(kAudioOut, "AudioOut_name", QString());
    rec.Theme_name = ini.readString(kTheme, "Theme_name", kDefaultTheme);
    rec.TipScanaOkna = readByte(ini, kSystem, "TipScanaOkna", 1);
    rec.MaxSpeedProcess = ini.readInteger(kSystem, "MaxSpeedProcess", 100);
    rec.chk_SkorostSrabativaniya = readByte(ini, kSystem, "chk_SkorostSrabativaniya", 0);
    rec.SpeechServer = ini.readString(kSystem, "SpeechServer", QString());
}

void readHotKeySettings(const IniFile& ini, TSysRecord& rec) {
    rec.Key = ini.readInteger(ini::kHotKeys, "Key", 0);
    rec.cbb_key = ini.readString(ini::kHotKeys, "cbb_key", "1");
}

void readSettingsAtStartup(const IniFile& ini, TSysRecord& rec) {
    readStartupSettings(ini, rec);
    readHotKeySettings(ini, rec);
}

void writeSettingsAtShutdown(IniFile& ini, const TSysRecord& rec, int top, int left) {
    using namespace ini;
    ini.writeInteger(kForm, "Top", top);
    ini.writeInteger(kForm, "Left", left);
    // The key code and its caption are separate values, so whoever changes one in `rec` must
    // change the other for the settings window to match the key in force.
    ini.writeInteger(kHotKeys, "Key", rec.Key);
    ini.writeString(kHotKeys, "cbb_key", rec.cbb_key);
    ini.writeInteger(kSystem, "Select_Games", rec.Select_Games);
    ini.writeInteger(kSystem, "Select_Voice", rec.Select_Voice);
    ini.writeString(kSystem, "LangVoice", rec.LangVoice);
    ini.writeString(kSystem, "LangSub", rec.LangSub);
    ini.writeString(kSystem, "LangInterface", rec.LangInterface);
    // Follows the selected game rather than `rec.LoadGamePreset`: with `Select_Games` at 3, both
    // keys are written as 3 and the next start reads 3 into both fields.
    ini.writeInteger(kSystem, "LoadGamePreset", rec.Select_Games);
    ini.writeString(kVoices, "GridVoice", QString());
    ini.writeString(kAudioOut, "AudioOut_name", rec.AudioOut_name);
    ini.writeString(kTheme, "Theme_name", rec.Theme_name);
    ini.writeInteger(kSystem, "TipScanaOkna", rec.TipScanaOkna);
    ini.writeInteger(kSystem, "MaxSpeedProcess", rec.MaxSpeedProcess);
    ini.writeInteger(kSystem, "chk_SkorostSrabativaniya", rec.chk_SkorostSrabativaniya);
    // Clearing an address must reach the file, or the old one would return at the next start.
    // Where the key was not present, no empty one is added.
    if (!rec.SpeechServer.isEmpty() || ini.keyExists(kSystem, "SpeechServer"))
        ini.writeString(kSystem, "SpeechServer", rec.SpeechServer);
}

bool saveSettingsAtShutdown(const QString& path, const TSysRecord& rec, int top, int left, QString* error) {
    IniFile ini(path);
    // A missing file is created by the writes below; one that exists but
    // cannot be read is left alone rather than replaced by our keys only.
    if (!ini.load(error) && QFileInfo::exists(path)) return false;
    // Works on top of the loaded keys, so the account keys found in the file survive the save.
    writeSettingsAtShutdown(ini, rec, top, left);
    return ini.save(error);
}

bool writeAccountKeys(IniFile& ini, const QString& login, const QString& pass, const QString& token,
                      const QString& autologin, QString* error) {
    // Both values are sealed before the first write, so a failure cannot leave a new login beside
    // an old password or token. The test is isNull(), not isEmpty(): an empty password or token is
    // valid and is written as empty.
    const QString sealedPass = protectSecret(pass, error);
    if (sealedPass.isNull()) return false;
    const QString sealedToken = protectSecret(token, error);
    if (sealedToken.isNull()) return false;
    ini.writeString(ini::kSystem, "Autologin", autologin);
    ini.writeString(ini::kSystem, "Token", sealedToken);
    ini.writeString(ini::kSystem, "Login", login);
    ini.writeString(ini::kSystem, "Pass", sealedPass);
    return true;
}

} // namespace glx::core
