/*
 * Keeps one process-wide list of the games described by the player's profile files and merges it
 * into the games grid. Reloading rebuilds the list from the profiles folder, while a file added
 * from elsewhere is put in by title and survives later reloads; the lookups and loadGamesList read
 * the same list. Installing a profile only writes files, so a newly saved game can be found only
 * after the next reload.
 */
#include "scan/player_games.h"

#include "core/game_files.h"
#include "core/grid_model.h"
#include "core/paths.h"
#include "core/text_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <deque>
#include <memory>

namespace glx::scan {
namespace {

// The active list holds plain pointers into store, which owns the objects. A game dropped from
// active keeps its address, so a pointer handed out earlier stays valid but may describe a
// replaced profile.
struct Registry {
    QVector<PlayerGame*> active;
    // Every entry ever made; see the header for why none is freed.
    std::deque<std::unique_ptr<PlayerGame>> store;
};

Registry& registry() {
    static Registry r;
    return r;
}

PlayerGame* makeGame(const QString& path, const PlayerProfileData& data, bool installed) {
    auto game = std::make_unique<PlayerGame>();
    game->path = path;
    game->data = data;
    game->profile = buildPlayerProfile(data);
    // The entry points into the same heap object, so a PlayerGame must not be copied or moved once
    // this is set. Moving the unique_ptr into store leaves the object where it is.
    game->entry = GameEntry{playerIdentity(data), &game->profile};
    game->installed = installed;
    registry().store.push_back(std::move(game));
    return registry().store.back().get();
}

const QString kPlayerGameText = QStringLiteral("Игра, добавленная игроком");

} // namespace

QString playerProfilesFolder() {
    return core::programPath(QStringLiteral("/profiles"));
}

QString playerProfilePath(const QString& title) {
    // The check covers the title with its suffix, since that is the name the file will really
    // have.
    if (title.isEmpty() || !core::isSafeFileComponent(title + kPlayerProfileSuffix)) return {};
    return playerProfilesFolder() + u'/' + title + kPlayerProfileSuffix;
}

void reloadPlayerGames(const std::function<void(const QString&)>& log) {
    Registry& r = registry();
    QVector<PlayerGame*> next;
    // Files added from elsewhere go in first, so they win the title check below against an
    // installed file of the same title.
    for (PlayerGame* g : r.active)
        if (!g->installed) next << g;
    const QDir folder(playerProfilesFolder());
    // A missing folder gives an empty list, which simply means no installed games. Sorting by name
    // makes the winner among duplicate titles predictable.
    const QStringList files = folder.entryList({QStringLiteral("*") + kPlayerProfileSuffix},
                                               QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : files) {
        const QString path = folder.filePath(name);
        PlayerProfileData data;
        QString line;
        if (!readPlayerProfile(path, data, &line)) {
            if (log) log(line);
            continue;
        }
        // Titles inside the files are compared, not file names. If a.profile and b.profile both
        // say title=X, a.profile is kept and b.profile is logged and skipped.
        const bool taken = std::any_of(next.begin(), next.end(),
                                       [&](const PlayerGame* g) { return g->data.title == data.title; });
        if (taken) {
            if (log)
                log(QStringLiteral("Профиль игры \"%1\" не загружен: поле \"title\": игра \"%2\" уже есть")
                        .arg(name, data.title));
            continue;
        }
        next << makeGame(path, data, true);
    }
    // The new list replaces the old one only here, so a log callback that looks up a game during
    // the loop still sees the previous list.
    r.active = next;
}

bool addPlayerProfileFile(const QString& path, QString* title, QString* logLine) {
    PlayerProfileData data;
    if (!readPlayerProfile(path, data, logLine)) return false;
    Registry& r = registry();
    // Reached only after a successful read, so an unreadable file leaves the list as it was.
    r.active.erase(std::remove_if(r.active.begin(), r.active.end(),
                                  [&](const PlayerGame* g) { return g->data.title == data.title; }),
                   r.active.end());
    r.active << makeGame(QFileInfo(path).absoluteFilePath(), data, false);
    if (title) *title = data.title;
    return true;
}

const PlayerGame* findPlayerGame(const QString& title) {
    for (const PlayerGame* g : registry().active)
        if (g->data.title == title) return g;
    return nullptr;
}

QVector<const PlayerGame*> playerGames() {
    QVector<const PlayerGame*> out;
    for (const PlayerGame* g : registry().active)
        out << g;
    return out;
}

bool ensureGameDictionary(const QString& title, QString* error) {
    const QString path = core::gameDictionaryPath(title);
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("название \"%1\" не годится для имени файла словаря").arg(title);
        return false;
    }
    // An existing dictionary is left untouched, whatever it contains.
    if (QFileInfo::exists(path)) return true;
    return core::writeFileAtomically(path, QByteArray(), error);
}

