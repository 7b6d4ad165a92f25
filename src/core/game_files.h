#pragma once

#include <QString>

namespace glx::core {

// Paths of the program's data files. Per-game names come from game titles
// in the games table, which users edit: a title (or language code) that
// would not make one plain file name below its folder gives an empty path,
// which callers treat as "no such file".

QString settingsFilePath();     // \sys\system.ini
QString gamesTablePath();       // \presets\Games.csv
QString commonDictionaryPath(); // \presets\SlovarYandex.txt
QString faqPagePath();          // \sys\htm\FAQ.htm

// \presets\<langVoice>_<title>.csv
QString presetFilePath(const QString& langVoice, const QString& title);
// \presets\SlovarGame_<title>.txt
QString gameDictionaryPath(const QString& title);
// \sys\htm\RUS_<title>.htm
QString gameInfoPagePath(const QString& title);

} // namespace glx::core
