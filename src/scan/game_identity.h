#pragma once

#include <QString>
#include <QStringList>

namespace glx::scan {

inline const QString kAnyProcessName = QStringLiteral("*");

// How a game's window is recognised and which OCR language its profile sets.
struct ProfileIdentity {
    QString dispatchTitle;    // the selected-game text that starts the profile
    QString titleSearchTitle; // case-sensitive substring of the window caption
    QStringList processTitles;
    QStringList processNames; // "*": any process
    QString ocrLanguage;      // GameLangText
};

// The identity of a supported game, or nullptr for any other title.
const ProfileIdentity* findProfileIdentity(const QString& dispatchTitle);

} // namespace glx::scan
