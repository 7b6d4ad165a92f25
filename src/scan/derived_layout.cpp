#include "scan/derived_layout.h"

#include "capture/scale.h"
#include "capture/window_search.h"

#include <QStringList>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace glx::scan {
namespace {

// Rows of at least this height carry the text at a size recognition reads
// well; a smaller client is brought up to one of them.
constexpr int kPreferredRowHeight = 1080;
// Aspect ratios this close (in log units) belong to one class of screens.
constexpr double kSameRatio = 0.02;

QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

bool knownClass(int W, int H) {
    return capture::aspectClass(W, H) != QLatin1String("-");
}

double ratioDistance(QSize a, int W, int H) {
    return std::abs(std::log((static_cast<double>(a.width()) / a.height()) / (static_cast<double>(W) / H)));
}

// The indices of the sizes a client is derived from: those of its aspect
// class, else those of the class nearest in aspect ratio.
std::vector<size_t> sameClassSizes(const std::vector<QSize>& sizes, int W, int H) {
    std::vector<size_t> pool;
    const QString clientClass = capture::aspectClass(W, H);
    if (clientClass != QLatin1String("-")) {
        for (size_t i = 0; i < sizes.size(); ++i)
            if (capture::aspectClass(sizes[i].width(), sizes[i].height()) == clientClass) pool.push_back(i);
    }
    if (!pool.empty()) return pool;
    double nearest = std::numeric_limits<double>::max();
    for (const QSize& size : sizes)
        nearest = std::min(nearest, ratioDistance(size, W, H));
    for (size_t i = 0; i < sizes.size(); ++i)
        if (ratioDistance(sizes[i], W, H) <= nearest + kSameRatio) pool.push_back(i);
    return pool;
}

int nearestInHeight(const std::vector<QSize>& sizes, const std::vector<size_t>& pool, int H, bool tallOnly) {
    int best = -1;
    for (const size_t i : pool) {
        if (tallOnly && sizes[i].height() < kPreferredRowHeight) continue;
        if (best < 0 ||
            std::abs(sizes[i].height() - H) < std::abs(sizes[static_cast<size_t>(best)].height() - H))
            best = static_cast<int>(i);
    }
    return best;
}

} // namespace

bool readableSize(int W, int H) {
    return W >= kSmallestReadableW && H >= kSmallestReadableH;
}

QSize nominalSize(const LayoutRow& row) {
    if (row.sizeText) {
        const QStringList wh = QString::fromLatin1(row.sizeText).split(u'x');
        if (wh.size() != 2) return {};
        return {wh[0].toInt(), wh[1].toInt()};
    }
    const SizeRange& r = row.range;
    if (r.maxW < r.minW || r.maxH < r.minH) return {};
    if (knownClass(r.minW, r.minH)) return {r.minW, r.minH};
    return {(r.minW + r.maxW) / 2, (r.minH + r.maxH) / 2};
}

QString measuredSizesText(const QVector<LayoutRow>& rows) {
    QStringList sizes;
    for (const LayoutRow& row : rows) {
        const QSize size = nominalSize(row);
        if (size.isValid() && !size.isEmpty() && !sizes.contains(sizeText(size))) sizes << sizeText(size);
    }
    return sizes.join(QStringLiteral(", "));
}

SubtitleRect SizeTransform::apply(const SubtitleRect& r) const {
    using capture::roundHalfEven;
    SubtitleRect out;
    out.w = roundHalfEven(r.w * scale);
    out.h = roundHalfEven(r.h * scale);
    out.x = roundHalfEven(to.width() / 2.0 + (r.x - from.width() / 2.0) * scale);
    out.y =
        fromBottom ? roundHalfEven(to.height() - (from.height() - r.y) * scale) : roundHalfEven(r.y * scale);
    out.x = std::clamp(out.x, 0, std::max(0, to.width() - 1));
    out.y = std::clamp(out.y, 0, std::max(0, to.height() - 1));
    out.w = std::min(out.w, to.width() - out.x);
    out.h = std::min(out.h, to.height() - out.y);
    return out;
}

ProbePoint SizeTransform::apply(const ProbePoint& p) const {
    using capture::roundHalfEven;
    const int x = roundHalfEven(to.width() / 2.0 + (p.x - from.width() / 2.0) * scale);
    const int y =
        fromBottom ? roundHalfEven(to.height() - (from.height() - p.y) * scale) : roundHalfEven(p.y * scale);
    return {x, y};
}

int SizeTransform::length(int value) const {
    return capture::roundHalfEven(value * scale);
}

