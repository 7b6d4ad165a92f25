#include "ui/dim_overlay.h"

#include <algorithm>

namespace glx::ui {

int lightenChannel(int c) {
    // c + (255 - c) * 0.3 in tenths: 7c + 765.
    const int tenths = 7 * c + 765;
    int q = tenths / 10;
    const int r = tenths % 10;
    if (r > 5 || (r == 5 && (q & 1))) ++q;
    return q;
}

void diagonalBlurPass(QImage& img) {
    const int w = img.width();
    const int h = img.height();
    if (w == 0 || h == 0) return;
    for (int y = 0; y < h; ++y) {
        // Pointers as the pass walks them: the row above is the already
        // blurred one (or this row at the top), the row below is untouched.
        const uchar* above = img.constScanLine(y == 0 ? 0 : y - 1);
        const uchar* below = img.constScanLine(y == h - 1 ? h - 1 : y + 1);
        uchar* row = img.scanLine(y);
        if (y == 0) above = row;
        if (y == h - 1) below = row;
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0) * 3;
            const int r = std::min(x + 1, w - 1) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                const int sum = above[l + ch] + above[r + ch] + below[l + ch] + below[r + ch];
                row[x * 3 + ch] = static_cast<uchar>(sum / 4);
            }
        }
    }
}

QImage dimOverlayImage(const QImage& clientImage) {
    QImage img = clientImage.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y) {
        uchar* row = img.scanLine(y);
        for (int i = 0; i < img.width() * 3; ++i)
            row[i] = static_cast<uchar>(lightenChannel(row[i]));
    }
    for (int pass = 0; pass < 3; ++pass)
        diagonalBlurPass(img);
    return img;
}

} // namespace glx::ui
