#include "recognition/rdr2_preparer.h"

#include "recognition/colour_filters.h"
#include "recognition/glyph_templates.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace glx::recognition {

namespace {

// One row of the line geometry: band height h, centre half-width c, spacing s,
// the four probe rows o1..o4 (from the band's first row), rows skipped after a
// line t, the end windows lw/rw with their least counts lmin/rmin, the centre
// least counts m1..m4, the left least counts l1/l2 and the right-border tolerance.
struct Rdr2Params {
    int h, c, s, o1, o2, o3, o4, t, lw, rw, lmin, rmin, m1, m2, m3, m4, l1, l2, tol;
};

enum class MaskGroup { Standard, Video, Wide, Simple };

struct Rdr2Row {
    Rdr2Params params;
    MaskGroup group;
};

std::optional<Rdr2Row> rowFor(const QString& r) {
    auto is = [&](const char* text) { return r == QLatin1String(text); };
    if (is("1280x720")) {
        return Rdr2Row{{18, 20, 2, 3, 4, 13, 14, 2, 5, 5, 3, 3, 30, 7, 4, 30, 4, 15, 2}, MaskGroup::Simple};
    }
    if (is("1280x1024")) {
        return Rdr2Row{{26, 30, 2, 5, 6, 19, 20, 4, 8, 8, 5, 5, 50, 10, 7, 50, 4, 20, 0},
                       MaskGroup::Standard};
    }
    if (is("1440x900")) {
        return Rdr2Row{{22, 30, 2, 4, 5, 16, 17, 2, 8, 8, 5, 5, 50, 10, 7, 50, 4, 20, 5}, MaskGroup::Simple};
    }
    if (is("1600x900")) {
        return Rdr2Row{{23, 30, 2, 5, 6, 17, 18, 2, 10, 10, 5, 5, 50, 10, 7, 50, 4, 20, 0},
                       MaskGroup::Standard};
    }
    if (is("1680x1050")) {
        return Rdr2Row{{27, 30, 2, 6, 7, 20, 21, 3, 8, 8, 5, 5, 50, 10, 7, 50, 4, 20, 0},
                       MaskGroup::Standard};
    }
    const Rdr2Params fullHd{27, 30, 2, 5, 6, 20, 21, 4, 10, 10, 5, 5, 45, 8, 7, 50, 4, 20, 0};
    if (is("1920x1080")) {
        return Rdr2Row{fullHd, MaskGroup::Standard};
    }
    if (is("video_1920x1080")) {
        return Rdr2Row{fullHd, MaskGroup::Video};
    }
    if (is("2560x1080")) {
        return Rdr2Row{fullHd, MaskGroup::Wide};
    }
    if (is("2560x1440")) {
        return Rdr2Row{{35, 37, 2, 7, 8, 26, 27, 5, 13, 13, 6, 6, 60, 15, 15, 65, 5, 25, 0},
                       MaskGroup::Standard};
    }
    if (is("3440x1440") || is("5120x1440")) {
        return Rdr2Row{{35, 37, 2, 7, 8, 26, 27, 5, 13, 13, 6, 6, 60, 13, 9, 60, 5, 25, 0},
                       MaskGroup::Standard};
    }
    if (is("3840x1600")) {
        return Rdr2Row{{41, 50, 2, 9, 10, 31, 32, 5, 13, 13, 6, 6, 85, 20, 20, 85, 5, 25, 0},
                       MaskGroup::Standard};
    }
    if (is("3840x2160")) {
        return Rdr2Row{{56, 70, 2, 13, 14, 42, 43, 8, 15, 15, 10, 10, 115, 25, 25, 115, 7, 30, 0},
                       MaskGroup::Standard};
    }
    return std::nullopt;
}

bool inside(int v, int lowExclusive, int highExclusive) {
    return v > lowExclusive && v < highExclusive;
}

bool lightGrey(int r, int g, int b) {
    return r >= 136 && g >= 136 && b >= 136 && r < 255 && g < 255 && b < 255 && r - g >= -9 && r - g <= 12 &&
           g - b >= -9 && g - b <= 20;
}

bool textPixel(MaskGroup group, int r, int g, int b) {
    if (r > 250 && g > 250 && b > 250) {
        return true;
    }
    switch (group) {
    case MaskGroup::Standard:
        return (inside(r, 70, 110) && inside(g, 70, 110) && inside(b, 70, 110) && r - g >= -5 && r - g <= 5 &&
                g - b >= -5 && g - b <= 10) ||
               lightGrey(r, g, b) ||
               (r >= 71 && r <= 109 && g >= 71 && g <= 109 && b >= 71 && b <= 109 && r - g >= -10 &&
                r - g <= 10 && g - b >= -10 && g - b <= 10);
    case MaskGroup::Video:
        return (inside(r, 70, 115) && inside(g, 70, 115) && inside(b, 70, 115) && r - g >= -10 &&
                r - g <= 15 && g - b >= -10 && g - b <= 15) ||
               lightGrey(r, g, b);
    case MaskGroup::Wide:
        return (inside(r, 70, 110) && inside(g, 70, 110) && inside(b, 70, 110) && r - g >= -5 &&
                r - g <= 10 && g - b >= -5 && g - b <= 15) ||
               lightGrey(r, g, b);
    case MaskGroup::Simple:
        return (r >= 61 && r <= 109 && g >= 61 && g <= 109 && b >= 61 && b <= 109) ||
               (r >= 136 && g >= 136 && b >= 136 && r < 255 && g < 255 && b < 255);
    }
    return false;
}

GlyphMask maskFor(const cv::Mat& image, MaskGroup group) {
    GlyphMask mask(image.rows, image.cols);
    for (int y = 0; y < image.rows; ++y) {
        const std::uint8_t* p = image.ptr<std::uint8_t>(y);
        std::uint8_t* out = mask.ptr<std::uint8_t>(y);
        for (int x = 0; x < image.cols; ++x) {
            out[x] = textPixel(group, p[3 * x + 2], p[3 * x + 1], p[3 * x]) ? 0 : 255;
        }
    }
    return mask;
}

// Black-pixel counts over rectangles in O(1) from a summed-area table.
class BlackCounts {
public:
    explicit BlackCounts(const GlyphMask& mask) {
        cv::Mat black;
        cv::compare(mask, 0, black, cv::CMP_EQ);
        black /= 255;
        cv::integral(black, m_sum, CV_32S);
    }

