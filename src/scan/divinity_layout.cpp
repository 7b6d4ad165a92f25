/*
 * Turns the Divinity rows' stored values into ones for the actual client: class rows, designed
 * 1920 wide, are scaled by width, while exact rows pass through unchanged.
 */
#include "scan/divinity_layout.h"

#include "capture/scale.h"

#include <QStringList>

namespace glx::scan::divinity {

QSize measuredSize(const RowKey& key) {
    if (key.exactSize) {
        const QStringList wh = QString::fromLatin1(key.exactSize).split(u'x');
        return {wh.value(0).toInt(), wh.value(1).toInt()};
    }
    // Any aspect other than "16:10" counts as 1080 high here, so an exact size must be handled
    // first.
    return {1920, QLatin1String(key.aspect) == QLatin1String("16:10") ? 1200 : 1080};
}

int scaleFrom1920(int value, int W) {
    // At W = 2560 the divisor is 0.75, so 300 becomes 400.
    return capture::roundHalfEven(value / (1920.0 / W));
}

SubtitleRect scaled(const SubtitleRect& r, bool scale, int W) {
    if (!scale) return r;
    // Heights follow the width too, which holds only within one aspect class.
    return {scaleFrom1920(r.x, W), scaleFrom1920(r.y, W), scaleFrom1920(r.w, W), scaleFrom1920(r.h, W)};
}

ProbePoint scaled(const ProbePoint& p, bool scale, int W) {
    if (!scale) return p;
    return {scaleFrom1920(p.x, W), scaleFrom1920(p.y, W)};
}

QString unreadableSizeLine(int W, int H) {
    return QStringLiteral("Размер окна %1x%2 не читается: окно диалога известно для окон 16:9 и 16:10 любого "
                          "размера и для 21:9 размером 2560x1080 и 3440x1440")
        .arg(W)
        .arg(H);
}

QString label(const QString& aspect, const QString& windowSize, const QString& suffix) {
    return QStringLiteral("[") + aspect + QStringLiteral("] ") + windowSize + suffix;
}

} // namespace glx::scan::divinity
