#pragma once

#include <QImage>

namespace glx::ui {

// The picture behind the dim overlay: the window's client image lightened by
// 30 % towards white, then blurred three times by the diagonal-neighbour
// average. Returns a 24-bit (RGB888) image of the same size.
QImage dimOverlayImage(const QImage& clientImage);

// One channel value lightened by 30 %: Round(c + (255 - c) x 30 / 100),
// ties to even.
int lightenChannel(int c);

// One blur pass in place over a 24-bit image, rows from the top: each
// channel becomes the integer quarter of the sum of the four diagonal
// neighbours; the row above has already been blurred in this pass, and a
// neighbour outside the image is the edge row or column itself.
void diagonalBlurPass(QImage& rgb888);

} // namespace glx::ui
