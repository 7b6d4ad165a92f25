// The voice preset editor's controls and their places; behaviour is in
// preset_editor.cpp.
#include "ui/preset_editor_ui.h"

#include "core/grid_model.h"
#include "ui/grid_view.h"
#include "ui/image_lists.h"
#include "ui/preset_editor.h"
#include "ui/window_events.h"

#include <QFrame>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace glx::ui {
namespace {

// The width is the 713-pixel grid with 8 on either side. Downwards the grid ends at 180, the
// buttons run from 186 to 224, and 7 pixels remain below them.
constexpr QSize kClient(729, 231);
constexpr QRect kGrid(8, 8, 713, 172);
constexpr int kButtonsTop = 186;
constexpr int kButtonHeight = 38;

// A negative picture, the default, gives a button with text only. The parent owns the button.
QPushButton* button(QWidget* parent, const char* name, const QRect& geometry, const QString& text,
                    int picture = -1) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    if (picture >= 0) {
        b->setIcon(QIcon(imageListPicture(ImageList::Common, picture, kImageSize100)));
        b->setIconSize(QSize(kPresetButtonIconSize, kPresetButtonIconSize));
    }
    return b;
}

} // namespace

// The grid shows `preset` directly and does not copy it here, so the model has to stay alive as
// long as the grid. Sizes are for scale 1; TForm3::rescaleEditorHalf() later sets the heights,
// header font, icons and panel position again.
void PresetEditorUi::setupUi(QWidget* window, core::GridModel& preset) {
    window->setObjectName(QStringLiteral("Form3"));
    window->setFont(QFont(QStringLiteral("Tahoma"), 8));
    window->setFixedSize(kClient);

    GridSetVoice = new GridView(&preset, window);
    GridSetVoice->setObjectName(QStringLiteral("GridSetVoice"));
    GridSetVoice->setGeometry(kGrid);
    GridSetVoice->setHeaderHeight(21);
    GridSetVoice->setRowHeight(40);
    GridSetVoice->horizontalHeader()->setStyleSheet(editorHeaderStyleSheet(8));

    // The last argument is the picture's index, repeated for these four buttons in
    // rescaleEditorHalf(); change both together.
    btn_AddRow =
        button(window, "btn_AddRow", QRect(8, kButtonsTop, 112, kButtonHeight), QStringLiteral("Строку"), 6);
    btn_DelRow = button(window, "btn_DelRow", QRect(126, kButtonsTop, 112, kButtonHeight),
                        QStringLiteral("Строку"), 3);
    btn_DelFile = button(window, "btn_DelFile", QRect(485, kButtonsTop, 118, kButtonHeight),
                         QStringLiteral("Этот файл"), 9);
    btn_SaveFile = button(window, "btn_SaveFile", QRect(609, kButtonsTop, 112, kButtonHeight),
                          QStringLiteral("Файл"), 7);
    btn_AddRow->setToolTip(QStringLiteral("Добавить строку"));
    btn_DelRow->setToolTip(QStringLiteral("Удалить выбранную строку"));
    btn_DelFile->setToolTip(QStringLiteral("Удалить файл настроек игры"));
    btn_SaveFile->setToolTip(QStringLiteral("Сохранить файл и закрыть"));

    // Sky blue whatever the visual style (the panel's own style sheet).
    pnl_ListNPC = new QFrame(window);
    pnl_ListNPC->setObjectName(QStringLiteral("pnl_ListNPC"));
    // Lies over the grid from x 248 to 578 at the grid's full height. Being created after the
    // grid, it is also stacked above it.
    pnl_ListNPC->setGeometry(kGrid.left() + 240, kGrid.top(), 330, kGrid.height());
    pnl_ListNPC->setFrameShape(QFrame::Box);
    pnl_ListNPC->setStyleSheet(
        QStringLiteral("QFrame#pnl_ListNPC { background-color: #a6caf0; border: 1px solid #5a7fa8; }"));
    // Hidden explicitly, since a child that is not would appear as soon as the window is shown.
    pnl_ListNPC->hide();
    reportVisibility(pnl_ListNPC);

    redt_NPC = new QPlainTextEdit(pnl_ListNPC);
    redt_NPC->setObjectName(QStringLiteral("redt_NPC"));
    redt_NPC->setGeometry(8, 8, 314, 114);
    redt_NPC->setFont(QFont(QStringLiteral("Tahoma"), 18));
    redt_NPC->setToolTip(QStringLiteral("Пишите имена через запятую"));
    redt_NPC->setPlaceholderText(QStringLiteral("Пишите имена через запятую"));
    // A long name scrolls sideways instead of wrapping, so one visible line is always one line of
    // the list.
    redt_NPC->setLineWrapMode(QPlainTextEdit::NoWrap);

    btn1 = button(pnl_ListNPC, "btn1", QRect(8, 128, 153, 34), QStringLiteral("OK"));
    BitBtn1 = button(pnl_ListNPC, "BitBtn1", QRect(169, 128, 153, 34), QStringLiteral("Отмена"));

    // Placed outside the window to take the focus when the editor is left, so that no visible
    // control keeps it. It must not be hidden instead, because a hidden widget cannot receive the
    // focus.
    btn_none = button(window, "btn_none", QRect(-200, -200, 75, 25), QStringLiteral("none"));
}

} // namespace glx::ui
