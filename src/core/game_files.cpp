/*
 * Builds the locations of the data files by handing names that start with a slash to
 * programPath(). Fixed files go straight there, while a name made from a game title is checked
 * first, so an unusable one ends as an empty path.
 */
#include "core/game_files.h"

#include "core/paths.h"

namespace glx::core {

namespace {

QString perGameFile(const QString& folder, const QString& name) {
    return isSafeFileComponent(name) ? programPath(folder + name) : QString();
}

} // namespace

QString settingsFilePath() {
    return programPath(QStringLiteral("/sys/system.ini"));
}

QString gamesTablePath() {
    return programPath(QStringLiteral("/presets/Games.csv"));
}

QString commonDictionaryPath() {
    return programPath(QStringLiteral("/presets/SlovarYandex.txt"));
}

QString faqPagePath() {
    return programPath(QStringLiteral("/sys/htm/FAQ.htm"));
}

QString presetFilePath(const QString& langVoice, const QString& title) {
    // perGameFile() sees only the finished name; for an empty title that would be
    // "<langVoice>_.csv", which no longer shows that the title is missing.
    if (title.isEmpty()) return {};
    return perGameFile(QStringLiteral("/presets/"), langVoice + '_' + title + QStringLiteral(".csv"));
}

QString gameDictionaryPath(const QString& title) {
    if (title.isEmpty()) return {};
    return perGameFile(QStringLiteral("/presets/"),
                       QStringLiteral("SlovarGame_") + title + QStringLiteral(".txt"));
}

QString gameInfoPagePath(const QString& title) {
    if (title.isEmpty()) return {};
    return perGameFile(QStringLiteral("/sys/htm/"), QStringLiteral("RUS_") + title + QStringLiteral(".htm"));
}

} // namespace glx::core
