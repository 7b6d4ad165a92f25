#pragma once

#include <QLabel>

class QCheckBox;
class QFrame;
class QGroupBox;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWebEngineView;
class QWidget;

namespace glx::core {
class GridModel;
}

namespace glx::ui {

class GridView;

// A label that reports clicks (the output-device label opens the settings).
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The main window's controls, named as their objectName. Built once by
// setupUi(); the widgets are owned by the window's central widget.
struct MainWindowUi {
    QWidget* central = nullptr;

    QLabel* Lbl_info = nullptr;
    QLabel* lbl_windgame = nullptr;
    GridView* GridGames = nullptr;
    GridView* GridVoice = nullptr;    // hidden data holder
    GridView* GridSetVoice = nullptr; // hidden data holder
    QWebEngineView* Chromium1 = nullptr;
    QLabel* lbl_comment = nullptr;
    QGroupBox* grp1 = nullptr;
    QRadioButton* rb_po_nazvaniyu_okna = nullptr;
    QRadioButton* rb_po_nazvaniyu_processa = nullptr;
    QRadioButton* rb_scan_vsego_okna = nullptr;
    QPushButton* TsBtn_Start = nullptr;
    ClickableLabel* lbl_inf_audioout = nullptr;
    QPushButton* btn42 = nullptr;
    QPushButton* btn43 = nullptr;
    QPushButton* btn40 = nullptr;
    QPlainTextEdit* mmo_log = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QPushButton* btn_none = nullptr;
    QLabel* lbl_metka_1053x789 = nullptr;
    QLabel* lbl_vremya_yandex = nullptr; // developer read-out of the last download time; hidden
    // Developer read-outs of the scan loop, hidden: the prepared image of the
    // last cycle, the debug-image switch and the OCR call's three labels.
    QLabel* img2 = nullptr;
    QCheckBox* chk_log_bmp = nullptr;
    QLabel* labOrientation = nullptr;
    QLabel* labWritingDirect = nullptr;
    QLabel* labMeanWordConf = nullptr;
    QLabel* lbl_gp = nullptr; // the Elex profile's interface state, hidden

    QFrame* pnl_Neverwinter = nullptr;
    QPushButton* btn_Neverwinter_v_okne2 = nullptr;
    QFrame* pnl_BethINI = nullptr;
    QPushButton* btn_fallout4_1 = nullptr;
    QPushButton* btn_fallout4_2 = nullptr;
    QFrame* pnl_DyingLight = nullptr;
    QPushButton* btn_DyingLight = nullptr;
    QFrame* pnl_modTESO = nullptr;
    QPushButton* btn_modTESO = nullptr;
    QFrame* pnl_DOS = nullptr;
    QCheckBox* cb_gamepad = nullptr;
    QCheckBox* cb_DOS1_2players = nullptr;

    // Builds every control at its place at 96 DPI. The grids show the given
    // models, which must outlive the window.
    void setupUi(QMainWindow* window, core::GridModel& games, core::GridModel& voices,
                 core::GridModel& preset);

    QList<QFrame*> gamePanels() const;
};

} // namespace glx::ui
