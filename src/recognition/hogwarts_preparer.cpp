#include "recognition/hogwarts_preparer.h"

#include "recognition/colour_filters.h"
#include "recognition/glyph_templates.h"
#include "recognition/image_scale.h"
#include "recognition/rounding.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace glx::recognition {

namespace {

struct HogwartsParams {
    int halfWidth;   // K: the centre test covers [W/2 - K, W/2 + K)
    int centreCount; // narrower strips find nothing
    int span;        // rows without a box row that end the search
    int step;        // rows skipped above a found line
    double scaleA;
    double scaleB;
    int heightB;
    int heightA;
};

HogwartsParams paramsFor(const QString& resolution) {
    if (resolution == QLatin1String("1600x900")) {
        return {30, 60, 30, 22, 2.0, 1.5, 27, 24};
    }
    if (resolution == QLatin1String("2560x1440") || resolution == QLatin1String("3440x1440") ||
        resolution == QLatin1String("5120x1440")) {
        return {65, 130, 52, 36, 1.1, 1.0, 37, 31};
    }
    if (resolution == QLatin1String("3840x1600")) {
        return {65, 130, 53, 39, 1.0, 0.75, 41, 35};
    }
    if (resolution == QLatin1String("3840x2160")) {
        return {50, 100, 73, 48, 0.8, 0.8, 55, 45};
    }
    return {50, 100, 37, 26, 1.5, 1.3, 29, 25};
}

struct LineBox {
    int left;
    int right;
    int top;
    int height;
    double scale;
};

class Strip {
public:
    explicit Strip(const cv::Mat& frame) : m_frame(frame) {}

    // R <= 20, G <= blueGreenMax, B <= blueGreenMax; outside the strip is not dark.
    bool boxDark(int x, int y, int blueGreenMax = 5) const {
        if (x < 0 || y < 0 || x >= m_frame.cols || y >= m_frame.rows) {
            return false;
        }
        const std::uint8_t* p = m_frame.ptr<std::uint8_t>(y) + 3 * x;
        return p[2] <= 20 && p[1] <= blueGreenMax && p[0] <= blueGreenMax;
    }

    bool centreDark(int y, int halfWidth) const {
        const int centre = m_frame.cols / 2;
        for (int x = centre - halfWidth; x < centre + halfWidth; ++x) {
            if (!boxDark(x, y)) {
                return false;
            }
        }
        return true;
    }