SizeTransform transformFor(QSize measured, const SubtitleRect& area, int W, int H) {
    SizeTransform t;
    t.from = measured;
    t.to = QSize(W, H);
    // By the height; an area that would then be wider than the client
    // (a narrower aspect class) shrinks to fit it.
    t.scale = static_cast<double>(H) / measured.height();
    if (area.w * t.scale > W) t.scale = static_cast<double>(W) / area.w;
    t.fromBottom = area.y + area.h / 2.0 >= measured.height() / 2.0;
    return t;
}

int nearestMeasuredSize(const std::vector<QSize>& sizes, int W, int H) {
    if (!readableSize(W, H) || sizes.empty()) return -1;
    const std::vector<size_t> pool = sameClassSizes(sizes, W, H);
    const int tall = nearestInHeight(sizes, pool, H, true);
    return tall >= 0 ? tall : nearestInHeight(sizes, pool, H, false);
}

std::optional<LayoutValues> deriveLayout(const QVector<LayoutRow>& rows, int W, int H) {
    std::vector<QSize> sizes;
    std::vector<const LayoutRow*> measured;
    for (const LayoutRow& row : rows) {
        const QSize size = nominalSize(row);
        if (size.width() <= 0 || size.height() <= 0) continue;
        sizes.push_back(size);
        measured.push_back(&row);
    }
    const int index = nearestMeasuredSize(sizes, W, H);
    if (index < 0) return std::nullopt;
    const LayoutRow& row = *measured[static_cast<size_t>(index)];
    const QSize size = sizes[static_cast<size_t>(index)];
    const SubtitleRect r = row.rectFor(size.width());
    const SizeTransform t = transformFor(size, r, W, H);

    LayoutValues values;
    values.rect = t.apply(r);
    values.nameRows = t.length(row.nameRows);
    values.derivedFrom = LayoutSource{sizeText(size), size.width(), size.height(), r, row.nameRows, t.scale};
    return values;
}

void toMeasuredScale(cv::Mat& frame, const LayoutSource& source, Shrink shrink, Enlarge enlarge) {
    if (frame.empty() || source.rect.w <= 0 || source.rect.h <= 0) return;
    if (frame.cols == source.rect.w && frame.rows == source.rect.h) return;
    // Whole pixels, enlarging or shrinking: the preparers' colour classes are
    // exact, and an interpolated pixel between a letter and the scene is in
    // none of them. Measured on the fidelity report: bilinear enlarging loses
    // a third of the lines at 1366x768; area-averaged shrinking reads 37 of
    // 48 lines at 2560x1600 over six games, whole pixels 40. The outlined
    // letters of some games lose their thin strokes to dropped rows, though:
    // their profiles ask for averaging.
    const bool smaller = source.rect.w < frame.cols || source.rect.h < frame.rows;
    int interpolation = cv::INTER_NEAREST;
    if (smaller && shrink == Shrink::Averaged) {
        // Down to half size a bilinear sample already blends every row and
        // column it passes, at a fifth of the area average's cost (three
        // frames a cycle for Max Payne 3: about 7 ms saved at 1920x1200,
        // the same subtitles read); smaller still, it would skip rows.
        const double factor = std::min(static_cast<double>(source.rect.w) / frame.cols,
                                       static_cast<double>(source.rect.h) / frame.rows);
        interpolation = factor >= 0.5 ? cv::INTER_LINEAR : cv::INTER_AREA;
    }
    if (!smaller && enlarge == Enlarge::Smooth) interpolation = cv::INTER_CUBIC;
    cv::Mat out;
    cv::resize(frame, out, cv::Size(source.rect.w, source.rect.h), 0, 0, interpolation);
    frame = out;
}

QString derivedSizeLine(int W, int H, const QString& measuredSize) {
    return QStringLiteral("Размер окна %1x%2: области субтитров рассчитаны от %3")
        .arg(W)
        .arg(H)
        .arg(measuredSize);
}

QString unreadableSizeLine(int W, int H, const QString& measuredSizes) {
    if (measuredSizes.isEmpty() && readableSize(W, H))
        return QStringLiteral("Размер окна %1x%2 не читается: у этой игры нет области субтитров при таком "
                              "соотношении сторон (читаются 16:9, 16:10 и 21:9)")
            .arg(W)
            .arg(H);
    QString line = QStringLiteral("Размер окна %1x%2 не читается: субтитры читаются в окне от %3x%4")
                       .arg(W)
                       .arg(H)
                       .arg(kSmallestReadableW)
                       .arg(kSmallestReadableH);
    if (!measuredSizes.isEmpty())
        line += QStringLiteral(" (измерены %1, другие размеры рассчитываются)").arg(measuredSizes);
    return line;
}

QString unreadableSizeStatus(int W, int H) {
    return QStringLiteral("Окно игры: НАЙДЕНО [%1x%2], размер не читается").arg(W).arg(H);
}

} // namespace glx::scan
