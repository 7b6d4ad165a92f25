// The program settings window's controls and their places; behaviour is in
// settings_window.cpp.
#include "ui/settings_window_ui.h"

#include "ui/key_codes.h"
#include "ui/settings_window_priority.h"
#include "ui/visual_styles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QWidget>

namespace glx::ui {
namespace {

// Every position below is an absolute pixel offset within this size. The right column ends at 320
// + 321 = 641 and the left one at 191 + 122 = 313, so a larger group needs a larger client area
// too.
constexpr QSize kClient(650, 324);

// The parent owns the new widget and deletes it, so the pointers kept in the struct are valid only
// as long as the window lives. The geometry is relative to that parent, and the name must be
// Latin-1.
template <typename W> W* make(QWidget* parent, const char* name, const QRect& geometry) {
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QGroupBox* group(QWidget* parent, const char* name, const QRect& geometry, const QString& title) {
    auto* g = make<QGroupBox>(parent, name, geometry);
    g->setTitle(title);
    return g;
}

QLabel* label(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* l = make<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

QFrame* indicator(QWidget* parent, const char* name, const QRect& geometry) {
    auto* p = make<QFrame>(parent, name, geometry);
    p->setFrameShape(QFrame::Box);
    return p;
}

} // namespace

// Groups are created on the window first, then the controls on their group, so moving a group
// moves its contents. No layout manager is involved, which is why the window size is fixed. Call
// it once per window: a second call would add a second set of widgets and overwrite the pointers
// to the first.
void SettingsWindowUi::setupUi(QWidget* window) {
    window->setObjectName(QStringLiteral("FSettingProgramm"));
    window->setWindowTitle(QStringLiteral("Настройки"));
    window->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    window->setFixedSize(kClient);

    // Themes: the light ones on the left, the dark ones on the right.
    grp1 = group(window, "grp1", QRect(8, 8, 289, 177), QStringLiteral("Тема"));
    lbl1 = label(grp1, "lbl1", QRect(12, 22, 130, 18), QStringLiteral("Светлая"));
    lbl2 = label(grp1, "lbl2", QRect(158, 22, 120, 18), QStringLiteral("Тёмная"));
    // Addresses of the members, so that the loop can fill them by index. The order has to match
    // both themeButtons() and the names from visualStyleNames().
    QRadioButton** buttons[] = {&rb_them_1, &rb_them_2, &rb_them_3, &rb_them_4,
                                &rb_them_5, &rb_them_6, &rb_them_7, &rb_them_8};
    const QStringList names = visualStyleNames();
    for (int i = 0; i < 8; ++i) {
        // Indexes 0 to 4 fill the left column and 5 to 7 the right one. For i = 6 the row is 1, so
        // rb_them_7 sits at x = 158, y = 44 + 26 = 70.
        const bool dark = i >= 5;
        const int row = dark ? i - 5 : i;
        const QByteArray name = "rb_them_" + QByteArray::number(i + 1);
        auto* rb = make<QRadioButton>(grp1, name.constData(),
                                      QRect(dark ? 158 : 12, 44 + row * 26, dark ? 125 : 142, 24));
        // value() gives an empty caption if the list is shorter than eight, where operator[] would
        // go out of range.
        rb->setText(names.value(i));
        *buttons[i] = rb;
    }

    grp2 = group(window, "grp2", QRect(320, 8, 321, 89), QStringLiteral("Канал для выхода звука"));
    cb_AudioOut = make<QComboBox>(grp2, "cb_AudioOut", QRect(10, 24, 301, 26));
    // The size hint then stops following the longest entry, so a long one asks for no extra width.
    cb_AudioOut->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Button9 = make<QPushButton>(grp2, "Button9", QRect(10, 55, 140, 27));
    Button9->setText(QStringLiteral("Проверить канал"));

    grp3 = group(window, "grp3", QRect(320, 109, 321, 59), QStringLiteral("Приоритет программы"));
    cbb_prioritet = make<QComboBox>(grp3, "cbb_prioritet", QRect(10, 24, 180, 26));
    // Rows are added in level order, so a row number is also the index that priorityLevel() takes.
    for (int i = 0; i < kPriorityLevelCount; ++i)
        cbb_prioritet->addItem(priorityLevel(i).caption);
    // This only selects a row; the nice level of the process is not touched here.
    cbb_prioritet->setCurrentIndex(kDefaultPriorityIndex);
    btn1 = make<QPushButton>(grp3, "btn1", QRect(200, 23, 111, 28));
    btn1->setText(QStringLiteral("Применить"));

    grp4 = group(window, "grp4", QRect(8, 191, 289, 122), QStringLiteral("Горячие клавиши"));
    lbl3 = label(grp4, "lbl3", QRect(12, 22, 270, 40),
                 QStringLiteral("Выберите сочитание клавишь \nCtr + Atl + [символ]  для Вкл/Откл программы"));
    pnl_1 = indicator(grp4, "pnl_1", QRect(12, 72, 50, 36));
    // The label needs no member, since the panel owns it. It covers the whole 50 x 36 panel, so
    // the centred text is centred in the frame.
    label(pnl_1, "lbl_pnl_1", QRect(0, 0, 50, 36), QStringLiteral("Ctr"))->setAlignment(Qt::AlignCenter);
    pnl_2 = indicator(grp4, "pnl_2", QRect(70, 72, 50, 36));
    label(pnl_2, "lbl_pnl_2", QRect(0, 0, 50, 36), QStringLiteral("Alt"))->setAlignment(Qt::AlignCenter);
    pnl_3 = indicator(grp4, "pnl_3", QRect(128, 72, 116, 36));
    cbb_key = make<QComboBox>(pnl_3, "cbb_key", QRect(6, 5, 104, 26));
    // A list only: a typed text that names no key would show a hotkey that
    // is not the one in use. Typing a letter still picks its entry.
    cbb_key->setMaxVisibleItems(16);
    // Rows keep the order of hotkeyList(), so a row number is an index into that list.
    for (const HotkeyEntry& e : hotkeyList())
        cbb_key->addItem(QString::fromUtf8(e.text));
    cbb_key->setCurrentIndex(0);

    grp5 = group(window, "grp5", QRect(320, 174, 321, 130), QStringLiteral("Скорость работы программы"));
    lbl4 = label(grp5, "lbl4", QRect(10, 22, 301, 18),
                 QStringLiteral("Чем меньше значение, тем больше нагрузка на ПК."));
    trck_MaxSpeedProcess = make<QSlider>(grp5, "trck_MaxSpeedProcess", QRect(6, 44, 230, 32));
    // A QSlider built with only a parent is vertical.
    trck_MaxSpeedProcess->setOrientation(Qt::Horizontal);
    // The range comes before the value, because setValue() clamps to the range in force. Steps of
    // 50 give 19 stops for the keyboard, but dragging can still land on a value between them.
    trck_MaxSpeedProcess->setRange(100, 1000);
    trck_MaxSpeedProcess->setSingleStep(50);
    trck_MaxSpeedProcess->setPageStep(50);
    trck_MaxSpeedProcess->setTickInterval(50);
    trck_MaxSpeedProcess->setTickPosition(QSlider::TicksBelow);
    trck_MaxSpeedProcess->setValue(100);
    lbl_MaxSpeedProcess = label(grp5, "lbl_MaxSpeedProcess", QRect(242, 48, 72, 20), QString());
    chk_SkorostSrabativaniya = make<QCheckBox>(grp5, "chk_SkorostSrabativaniya", QRect(5, 90, 313, 26));
    chk_SkorostSrabativaniya->setText(QStringLiteral("Показать в логе скорость срабатывания процессов"));
}

} // namespace glx::ui
