#pragma once

class QFrame;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace glx::core {
class GridModel;
}

namespace glx::ui {

class GridView;

// Size of the pictures on the editor's four main buttons at scale 1.
inline constexpr int kPresetButtonIconSize = 24;

// The voice preset editor's controls, named as their objectName.
struct PresetEditorUi {
    GridView* GridSetVoice = nullptr;
    QPushButton* btn_AddRow = nullptr;
    QPushButton* btn_DelRow = nullptr;
    QPushButton* btn_DelFile = nullptr;
    QPushButton* btn_SaveFile = nullptr;
    QFrame* pnl_ListNPC = nullptr; // hidden until the NPC list column is chosen
    QPlainTextEdit* redt_NPC = nullptr;
    QPushButton* btn1 = nullptr;     // "OK"
    QPushButton* BitBtn1 = nullptr;  // "Отмена"
    QPushButton* btn_none = nullptr; // outside the client area; takes the focus on leaving

    // Builds every control at its place at 96 DPI (client area 729 x 231).
    // The grid shows `preset`, which must outlive the window.
    void setupUi(QWidget* window, core::GridModel& preset);
};

} // namespace glx::ui