    // Black pixels with x in [x0, x1] and y in [y0, y1], clipped to the mask.
    int black(int x0, int x1, int y0, int y1) const {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_sum.cols - 2);
        y1 = std::min(y1, m_sum.rows - 2);
        if (x0 > x1 || y0 > y1) {
            return 0;
        }
        return m_sum(y1 + 1, x1 + 1) - m_sum(y0, x1 + 1) - m_sum(y1 + 1, x0) + m_sum(y0, x0);
    }

    int white(int x0, int x1, int y0, int y1) const {
        return (x1 - x0 + 1) * (y1 - y0 + 1) - black(x0, x1, y0, y1);
    }

private:
    cv::Mat_<int> m_sum;
};

// The probe rows through the centre columns: the same for every search
// window of a band, so they are tested once per band before the windows.
bool centreFits(const BlackCounts& counts, const Rdr2Params& q, int width, int f) {
    const int cl = width / 2 - q.c;
    const int cr = width / 2 + q.c;
    return counts.white(cl, cr, f + 1 + q.o1, f + 1 + q.o1) > q.m1 &&
           counts.black(cl, cr, f + 1 + q.o2, f + 1 + q.o2) > q.m2 &&
           counts.black(cl, cr, f + 1 + q.o3, f + 1 + q.o3) > q.m3 &&
           counts.white(cl, cr, f + 1 + q.o4, f + 1 + q.o4) > q.m4;
}

// The band and its search window [p, width - p] apart from the centre probes.
bool lineAt(const BlackCounts& counts, const Rdr2Params& q, int width, int f, int p) {
    const int h = q.h;
    const int c = q.c;
    if (counts.black(p + 1, p + q.lw, f + 1, f + h) <= q.lmin) {
        return false;
    }
    if (counts.black(width - p - q.rw, width - p - 1, f + 1, f + h) <= q.rmin) {
        return false;
    }
    if (counts.black(p, width - p - 1, f, f) != 0 ||
        counts.black(p, width - p - 1, f + h + 1, f + h + 1) != 0) {
        return false;
    }
    if (counts.black(p, p, f, f + h + 1) != 0) {
        return false;
    }
    if (counts.white(width - p - 1, width - p - 1, f, f + h + 1) + q.tol < h + 2) {
        return false;
    }
    return counts.black(p + 1, p + 1 + c, f + 1 + q.o3, f + 1 + q.o3) > q.l1 &&
           counts.white(p + 1, p + 1 + c, f + 1 + q.o4, f + 1 + q.o4) > q.l2;
}

// The columns of a found line: the search's symmetric window [p, width - p]
// widened on each side while ink follows within `gap` columns (the band's
// rows only). A line that is not centred to the pixel (a longer name, a
// wider last word) keeps both of its ends; scene specks further away stay out.
std::pair<int, int> lineColumns(const BlackCounts& counts, const Rdr2Params& q, int width, int f, int p) {
    const int gap = q.h;
    const int top = f + 1;
    const int bottom = f + q.h;
    int left = p;
    for (int x = p - 1; x >= 0 && x >= left - gap; --x)
        if (counts.black(x, x, top, bottom) > 0) left = x;
    int right = std::min(width - p, width - 1);
    for (int x = right + 1; x < width && x <= right + gap; ++x)
        if (counts.black(x, x, top, bottom) > 0) right = x;
    return {left, right};
}

} // namespace

