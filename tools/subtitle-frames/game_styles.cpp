#include "game_styles.h"

#include "scan/cycle_runner.h"
#include "scan/game_identity.h"

#include <array>

namespace glx::framegen {
namespace {

// Red Dead Redemption 2: the capture rectangles of the game's layout rows; the
// baselines put the x-height band on the rows the RDR2 line search probes
// (o2..o3 below a white row), with pitch h + t + a few rows.
constexpr std::array kRdr2Sizes{
    SizeStyle{1280, 720, QRect(356, 533, 568, 140), 18, 18, 82, 26, 0},
    SizeStyle{1680, 1050, QRect(420, 743, 840, 220), 26, 26, 100, 36, 0},
    SizeStyle{1920, 1080, QRect(530, 800, 860, 154), 27, 27, 94, 37, 0},
    SizeStyle{2560, 1440, QRect(660, 1060, 1240, 260), 35, 35, 170, 47, 0},
    SizeStyle{3840, 2160, QRect(1052, 1560, 1736, 440), 53, 53, 200, 74, 0},
};

// Fallout 4: strip rows of the game's layout with the height of the name part.
constexpr std::array kFallout4Sizes{
    SizeStyle{1280, 720, QRect(195, 538, 890, 175), 22, 17, 24 + 30, 30, 24},
    SizeStyle{1920, 1080, QRect(326, 807, 1268, 254), 32, 26, 38 + 44, 44, 38},
    SizeStyle{2560, 1440, QRect(380, 1077, 1800, 336), 42, 34, 48 + 58, 58, 48},
};

// Text colours come from the games' filter classes: the Elder Scrolls
// Online cyan, the Gears 5 white above the luminance threshold, the Elden
// Ring light grey, the Max Payne 3 and Grand Theft Auto V whites, the exact
// Grand Theft Auto IV white, the Dying Light orange with brown names.
const std::array kStyles{
    GameStyle{
        "Red Dead Redemption 2", StyleKind::GreyCentredLines, {200, 200, 200}, {90, 90, 90}, kRdr2Sizes},
    GameStyle{"Fallout 4",
              StyleKind::NameStripAbove,
              {20, 235, 235},
              {20, 250, 20},
              kFallout4Sizes,
              ScenePolicyKind::CyanGreen},
    GameStyle{"The Elder Scrolls Online",
              StyleKind::ChatAngleColon,
              {8, 222, 220},
              {8, 222, 220},
              {},
              ScenePolicyKind::Cyan,
              6,
              0.075,
              1.45},
    GameStyle{"Gears 5",
              StyleKind::CentredColon,
              {245, 245, 245},
              {245, 245, 245},
              {},
              ScenePolicyKind::Bright,
              2,
              0.17,
              1.35},
    GameStyle{"Elden Ring",
              StyleKind::CentredColon,
              {228, 226, 222},
              {228, 226, 222},
              {},
              ScenePolicyKind::Grey,
              2,
              0.36,
              1.3,
              true},
    GameStyle{"Max Payne 3",
              StyleKind::CentredPlain,
              {236, 236, 236},
              {236, 236, 236},
              {},
              ScenePolicyKind::Grey,
              2,
              0.25,
              1.35,
              true},
    GameStyle{"Grand Theft Auto IV",
              StyleKind::CentredPlain,
              {225, 225, 225},
              {225, 225, 225},
              {},
              ScenePolicyKind::Grey,
              2,
              0.26,
              1.35,
              true},
    GameStyle{"Grand Theft Auto V",
              StyleKind::CentredPlain,
              {240, 240, 240},
              {240, 240, 240},
              {},
              ScenePolicyKind::Grey,
              2,
              0.27,
              1.35,
              true},
    GameStyle{"Hogwarts Legacy",
              StyleKind::DarkBoxes,
              {230, 230, 230},
              {230, 230, 230},
              {},
              ScenePolicyKind::NotBoxDark,
              2,
              0.0,
              0.0},
    GameStyle{"Dying Light",
              StyleKind::CentredColon,
              {236, 120, 8},
              {115, 57, 12},
              {},
              ScenePolicyKind::Orange,
              3,
              0.13,
              1.4},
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

std::vector<QSize> profileSizes(const QString& game) {
    std::vector<QSize> sizes;
    const scan::Profile* profile = scan::findProfile(game);
    if (!profile) return sizes;
    if (profile->computedLayout) return {QSize(1920, 1080), QSize(1280, 720), QSize(2560, 1440)};
    for (const scan::LayoutRow& row : profile->layout) {
        if (row.sizeText) {
            const QStringList wh = QString::fromLatin1(row.sizeText).split(u'x');
            sizes.emplace_back(wh[0].toInt(), wh[1].toInt());
        } else if (row.range.minW <= 3840 && 3840 <= row.range.maxW && row.range.minH <= 2160 &&
                   2160 <= row.range.maxH) {
            sizes.emplace_back(3840, 2160);
        } else {
            sizes.emplace_back((row.range.minW + row.range.maxW) / 2, (row.range.minH + row.range.maxH) / 2);
        }
    }
    return sizes;
}

} // namespace glx::framegen
