#include "scan/divinity_layout.h"

#include "capture/scale.h"

namespace glx::scan::divinity {

int scaleFrom1920(int value, int W) {
    return capture::roundHalfEven(value / (1920.0 / W));
}

SubtitleRect scaled(const SubtitleRect& r, bool scale, int W) {
    if (!scale) return r;
    return {scaleFrom1920(r.x, W), scaleFrom1920(r.y, W), scaleFrom1920(r.w, W), scaleFrom1920(r.h, W)};
}

ProbePoint scaled(const ProbePoint& p, bool scale, int W) {
    if (!scale) return p;
    return {scaleFrom1920(p.x, W), scaleFrom1920(p.y, W)};
}

QString label(const QString& aspect, const QString& windowSize, const QString& suffix) {
    return QStringLiteral("[") + aspect + QStringLiteral("] ") + windowSize + suffix;
}

} // namespace glx::scan::divinity
