#pragma once

class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace glx::ui {

class ScreenshotPicker;

// The profile-maker window's controls, named as their objectName. Built
// once by setupUi() at fixed places (96 DPI), owned by the dialog.
struct PlayerProfileWindowUi {
    QComboBox* cbb_windows = nullptr;
    QPushButton* btn_refresh_windows = nullptr;
    QPushButton* btn_screenshot = nullptr;
    QLineEdit* edt_title = nullptr;
    QLabel* lbl_process = nullptr;
    ScreenshotPicker* img_screenshot = nullptr;
    QLabel* lbl_hint = nullptr;

    QGroupBox* grp_pick = nullptr;
    QRadioButton* rb_pick_text = nullptr;
    QRadioButton* rb_pick_speaker = nullptr;
    QLabel* lbl_text_colour = nullptr;
    QLabel* lbl_speaker_colour = nullptr;
    QPushButton* btn_clear_speaker = nullptr;
    QSlider* sld_tolerance = nullptr;
    QLabel* lbl_tolerance = nullptr;
    QGroupBox* grp_scene = nullptr;
    QRadioButton* rb_still = nullptr;
    QRadioButton* rb_moving = nullptr;
    QComboBox* cbb_parse = nullptr;
    QComboBox* cbb_language = nullptr;

    QLabel* img_preview = nullptr;
    QLabel* lbl_preview_speaker = nullptr;
    QLabel* lbl_preview_text = nullptr;
    QLabel* lbl_preview_confidence = nullptr;
    QPushButton* btn_save = nullptr;
    QPushButton* btn_cancel = nullptr;

    void setupUi(QDialog* dialog);
};

// Where the screenshot is shown inside the window, for the window's own
// layout and for anything that points at the screenshot.
inline constexpr int kScreenshotLeft = 10;
inline constexpr int kScreenshotTop = 78;
inline constexpr int kScreenshotWidth = 800;
inline constexpr int kScreenshotHeight = 450;

} // namespace glx::ui