cv::Mat_<unsigned char> rdr2Mask(const cv::Mat& image, const QString& resolution) {
    const auto row = rowFor(resolution);
    if (!row || image.empty()) {
        return {};
    }
    cv::Mat bgr = image;
    ensureBgr(bgr);
    return maskFor(bgr, row->group);
}

namespace {

// A strip enlarged from a smaller window turns the antialiased edge of a
// full stop into a dot taller than wide, which reads as a comma. A blob that
// ends on the baseline and is no taller than half the x-height is cut from
// the top to a square; a comma reaches below the baseline and is left alone.
void squareBaselineDots(GlyphMask& band, int baseline, int xHeight) {
    cv::Mat ink = band == 0;
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    for (int i = 1; i < count; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT);
        const int y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const int bottom = y + h - 1;
        if (bottom < baseline - 1 || bottom > baseline + 1 || h <= w || 2 * h > xHeight + 1 || w < 2) {
            continue;
        }
        for (int row = y; row <= bottom - w; ++row) {
            for (int col = x; col < x + w; ++col) {
                if (labels.at<int>(row, col) == i) {
                    band(row, col) = 255;
                }
            }
        }
    }
}

// The line bands of a mask, stacked below a few white rows. The search
// walks the row where a line's x-height would start; at each such row the
// geometries are tried in order, and the first that fits cuts the band at
// its own height.
GlyphMask findLines(const GlyphMask& mask, std::span<const Rdr2Params> geometries, bool squareDots) {
    const Rdr2Params& q = geometries.front();
    const int width = mask.cols;
    const int height = mask.rows;
    GlyphMask output(q.s, width, static_cast<unsigned char>(255));
    if (mask.empty()) {
        return output;
    }
    const BlackCounts counts(mask);
    int nextBand = 0; // the first row a band may start at
    for (int xTop = 0; xTop < height; ++xTop) {
        for (const Rdr2Params& g : geometries) {
            const int f = xTop - 1 - g.o2;
            if (f < nextBand || f >= height - g.h - 1 || !centreFits(counts, g, width, f)) {
                continue;
            }
            int p = 0;
            while (p < width / 2 - g.c - 2 && !lineAt(counts, g, width, f, p)) {
                ++p;
            }
            if (p >= width / 2 - g.c - 2) {
                continue;
            }
            // The band keeps its columns; the rest of its rows stay white.
            GlyphMask band(g.h + g.s, width, static_cast<unsigned char>(255));
            const auto [left, right] = lineColumns(counts, g, width, f, p);
            mask(cv::Rect(left, f, right - left + 1, g.h))
                .copyTo(band(cv::Rect(left, 0, right - left + 1, g.h)));
            if (squareDots) {
                squareBaselineDots(band, g.o3 + 1, g.o3 - g.o2 + 1);
            }
            cv::vconcat(output, band, output);
            nextBand = f + g.h + g.t + 1;
            break;
        }
    }
    return output;
}

// The geometries a strip brought from another window size is searched
// with: the row's own first, then an x-height a row or two shorter or
// taller, and a band a row or two deeper above (font hinting at the smaller
// size moves the capitals away from the x-height) or below (descenders).
std::vector<Rdr2Params> nearbyGeometries(const Rdr2Params& q) {
    std::vector<Rdr2Params> out{q};
    for (const int dx : {0, -1, 1, -2, 2}) {
        for (int above = 0; above <= 2; ++above) {
            for (int below = 0; below <= 2; ++below) {
                if (dx == 0 && above == 0 && below == 0) {
                    continue;
                }
                Rdr2Params g = q;
                g.o1 += above;
                g.o2 += above;
                g.o3 += above + dx;
                g.o4 += above + dx;
                g.h += above + dx + below;
                out.push_back(g);
            }
        }
    }
    return out;
}

} // namespace

void prepareRdr2(cv::Mat& image, const QString& resolution, bool fitTextHeight) {
    const auto row = rowFor(resolution);
    if (!row) {
        return;
    }
    ensureBgr(image);
    const Rdr2Params& q = row->params;
    const GlyphMask mask = maskFor(image, row->group);
    GlyphMask output =
        fitTextHeight ? findLines(mask, nearbyGeometries(q), true) : findLines(mask, std::span(&q, 1), false);
    // A font whose round letters reach a row above or below the row's
    // x-height fails its geometry on every line; only then are the nearby
    // heights tried, so a strip the row reads keeps its bands.
    if (!fitTextHeight && output.rows <= q.s) {
        output = findLines(mask, nearbyGeometries(q), false);
    }
    for (const TemplatePair& pair : rdr2RewritePairs(resolution)) {
        templateRewrite(output, pair.replacement, pair.search);
    }
    if (output.empty()) {
        image = cv::Mat(output.rows, output.cols, CV_8UC3);
        return;
    }
    cv::cvtColor(output, image, cv::COLOR_GRAY2BGR);
}

} // namespace glx::recognition