    // The smallest x whose columns x, x+1, x+2 and the mirrored W-x-2 are box-dark
    // through all the line's rows.
    std::optional<int> boxLeft(int top, int height, int mirroredMax) const {
        const int width = m_frame.cols;
        for (int x = 0; x <= width - 5; ++x) {
            bool dark = true;
            for (int y = top; y < top + height && dark; ++y) {
                dark = boxDark(x, y) && boxDark(x + 1, y) && boxDark(x + 2, y) &&
                       boxDark(width - x - 2, y, mirroredMax);
            }
            if (dark) {
                return x;
            }
        }
        return std::nullopt;
    }

private:
    const cv::Mat& m_frame;
};

// A template as a list of tested cells, text cells ("0") first: they are the
// rare ones on a dark box, so a mismatch shows after a cell or two. A match is
// the same whatever order the cells are tested in.
struct CompiledTemplate {
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 3>> cells; // dx, dy, required value
};

std::vector<CompiledTemplate> compile(std::span<const GlyphTemplate> templates) {
    std::vector<CompiledTemplate> compiled;
    for (const GlyphTemplate& t : templates) {
        CompiledTemplate c{t.width, t.height(), {}};
        for (const char wanted : {'0', '1'}) {
            for (int i = 0; i < c.width * c.height; ++i) {
                if (t.cells[static_cast<std::size_t>(i)] == wanted) {
                    c.cells.push_back({i % c.width, i / c.width, wanted == '0' ? 0 : 255});
                }
            }
        }
        compiled.push_back(std::move(c));
    }
    return compiled;
}

int countHits(const GlyphMask& mask, int y, const std::vector<CompiledTemplate>& templates) {
    int hits = 0;
    for (const CompiledTemplate& t : templates) {
        if (t.width <= 0 || y + t.height > mask.rows) {
            continue;
        }
        for (int x = 0; x <= mask.cols - 5 && x + t.width <= mask.cols; ++x) {
            bool match = true;
            for (const auto& cell : t.cells) {
                if (mask(y + cell[1], x + cell[0]) != cell[2]) {
                    match = false;
                    break;
                }
            }
            hits += match ? 1 : 0;
        }
    }
    return hits;
}

// A resampled strip's letters have soft edges, which the two-level mask
// turns into ragged ones; in a line box the text is read in grey instead:
// the box's own grey is white, from a grey of 150 up the text is black.
constexpr int kBoxGrey = 10;
constexpr int kTextGrey = 150;

std::uint8_t greyText(const std::uint8_t* bgr) {
    const int grey = (bgr[0] + bgr[1] + bgr[2]) / 3;
    return static_cast<std::uint8_t>(
        std::clamp(255 - (grey - kBoxGrey) * 255 / (kTextGrey - kBoxGrey), 0, 255));
}

// Where a line kind's lower-case letters stand in its box: the first row of
// their x-height below the box top and how many rows it spans, as the kind's
// first hit template draws them.
struct KindShape {
    int top = -1;
    int rows = 0;
};

KindShape shapeOf(std::span<const GlyphTemplate> group) {
    KindShape shape;
    if (group.empty() || group.front().width <= 0) return shape;
    const GlyphTemplate& t = group.front();
    int last = -1;
    for (int y = 0; y < t.height(); ++y) {
        const std::string_view row =
            t.cells.substr(static_cast<std::size_t>(y * t.width), static_cast<std::size_t>(t.width));
        if (row.find('0') == std::string_view::npos) continue;
        if (shape.top < 0) shape.top = y;
        last = y;
    }
    shape.rows = shape.top < 0 ? 0 : last - shape.top + 1;
    return shape;
}

// The x-height of the line below row m inside the box around the centre:
// the rows from the first to the last whose light pixels reach half the
// densest row's. Nothing when the box holds fewer than six light pixels in
// any row.
std::optional<std::pair<int, int>> xHeightBelow(const cv::Mat& frame, const GlyphMask& mask, int m,
                                                int depth) {
    const Strip strip(frame);
    int left = frame.cols / 2;
    int right = left;
    while (left > 0 && strip.boxDark(left - 1, m))
        --left;
    while (right + 1 < frame.cols && strip.boxDark(right + 1, m))
        ++right;
    std::vector<int> light;
    for (int y = m + 1; y < std::min(m + 1 + depth, frame.rows); ++y) {
        int count = 0;
        for (int x = left; x <= right; ++x)
            count += mask(y, x) == 0 ? 1 : 0;
        light.push_back(count);
    }
    const int densest = light.empty() ? 0 : *std::max_element(light.begin(), light.end());
    if (densest < 6) return std::nullopt;
    int first = -1;
    int last = -1;
    for (int i = 0; i < static_cast<int>(light.size()); ++i) {
        if (2 * light[static_cast<std::size_t>(i)] < densest) continue;
        if (first < 0) first = i;
        last = i;
    }
    return std::pair{m + 1 + first, last - first + 1};
}

// A line found at a candidate row: where its box starts and how it is read.
struct LineAt {
    int top;
    int height;
    double scale;
    int mirroredMax; // blue and green limit of the box-dark test at the right edge
};

// The search shared by both ways of finding a line: from the bottom of the
// strip upwards over the rows whose centre is box-dark, until `span` rows
// pass without one; `lineAt` says whether a line starts at such a row, and
// the search goes on `step` rows above a line's top.
template <class LineAtRow>
std::vector<LineBox> searchBoxes(const cv::Mat& frame, const HogwartsParams& p, LineAtRow lineAt) {
    std::vector<LineBox> boxes;
    const int width = frame.cols;
    const int height = frame.rows;
    const Strip strip(frame);
    if (width < p.centreCount || height < p.span || !strip.centreDark(height - 1, p.halfWidth)) {
        return boxes;
    }
    const int firstRow = height - p.step - 1;
    int last = height - 1;
    for (int m = firstRow; m >= 0 && last - m < p.span;) {
        if (!strip.centreDark(m, p.halfWidth)) {
            --m;
            continue;
        }
        last = m;
        const std::optional<LineAt> line = m == firstRow ? std::nullopt : lineAt(strip, m);
        if (!line) {
            --m;
            continue;
        }
        if (const auto left = strip.boxLeft(line->top, line->height, line->mirroredMax)) {
            boxes.push_back({*left, width - *left - 2, line->top, line->height, line->scale});
        }
        m = line->top - p.step;
    }
    return boxes;
}

std::vector<LineBox> findBoxes(const cv::Mat& frame, const GlyphMask& mask, const HogwartsParams& p,
                               const HitTemplates& templates) {
    const std::vector<CompiledTemplate> groupA = compile(templates.groupA);
    const std::vector<CompiledTemplate> groupB = compile(templates.groupB);
    return searchBoxes(frame, p, [&](const Strip&, int m) -> std::optional<LineAt> {
        const int hitsA = countHits(mask, m, groupA);
        const int hitsB = countHits(mask, m, groupB);
        if (hitsB < hitsA && hitsA > 5) return LineAt{m, p.heightA, p.scaleA, 5};
        if (hitsA < hitsB && hitsB > 5) return LineAt{m, p.heightB, p.scaleB, 3};
        return std::nullopt;
    });
}

// The line boxes of a strip resampled from a window size the game was not
// measured at: the hit templates' exact pixels no longer occur, so a line is
// found by its light letters below a box-dark row, put where the template
// would have matched, and given the kind whose x-height is nearer its own.
std::vector<LineBox> findBoxesByText(const cv::Mat& frame, const GlyphMask& mask, const HogwartsParams& p,
                                     const HitTemplates& templates) {
    const KindShape a = shapeOf(templates.groupA);
    const KindShape b = shapeOf(templates.groupB);
    if (a.top < 0 || b.top < 0) return {};
    return searchBoxes(frame, p, [&](const Strip& strip, int m) -> std::optional<LineAt> {
        const auto xHeight = xHeightBelow(frame, mask, m, std::max(p.heightA, p.heightB));
        if (!xHeight) return std::nullopt;
        const auto [xTop, xRows] = *xHeight;
        const bool kindA = std::abs(xRows - a.rows) < std::abs(xRows - b.rows);
        const KindShape& kind = kindA ? a : b;
        // Resampling moves the letters by a row or so: at the box's top row
        // a line is taken a little closer below it than the kind's own.
        const bool boxTop = m == 0 || !strip.centreDark(m - 1, p.halfWidth);
        const int closest = boxTop ? kind.top - 2 : kind.top;
        if (xTop - m < closest || 2 * xRows < kind.rows) return std::nullopt;
        const int top = std::max(m, xTop - kind.top);
        return kindA ? LineAt{top, p.heightA, p.scaleA, 5} : LineAt{top, p.heightB, p.scaleB, 3};
    });
}

} // namespace

