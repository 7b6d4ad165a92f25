#include "game_styles.h"

#include <array>

namespace glx::framegen {
namespace {

// Red Dead Redemption 2: the capture rectangles of the game's layout rows; the
// baselines put the x-height band on the rows the RDR2 line search probes
// (o2..o3 below a white row), with pitch h + t + a few rows.
constexpr std::array kRdr2Sizes{
    SizeStyle{1280, 720, QRect(356, 533, 568, 140), 18, 18, 82, 26, 0},
    SizeStyle{1920, 1080, QRect(530, 800, 860, 154), 27, 27, 94, 37, 0},
    SizeStyle{2560, 1440, QRect(660, 1060, 1240, 260), 35, 35, 170, 47, 0},
};

// Fallout 4: strip rows of the game's layout with the height of the name part.
constexpr std::array kFallout4Sizes{
    SizeStyle{1280, 720, QRect(195, 538, 890, 175), 22, 17, 24 + 30, 30, 24},
    SizeStyle{1920, 1080, QRect(326, 807, 1268, 254), 32, 26, 38 + 44, 44, 38},
    SizeStyle{2560, 1440, QRect(380, 1077, 1800, 336), 42, 34, 48 + 58, 58, 48},
};

const std::array kStyles{
    GameStyle{"Red Dead Redemption 2", StyleKind::GreyCentredLines, {200, 200, 200}, {90, 90, 90}, kRdr2Sizes},
    GameStyle{"Fallout 4", StyleKind::NameStripAbove, {20, 235, 235}, {20, 250, 20}, kFallout4Sizes},
};

} // namespace

std::span<const GameStyle> gameStyles() {
    return kStyles;
}

const GameStyle* findStyle(const QString& game) {
    for (const GameStyle& style : kStyles) {
        if (game == QLatin1String(style.game)) return &style;
    }
    return nullptr;
}

const SizeStyle* findSize(const GameStyle& style, QSize windowSize) {
    for (const SizeStyle& size : style.sizes) {
        if (size.width == windowSize.width() && size.height == windowSize.height()) return &size;
    }
    return nullptr;
}

} // namespace glx::framegen
