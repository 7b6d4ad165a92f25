#pragma once

#include "voice/audio/bass_record.h"

#include <array>

class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace glx::ui {

class ClickableLabel;

// The sound effect editor's controls, named as their objectName. Arrays are
// indexed in the order of voice::audio::kFxSliderOrder (volume, tempo,
// pitch, 125 Hz, 1 kHz, 8 kHz).
struct FxEditorUi {
    QLabel* lblVol = nullptr;
    QSlider* tbVol = nullptr;
    QLabel* capVol = nullptr;
    QLabel* lblTemp = nullptr;
    QSlider* tbTemp = nullptr;
    QLabel* capTemp = nullptr;
    QLabel* lblPitch = nullptr;
    QSlider* tbPitch = nullptr;
    QLabel* capPitch = nullptr;
    QLabel* lblFX125hz = nullptr;
    QSlider* tbFX125hz = nullptr;
    ClickableLabel* capFX125hz = nullptr;
    QLabel* lblFX1khz = nullptr;
    QSlider* tbFX1khz = nullptr;
    QLabel* capFX1khz = nullptr;
    QLabel* lblFX8khz = nullptr;
    QSlider* tbFX8khz = nullptr;
    QLabel* capFX8khz = nullptr;
    QPushButton* btn_PlayTest = nullptr;
    QPushButton* Button2 = nullptr;

    std::array<QLabel*, voice::audio::kFxSliderCount> labels{};
    std::array<QSlider*, voice::audio::kFxSliderCount> sliders{};
    std::array<QLabel*, voice::audio::kFxSliderCount> captions{};

    // Builds every control at its place at 96 DPI (client area 234 x 370).
    void setupUi(QWidget* window);
    // Gives the window `widthPx` (never less than its usual 234): the
    // sliders and buttons stretch, the value captions stay at the right edge.
    void setWidth(QWidget* window, int widthPx);

    static std::size_t at(voice::audio::FxSlider s) { return static_cast<std::size_t>(s); }
};

} // namespace glx::ui
