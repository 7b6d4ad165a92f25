#pragma once

#include "core/ini_file.h"

#include <QString>

#include <cstdint>

namespace glx::core {

// Program-wide settings and state; one instance, owned by the main window,
// read and written on the UI thread only. Field names are the settings keys.
struct TSysRecord {
    qint32 Top = 0; // declared; the window position comes from the window
    qint32 Left = 0;
    qint32 ClientWidth = 0; // not used
    qint32 Key = 0;         // Windows virtual-key code of Ctrl+Alt+key
    QString cbb_key;        // caption of that key in the settings window
    QString LangVoice;      // part of every preset file name
    QString LangSub;
    QString LangInterface;
    QString Login;
    QString Pass;           // launcher only; protected on disk
    QString Token;          // sent with every speech request; held unprotected in memory
    bool Autologin = false; // launcher only
    qint32 Select_Games = 0;
    qint32 Select_Voice = 0;
    qint32 idVoiceDef = 0;
    qint32 LoadGamePreset = 0;
    QString GameLangText; // OCR language; the scan loops set it per game
    QString idSelectGame;
    QString GridVoice;
    QString AudioOut_name;
    QString Theme_name;
    qint32 AudioOut_id = 0;
    qint32 FormWidthStart = 0;
    qint32 DPI_in_start = 0;
    qint32 DPI = 0;
    qint32 DPI_old = 0;
    double Zoom_Table = 1.0;
    double Zoom_Panel = 1.0;
    std::uint8_t TipScanaOkna = 1; // 1 window title, 2 title and process, 3 whole screen
    std::uint8_t chk_SkorostSrabativaniya = 0;
    qint32 MaxSpeedProcess = 100; // minimum scan cycle, milliseconds
    // Base address of the speech server; empty means the bundled server.
    QString SpeechServer;
};

// Sections and keys of "\sys\system.ini".
namespace ini {
inline const QString kSystem = QStringLiteral("System");
inline const QString kAudioOut = QStringLiteral("AudioOut");
inline const QString kTheme = QStringLiteral("Theme");
inline const QString kHotKeys = QStringLiteral("HotKeys");
inline const QString kForm = QStringLiteral("Form");
inline const QString kVoices = QStringLiteral("Voices");
} // namespace ini

inline const QString kDefaultTheme = QStringLiteral("Lavender Classico");
inline const QString kSettingsMissingMessage = QStringLiteral("Файл \\sys\\system.ini не найден!");

// Start-up reads (section "System" … "chk_SkorostSrabativaniya"), in the
// start-up order, with the defaults of the settings file; `Token` is
// unprotected. `Pass` and `Autologin` are the launcher's and are not read.
void readStartupSettings(const IniFile& ini, TSysRecord& rec);
// "Key" and "cbb_key" (section "HotKeys"), read after the voice catalogue.
void readHotKeySettings(const IniFile& ini, TSysRecord& rec);
// Both of the above, in order.
void readSettingsAtStartup(const IniFile& ini, TSysRecord& rec);

// Shut-down writes, in the shut-down order; `top`/`left` are the main
// window's current position. "GridVoice" is written empty. The account keys
// and "GameLangText" are never written. "SpeechServer" is written only when
// set or already present in the file.
void writeSettingsAtShutdown(IniFile& ini, const TSysRecord& rec, int top, int left);

// Loads `path` (a missing file gives an empty profile), applies
// writeSettingsAtShutdown() and replaces the file atomically.
bool saveSettingsAtShutdown(const QString& path, const TSysRecord& rec, int top, int left,
                            QString* error = nullptr);

// The launcher's keys of section "System": `Pass` and `Token` are stored
// protected. Returns false (writing nothing) when they cannot be protected.
bool writeAccountKeys(IniFile& ini, const QString& login, const QString& pass, const QString& token,
                      const QString& autologin, QString* error = nullptr);

} // namespace glx::core
