/*
 * Builds the controls of a fixed-size dialog for making a player profile and gives them their
 * starting captions, ranges and choices. setupUi() creates each one through small helpers that set
 * parent, object name and place in one step. Controls that other code has to reach are kept in the
 * struct's pointers, while fixed captions are left to their Qt parent alone. No signal is
 * connected here, so whoever calls setupUi() has to wire the controls up afterwards.
 */
#include "ui/player_profile_window_ui.h"

#include "scan/player_profile.h"
#include "ui/screenshot_picker.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace glx::ui {
namespace {

// The Qt parent deletes the control, so the returned pointer is borrowed. The geometry is relative
// to that parent: radio buttons are placed inside their group box, not inside the dialog.
template <class W> W* make(QWidget* parent, const char* name, const QRect& geometry) {
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QLabel* label(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* l = make<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* b = make<QPushButton>(parent, name, geometry);
    b->setText(text);
    return b;
}

} // namespace

// Meant to run once per dialog: a second call would add a second set of children and leave the
// pointers on the newer ones.
void PlayerProfileWindowUi::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("PlayerProfileWindow"));
    dialog->setFixedSize(1030, 700);

    label(dialog, "lbl_windows", {10, 12, 80, 20}, QStringLiteral("Окно игры:"));
    cbb_windows = make<QComboBox>(dialog, "cbb_windows", {95, 8, 545, 26});
    btn_refresh_windows =
        button(dialog, "btn_refresh_windows", {648, 8, 150, 26}, QStringLiteral("Обновить список"));
    btn_screenshot = button(dialog, "btn_screenshot", {806, 8, 120, 26}, QStringLiteral("Снимок"));
    label(dialog, "lbl_title", {10, 46, 110, 20}, QStringLiteral("Название игры:"));
    edt_title = make<QLineEdit>(dialog, "edt_title", {120, 42, 330, 26});
    edt_title->setMaxLength(100);
    lbl_process = label(dialog, "lbl_process", {460, 46, 350, 20}, QStringLiteral("Процесс: —"));

    // The picture covers x 10 to 810 and y 78 to 528, which leaves room for the hint at y 532 and
    // the right-hand column at x 822.
    img_screenshot = make<ScreenshotPicker>(
        dialog, "img_screenshot", {kScreenshotLeft, kScreenshotTop, kScreenshotWidth, kScreenshotHeight});
    lbl_hint = label(dialog, "lbl_hint", {10, 532, 800, 20},
                     QStringLiteral("Обведите мышью область субтитров, затем щёлкните по букве субтитра."));

    // Left edge of the right-hand column: 822 + 200 wide ends at 1022, 8 pixels short of the
    // dialog's 1030.
    const int x = 822;
    grp_pick = make<QGroupBox>(dialog, "grp_pick", {x, 74, 200, 80});
    grp_pick->setTitle(QStringLiteral("Щелчок по снимку задаёт:"));
    rb_pick_text = make<QRadioButton>(grp_pick, "rb_pick_text", {10, 24, 180, 22});
    rb_pick_text->setText(QStringLiteral("цвет текста"));
    // Radio buttons exclude each other only among siblings, so the two group boxes keep this
    // choice independent of the scene choice below.
    rb_pick_text->setChecked(true);
    rb_pick_speaker = make<QRadioButton>(grp_pick, "rb_pick_speaker", {10, 50, 180, 22});
    rb_pick_speaker->setText(QStringLiteral("цвет имени"));

    lbl_text_colour = label(dialog, "lbl_text_colour", {x, 162, 200, 24}, QStringLiteral("Текст: не задан"));
    lbl_speaker_colour =
        label(dialog, "lbl_speaker_colour", {x, 190, 200, 24}, QStringLiteral("Имя: как текст"));
    btn_clear_speaker =
        button(dialog, "btn_clear_speaker", {x, 216, 200, 26}, QStringLiteral("Имя тем же цветом"));

    label(dialog, "lbl_tolerance_caption", {x, 252, 120, 20}, QStringLiteral("Допуск цвета:"));
    // Starts empty, and setting the slider's value below does not fill it, because nothing is
    // connected to the slider yet.
    lbl_tolerance = label(dialog, "lbl_tolerance", {x + 130, 252, 70, 20}, QString());
    sld_tolerance = make<QSlider>(dialog, "sld_tolerance", {x, 274, 200, 24});
    sld_tolerance->setOrientation(Qt::Horizontal);
    // The range comes before the value, because a slider cuts a value to the range it has at that
    // moment.
    sld_tolerance->setRange(0, scan::kMaxTolerance);
    sld_tolerance->setValue(scan::kDefaultTolerance);
    sld_tolerance->setPageStep(10);

    grp_scene = make<QGroupBox>(dialog, "grp_scene", {x, 308, 200, 80});
    grp_scene->setTitle(QStringLiteral("Сцена за субтитрами:"));
    rb_still = make<QRadioButton>(grp_scene, "rb_still", {10, 24, 185, 22});
    rb_still->setText(QStringLiteral("стоит (1 кадр)"));
    rb_still->setChecked(true);
    rb_moving = make<QRadioButton>(grp_scene, "rb_moving", {10, 50, 185, 22});
    rb_moving->setText(QStringLiteral("движется (3 кадра)"));

    label(dialog, "lbl_parse", {x, 398, 200, 20}, QStringLiteral("Кто говорит:"));
    cbb_parse = make<QComboBox>(dialog, "cbb_parse", {x, 420, 200, 26});
    // The entries carry no data of their own, so a choice is known by its position (0, 1, 2) or
    // its caption; reordering them changes what a position means.
    cbb_parse->addItems({QStringLiteral("Имя: реплика"), QStringLiteral("Имя строкой выше"),
                         QStringLiteral("Без имени (один голос)")});
    label(dialog, "lbl_language", {x, 456, 200, 20}, QStringLiteral("Язык субтитров:"));
    cbb_language = make<QComboBox>(dialog, "cbb_language", {x, 478, 200, 26});
    cbb_language->addItems(
        {QStringLiteral("Русский"), QStringLiteral("Английский"), QStringLiteral("Русский и английский")});

    label(dialog, "lbl_preview", {10, 558, 400, 20}, QStringLiteral("Как прочитает Murmurix:"));
    img_preview = make<QLabel>(dialog, "img_preview", {10, 580, 800, 64});
    img_preview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    img_preview->setFrameShape(QFrame::Box);
    lbl_preview_speaker =
        label(dialog, "lbl_preview_speaker", {10, 650, 250, 20}, QStringLiteral("Говорит: —"));
    lbl_preview_confidence =
        label(dialog, "lbl_preview_confidence", {270, 650, 540, 20}, QStringLiteral("Уверенность: —"));
    lbl_preview_text = label(dialog, "lbl_preview_text", {10, 672, 800, 20}, QStringLiteral("Текст: —"));
    // Text set later is shown literally; the default format would render a string that looks like
    // HTML as rich text.
    lbl_preview_text->setTextFormat(Qt::PlainText);
    lbl_preview_speaker->setTextFormat(Qt::PlainText);

    btn_save = button(dialog, "btn_save", {x, 620, 200, 32}, QStringLiteral("Сохранить"));
    // Enter presses this button unless another auto-default button of the dialog has the focus.
    btn_save->setDefault(true);
    btn_cancel = button(dialog, "btn_cancel", {x, 658, 200, 32}, QStringLiteral("Отмена"));
}

} // namespace glx::ui
