#pragma once

#include <QList>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QWidget;

namespace glx::ui {

// The program settings window's controls, named as their objectName.
struct SettingsWindowUi {
    QGroupBox* grp1 = nullptr; // "Тема"
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QRadioButton* rb_them_1 = nullptr;
    QRadioButton* rb_them_2 = nullptr;
    QRadioButton* rb_them_3 = nullptr;
    QRadioButton* rb_them_4 = nullptr;
    QRadioButton* rb_them_5 = nullptr;
    QRadioButton* rb_them_6 = nullptr;
    QRadioButton* rb_them_7 = nullptr;
    QRadioButton* rb_them_8 = nullptr;

    QGroupBox* grp2 = nullptr; // "Канал для выхода звука"
    QComboBox* cb_AudioOut = nullptr;
    QPushButton* Button9 = nullptr;

    QGroupBox* grp3 = nullptr; // "Приоритет программы"
    QComboBox* cbb_prioritet = nullptr;
    QPushButton* btn1 = nullptr;

    QGroupBox* grp4 = nullptr; // "Горячие клавиши"
    QLabel* lbl3 = nullptr;
    QFrame* pnl_1 = nullptr; // "Ctr"
    QFrame* pnl_2 = nullptr; // "Alt"
    QFrame* pnl_3 = nullptr; // around the key box
    QComboBox* cbb_key = nullptr;

    QGroupBox* grp5 = nullptr; // "Скорость работы программы"
    QLabel* lbl4 = nullptr;
    QSlider* trck_MaxSpeedProcess = nullptr;
    QLabel* lbl_MaxSpeedProcess = nullptr;
    QCheckBox* chk_SkorostSrabativaniya = nullptr;

    // Builds every control at its place at 96 DPI (client area 650 x 324).
    void setupUi(QWidget* window);

    QList<QRadioButton*> themeButtons() const {
        return {rb_them_1, rb_them_2, rb_them_3, rb_them_4, rb_them_5, rb_them_6, rb_them_7, rb_them_8};
    }
};

} // namespace glx::ui