bool installPlayerProfile(const PlayerProfileData& data, QString* error) {
    const QString path = playerProfilePath(data.title);
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("название \"%1\" не годится для имени файла").arg(data.title);
        return false;
    }
    if (!QDir().mkpath(playerProfilesFolder())) {
        if (error) *error = QStringLiteral("не удаётся создать папку ") + playerProfilesFolder();
        return false;
    }
    // The profile is written before the dictionary, so a false result caused by the dictionary
    // leaves the new profile on disk.
    if (!writePlayerProfile(path, data, error) || !ensureGameDictionary(data.title, error)) return false;
    // The game's page in the main window; the player may rewrite it, so an existing one stays.
    const QString page = core::gameInfoPagePath(data.title);
    if (!page.isEmpty() && !QFileInfo::exists(page)) {
        const QString html =
            QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<h3>%1</h3>\n"
                           "<p>Игра, добавленная игроком. Murmurix читает её субтитры по профилю "
                           "<code>profiles/%2</code>: область окна, цвет текста, разбор «%3», язык %4.</p>\n"
                           "<p>Изменить профиль: кнопка «Изменить…» под списком игр.</p>\n</body></html>\n")
                .arg(data.title.toHtmlEscaped(), (data.title + kPlayerProfileSuffix).toHtmlEscaped(),
                     parseName(data.parse), languageCode(data.language));
        core::writeFileAtomically(page, html.toUtf8()); // a page that cannot be written only costs the page
    }
    return true;
}

core::GamesLoadResult loadGamesList(core::GridModel& grid, const QString& gamesTablePath,
                                    const QString& langVoice,
                                    const std::function<void(const QString&)>& log) {
    core::GamesLoadResult result = core::loadGamesTable(grid, gamesTablePath, langVoice);
    // A failed table load returns before the reload, so the active games stay unchanged.
    if (!result.ok) return result;
    reloadPlayerGames(log);
    for (const PlayerGame* g : registry().active) {
        bool listed = false;
        // A title the table already lists gets no second row; the match is exact, including case.
        for (int r = 0; r < grid.rows() && !listed; ++r)
            listed = grid.cell(r, QStringLiteral("GG_Game")) == g->data.title;
        if (listed) continue;
        const int row = grid.addRow();
        const QString preset = core::presetFilePath(langVoice, g->data.title);
        // Row indexes start at 0 and shown numbers at 1: after 40 table rows the new row has index
        // 40 and number 41.
        grid.setCell(row, QStringLiteral("GG_Num"), QString::number(row + 1));
        grid.setCell(row, QStringLiteral("GG_Game"), g->data.title);
        grid.setCell(row, QStringLiteral("GG_Status"), QStringLiteral("0"));
        grid.setCell(
            row, QStringLiteral("GG_Setting"),
            core::gameSettingIcon(QStringLiteral("0"), !preset.isEmpty() && QFileInfo(preset).isFile()));
        grid.setCell(row, QStringLiteral("GG_SlovarGame"), QStringLiteral("11"));
        grid.setCell(row, QStringLiteral("GG_Text"), kPlayerGameText);
        grid.setCell(row, QStringLiteral("GG_idGame"), QStringLiteral("0"));
    }
    // The count and its text are set again because the loaded result did not include the rows
    // added here.
    result.listed = grid.rows();
    result.comment = QStringLiteral("Найдено игр: ") + QString::number(result.listed);
    return result;
}

} // namespace glx::scan