void prepareHogwarts(cv::Mat& image, const QString& resolution, bool resampled) {
    ensureBgr(image);
    const HogwartsParams params = paramsFor(resolution);
    const int width = image.cols;
    const int height = image.rows;

    // Light text is 0, the dark box and everything dark is 255.
    GlyphMask mask(height, width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            mask(y, x) = (p[3 * x + 2] < 51 || p[3 * x + 1] < 16) ? 255 : 0;
        }
    }
    const HitTemplates templates = hogwartsHitTemplates(resolution);
    const std::vector<LineBox> boxes = resampled ? findBoxesByText(image, mask, params, templates)
                                                 : findBoxes(image, mask, params, templates);

    const int resultWidth = boxes.empty() ? 1 : roundHalfEven(width * params.scaleA);
    cv::Mat result(1, std::max(resultWidth, 1), CV_8UC3, cv::Scalar::all(255));
    // Boxes were found bottom-up; the topmost line goes first.
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        cv::Mat line(it->height, width, CV_8UC3, cv::Scalar::all(255));
        for (int row = 0; row < it->height; ++row) {
            const int y = it->top + row;
            if (y < 0 || y >= height) {
                continue;
            }
            std::uint8_t* out = line.ptr<std::uint8_t>(row);
            for (int x = std::max(it->left, 0); x <= std::min(it->right, width - 1); ++x) {
                const std::uint8_t v = resampled ? greyText(image.ptr<std::uint8_t>(y) + 3 * x) : mask(y, x);
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
            }
        }
        const cv::Mat scaled = stretchTo(line, roundHalfEven(width * it->scale),
                                         roundHalfEven(it->height * it->scale), StretchMode::ColorOnColor);
        if (scaled.empty()) {
            continue;
        }
        cv::Mat grown(result.rows + scaled.rows, result.cols, CV_8UC3, cv::Scalar::all(255));
        result.copyTo(grown.rowRange(0, result.rows));
        const int copied = std::min(scaled.cols, grown.cols);
        scaled.colRange(0, copied).copyTo(grown(cv::Rect(0, result.rows, copied, scaled.rows)));
        result = grown;
    }
    image = result;
}

} // namespace glx::recognition
