// The profile-maker window's live preview at 1920x1080: how long after a
// change (the tolerance slider moved) the preview shows the new strip and
// Tesseract's answer, and how late a 10 ms timer of the window's event loop
// fires meanwhile (the OCR runs on its worker while the loop keeps pumping).
// Prints median and maximum of both; goals: preview median within 150 ms,
// no stall above 100 ms.
//
// usage: bench_player_profile [--changes N]   (offscreen; needs the program
// folder's tessdata or the system's Russian data)
#include "player_game_frames.h"
#include "ui/player_profile_window.h"
#include "ui/screenshot_picker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

cv::Mat toBgr(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    return cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                   static_cast<size_t>(rgb.bytesPerLine()))
        .clone();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("OMP_THREAD_LIMIT", "1");
    int changes = 40;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--changes") changes = std::max(1, QByteArray(argv[i + 1]).toInt());
    QApplication app(argc, argv);

    const glx::framegen::PlayerGameStyle style = glx::framegen::randomPlayerGameStyle(7, QSize(1920, 1080));
    std::vector<cv::Mat> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(toBgr(glx::framegen::renderPlayerGameFrame(
            style, glx::framegen::Dialogue{"Ведьма", "Никто не пройдёт через этот лес без моего слова."}, i,
            7)));

    glx::ui::PlayerProfileWindow window(nullptr);
    window.show();
    window.setScreenshot(frames, QStringLiteral("Bench Game"), QString());
    // The pointing of a player: the area and the text colour.
    const QRect a = style.area;
    Q_EMIT window.ui().img_screenshot->areaDragged(a);
    Q_EMIT window.ui().img_screenshot->colourPicked(style.textColour, QPoint());
    while (window.previewsShown() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    std::vector<double> lateMs;
    QElapsedTimer tick;
    tick.start();
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        lateMs.push_back(std::max(0.0, static_cast<double>(tick.nsecsElapsed()) / 1e6 - 10.0));
        tick.restart();
    });
    timer.start();

    std::vector<double> refreshMs;
    QSlider* slider = window.ui().sld_tolerance;
    for (int i = 0; i < changes; ++i) {
        const int before = window.previewsShown();
        QElapsedTimer clock;
        clock.start();
        slider->setValue(30 + i % 20); // a change as a drag of the slider makes it
        while (window.previewsShown() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        refreshMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        // Let the loop idle a little between changes, as a hand does.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    timer.stop();
    const double median = percentile(refreshMs, 0.5);
    const double worstStall = lateMs.empty() ? 0.0 : *std::max_element(lateMs.begin(), lateMs.end());
    std::printf("preview refresh after a change, 1920x1080 (%d changes): median %.1f ms, max %.1f ms  (goal: "
                "median <= 150 ms) %s\n",
                changes, median, percentile(refreshMs, 1.0), median <= 150.0 ? "met" : "NOT MET");
    std::printf(
        "event loop lateness while previewing: median %.1f ms, p99 %.1f ms, max %.1f ms  (goal: max <= "
        "100 ms) %s\n",
        percentile(lateMs, 0.5), percentile(lateMs, 0.99), worstStall,
        worstStall <= 100.0 ? "met" : "NOT MET");
    return 0;
}
