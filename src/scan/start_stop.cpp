#include "scan/start_stop.h"

#include "core/dictionary.h"
#include "core/game_files.h"
#include "core/paths.h"
#include "scan/cycle_runner.h"
#include "scan/scan_host.h"

namespace glx::scan {
namespace {

constexpr int kAfterClickSleepMs = 500;

void stopPath(ScanContext& ctx) {
    ScanHost& host = ctx.host;
    host.setGamesGridEnabled(true);
    ctx.state.scanState = kScanOff;
    host.setStartButton(kStartCaption, StartPicture::Start);
    host.playCue(core::programPath(QStringLiteral("\\sys\\sounds\\RUS_Off.mp3")));
    host.processEvents();
    ctx.state.hotkeyLatch = 0;
}

bool loadDictionaries(ScanContext& ctx) {
    QString error;
    if (!core::loadDictionary(ctx.state.commonDictionary, core::commonDictionaryPath(), &error)) {
        ctx.host.showFileError(error);
        return false;
    }
    const QString gamePath = core::gameDictionaryPath(ctx.selectedGame);
    if (gamePath.isEmpty()) {
        ctx.state.gameDictionary.clear();
        ctx.host.showFileError(
            QStringLiteral("Не удаётся открыть словарь игры \"%1\".").arg(ctx.selectedGame));
        return false;
    }
    if (!core::loadDictionary(ctx.state.gameDictionary, gamePath, &error)) {
        ctx.host.showFileError(error);
        return false;
    }
    return true;
}

} // namespace

QString noProfileLogLine(const QString& game) {
    return QStringLiteral("Игра \"%1\" пока не поддерживается: для неё ещё нет профиля сканирования.")
        .arg(game);
}

void TsBtn_StartClick(ScanContext& ctx) {
    ScanHost& host = ctx.host;
    host.stopAndClear();
    if (ctx.state.scanState != kScanOff) {
        stopPath(ctx);
    } else if (const GameEntry* game = findGame(ctx.selectedGame); !game || !game->profile) {
        // Nothing to run: say so and stay idle, so the games list can be used
        // to pick another game.
        host.log(noProfileLogLine(ctx.selectedGame));
        host.setGamesGridEnabled(true);
        host.setStartButton(kStartCaption, StartPicture::Start);
        ctx.state.hotkeyLatch = 0;
        return;
    } else {
        host.setGamesGridEnabled(false);
        host.setStartButton(kStopCaption, StartPicture::Stop);
        // A dictionary that cannot be read abandons Start here: the caption
        // and the disabled grid stay, the scan state stays "off", so the next
        // click takes the Start path again.
        if (!loadDictionaries(ctx)) return;
        host.processEvents();
        ctx.state.hotkeyLatch = 0;
        host.playCue(core::programPath(QStringLiteral("\\sys\\sounds\\RUS_On.mp3")));
        runProfile(ctx, game->identity, *game->profile);
    }
    host.sleepMs(kAfterClickSleepMs);
}

} // namespace glx::scan
