// Behaviour of the voice preset editor.
#include "ui/preset_editor.h"

#include "core/game_files.h"
#include "core/games_table.h"
#include "core/grid_model.h"
#include "core/preset_file.h"
#include "ui/fx_editor.h"
#include "ui/grid_view.h"
#include "ui/main_window.h"
#include "ui/secondary_windows.h"
#include "voice/audio/audio_engine.h"
#include "voice/voice_pipeline.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cmath>

namespace glx::ui {
namespace {

// Column indexes of the preset grid.
constexpr int kColType = 1;
// Holds a marker, kNpcListSet or kNpcListNone, and not the names themselves, which are in
// kColNpcList. A click on it opens the name panel.
constexpr int kColNpcs = 2;
constexpr int kColVoice = 3;
constexpr int kColTest = 6;
constexpr int kColNpcList = 7;
// A click on a column from here to kColLastSound opens the sound editor for the row.
constexpr int kColFirstSound = 8;
constexpr int kColLastSound = 13;

// Column widths of the editor half of the rescale pass at scale 1.
constexpr int kEditorColumnWidths[] = {25, 80, 73, 140, 5, 5, 70, 190, 55, 55, 50, 55, 45, 45};
constexpr int kEditorRowHeight = 21;
constexpr double kEditorFontPt = 9.0;
constexpr double kEditorHeaderFontPt = 8.0;
// Distance from the grid's left edge to the NPC panel at scale 1; the layout places the panel with
// the same 240.
constexpr int kNpcPanelOffset = 240;

const QString kNpcListSet = QStringLiteral("11");
const QString kNpcListNone = QStringLiteral("12");

// Under the default rounding mode a half goes to the even neighbour: a width of 55 at scale 1.5 is
// 82.5 and becomes 82, while a row height of 21 is 31.5 and becomes 32.
int roundHalfEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// The voice column's in-place editor: a drop-down list of "Выберите голос.."
// and the captions of the voice grid, 8 items visible, 30 pixels each.
class VoiceItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(30);
        return s;
    }
};

// Lets the voice cell be filled from the captions in column 2 of the voice grid. The cell stores
// the caption itself, which presetTest() later looks up by equality.
class VoiceColumnDelegate : public QStyledItemDelegate {
public:
    VoiceColumnDelegate(const core::GridModel& voices, QObject* parent)
        : QStyledItemDelegate(parent), m_voices(voices) {}

    // The list is filled anew for each edit, so it shows the voices as they are at that moment.
    // The placeholder takes position 0, and voice row r is at position r + 1.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("GSV_Voice_editor"));
        QFont f = box->font();
        f.setPointSize(9);
        box->setFont(f);
        box->setMaxVisibleItems(8);
        box->setItemDelegate(new VoiceItemDelegate(box));
        box->addItem(kChooseVoice);
        for (int r = 0; r < m_voices.rows(); ++r)
            box->addItem(m_voices.cell(r, 2));
        // A choice ends the edit at once, as a list-only drop-down does.
        connect(box, &QComboBox::activated, this, [this, box] {
            // createEditor() is const while the two signals are not, hence the cast. The commit
            // has to come before the close, since closing discards the editor together with the
            // choice.
            auto* self = const_cast<VoiceColumnDelegate*>(this);
            Q_EMIT self->commitData(box);
            Q_EMIT self->closeEditor(box);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        // A caption that is not in the list gives -1, which leaves the box with nothing selected;
        // setModelData() then writes nothing.
        const int i = box->findText(index.data(Qt::EditRole).toString());
        box->setCurrentIndex(i);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The placeholder at position 0 counts as a choice, so picking it writes its text into the
        // cell and clears the voice chosen before.
        auto* box = static_cast<QComboBox*>(editor);
        // A cell whose voice is not in the list keeps it until one is chosen.
        if (box->currentIndex() >= 0) model->setData(index, box->currentText());
    }

private:
    // Borrowed from the main window, so the voice model has to outlive this delegate.
    const core::GridModel& m_voices;
};

// The type column's in-place editor: a text the preset file cannot hold is
// refused (the cell keeps its text) and the person is told why.
class CheckedTextDelegate : public QStyledItemDelegate {
public:
    CheckedTextDelegate(std::function<bool(const QString&)> accept, QObject* parent)
        : QStyledItemDelegate(parent), m_accept(std::move(accept)) {}
    // Returning without writing is what keeps the old text: the view still closes the editor, and
    // the cell was never touched. The check applies to a line edit; another kind of editor goes
    // straight to the base class.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && !m_accept(line->text())) return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    std::function<bool(const QString&)> m_accept;
};

// Divides the fields in a line of the preset file, so a cell containing it would be read back as
// two fields and shift those after it.
const QString kFieldSeparator = QStringLiteral("^");

} // namespace

QString presetCellRefusal() {
    return QStringLiteral("Знак «^» и перенос строки нельзя использовать в настройках озвучивания: "
                          "они разделяют поля и строки в файле пресета. Текст не принят.");
}

QString editorHeaderStyleSheet(double pointSize) {
    // The captions must fit the narrow sound columns: Tahoma where it is
    // installed, else a narrow face of the usual ones, and little padding.
    // Only the font and the padding: the visual style keeps its colours.
    static const QString family = [] {
        // Looked up once, on the first call, and reused for later scales. The font database needs
        // a running GUI application, so the first call cannot come earlier than that.
        for (const char* name :
             {"Tahoma", "DejaVu Sans Condensed", "Liberation Sans Narrow", "Nimbus Sans Narrow"})
            if (QFontDatabase::hasFamily(QLatin1String(name))) return QString::fromLatin1(name);
        // With none of the faces installed the sheet leaves out font-family, and the header keeps
        // the family it has.
        return QString();
    }();
    QString sheet = QStringLiteral("QHeaderView::section { padding: 0 1px; font-size: %1pt;").arg(pointSize);
    if (!family.isEmpty()) sheet += QStringLiteral(" font-family: \"%1\";").arg(family);
    return sheet + QStringLiteral(" }");
}

// For example "Boris,anna,,Clara" becomes the lines anna, Boris, Clara. Duplicates stay, and names
// equal but for case keep their order from the list. A "-" standing for no names is shown as a
// line of its own.
QString npcListToLines(const QString& list) {
    QStringList names = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names.join(QLatin1Char('\n'));
}

// Trimming serves only to spot blank lines; spaces around a name are kept. Commas inside a line
// pass through, so "Anna,Boris" typed on one line is stored as it stands and shows as two lines
// when the panel is next opened.
QString npcLinesToList(const QString& lines) {
    QStringList names;
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        QString name = line;
        if (name.endsWith(QLatin1Char('\r'))) name.chop(1);
        if (!name.trimmed().isEmpty()) names << name;
    }
    return names.join(QLatin1Char(','));
}

// m_rows is initialised ahead of the body because setupUi() hands it to the grid as its model. The
// main window is both the Qt parent and the source of the voices, the games and the selected game,
// so it has to outlive the editor.
TForm3::TForm3(TForm2& mainWindow)
    : QWidget(&mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_main(mainWindow),
      m_rows(core::gridSetVoiceColumns(true)) {
    m_ui.setupUi(this, m_rows);
    setWindowTitle(QStringLiteral("Настройки"));
    // Above the main window and the only window of the program that takes
    // input while it is open (the window manager keeps it on top).
    setWindowModality(Qt::WindowModal);

    // GSV_Type and GSV_Voice are edited in place.
    m_rows.setEditableColumns({QStringLiteral("GSV_Type"), QStringLiteral("GSV_Voice")});
    // setItemDelegateForColumn() does not take ownership, so each delegate gets the grid as parent
    // and is deleted with it.
    GridView* grid = m_ui.GridSetVoice;
    grid->setItemDelegateForColumn(kColVoice, new VoiceColumnDelegate(m_main.voiceModel(), grid));
    grid->setItemDelegateForColumn(
        kColType,
        new CheckedTextDelegate([this](const QString& text) { return acceptCellText(text); }, grid));
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    gridStyling(*grid);

    // A click on a cell goes through gridSelect(), which records the row and then acts by column.
    connect(grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { gridSelect(i.column(), i.row()); });
    connect(m_ui.btn_AddRow, &QPushButton::clicked, this, [this] { addRow(); });
    connect(m_ui.btn_DelRow, &QPushButton::clicked, this, [this] { deleteRow(); });
    connect(m_ui.btn_SaveFile, &QPushButton::clicked, this, [this] { saveFile(); });
    connect(m_ui.btn_DelFile, &QPushButton::clicked, this, [this] { deleteFile(); });
    connect(m_ui.btn1, &QPushButton::clicked, this, [this] { npcPanelOk(); });
    connect(m_ui.BitBtn1, &QPushButton::clicked, this, [this] { npcPanelCancel(); });
    // Esc closes the NPC panel first, then the editor.
    onEscape(*this, [this] {
        if (m_ui.pnl_ListNPC->isVisible())
            npcPanelCancel();
        else
            close();
    });
}

// Members are destroyed before the QWidget base deletes the child widgets, so left to Qt the grid
// would outlive the model it shows. Deleting it here also removes its delegates, which are its
// children.
TForm3::~TForm3() {
    // The grid goes first: it shows m_rows, a member.
    delete m_ui.GridSetVoice;
}

// The verdict is returned at once, while the message waits for the event loop. The timer is bound
// to this window, so a pending message is dropped if the editor is destroyed first.
bool TForm3::acceptCellText(const QString& text) {
    if (!text.contains(kFieldSeparator) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return true;
    // After the edit has ended: a message box inside the delegate's commit
    // would end it a second time.
    QTimer::singleShot(0, this, [this] { m_main.showMessageBox(MessageKind::Plain, presetCellRefusal()); });
    return false;
}

void TForm3::loadRows() {
    const QString path = presetPath();
    m_rows.clear();
    // A missing file leaves the grid empty.
    if (!path.isEmpty() && QFileInfo::exists(path)) core::loadPreset(m_rows, path);
    gridStyling(*m_ui.GridSetVoice);
    // Taken after the load, so hasUnsavedChanges() is false until a row is changed, also when
    // there was no file and the grid is empty.
    rememberSavedRows();
}

void TForm3::rememberSavedRows() {
    m_savedRows.clear();
    for (int r = 0; r < m_rows.rows(); ++r)
        m_savedRows << m_rows.rowCells(r);
}

// Compares contents, not a changed flag: a cell edited and then put back counts as unchanged,
// while the same rows in another order count as changed. The size check comes first so that
// m_savedRows[r] stays in range.
bool TForm3::hasUnsavedChanges() const {
    if (m_savedRows.size() != m_rows.rows()) return true;
    for (int r = 0; r < m_rows.rows(); ++r)
        if (m_rows.rowCells(r) != m_savedRows[r]) return true;
    return false;
}

// Worked out on each call from the main window's language and selected game, so it follows the
// selection at that moment. loadRows(), prepareFor() and deleteFile() take an empty path to mean
// that there is no file.
QString TForm3::presetPath() const {
    return core::presetFilePath(m_main.sys().LangVoice, m_main.selectedGame());
}

// btn_AddRow is left out on purpose of use: with no file it is the way to get a first row, and
// addRow() then enables these three.
void TForm3::setFileButtonsEnabled(bool enabled) {
    m_ui.btn_DelFile->setEnabled(enabled);
    m_ui.btn_SaveFile->setEnabled(enabled);
    m_ui.btn_DelRow->setEnabled(enabled);
}

// The title goes into the caption only; the file is found through the main window's selection, so
// the game has to be selected before this call.
void TForm3::prepareFor(const QString& gameTitle) {
    const QString path = presetPath();
    const bool exists = !path.isEmpty() && QFileInfo::exists(path);
    loadRows();
    // A row number from the previous game would point into rows that are no longer there.
    m_editorRow = -1;
    setFileButtonsEnabled(exists);
    // The editor can be left with the NPC panel still open and the grid disabled, so both are put
    // back for the new opening.
    m_ui.pnl_ListNPC->hide();
    m_ui.GridSetVoice->setEnabled(true);
    setWindowTitle(QStringLiteral("Настройки - ") + gameTitle);
}

// Sizes are worked out from the scale 1 constants and not from the current sizes, so repeated
// passes do not pile up rounding errors. The grid has to be placed before this call, since the NPC
// panel is moved relative to grid.x() and grid.y().
void TForm3::rescaleEditorHalf(double z, bool highDpi) {
    GridView& grid = *m_ui.GridSetVoice;
    grid.setHeaderHeight(roundHalfEven(kEditorRowHeight * z));
    grid.setRowHeight(roundHalfEven(kEditorRowHeight * z));
    QFont f = grid.presentation()->cellFont();
    // The font size is rounded to whole points as well: 9 at scale 1.5 is 13.5 and becomes 14.
    f.setPointSizeF(roundHalfEven(kEditorFontPt * z));
    grid.presentation()->setCellFont(f);
    for (int c = 0; c < static_cast<int>(std::size(kEditorColumnWidths)); ++c)
        grid.setColumnWidth(c, roundHalfEven(kEditorColumnWidths[c] * z));
    grid.horizontalHeader()->setStyleSheet(editorHeaderStyleSheet(roundHalfEven(kEditorHeaderFontPt * z)));
    m_ui.pnl_ListNPC->move(grid.x() + roundHalfEven(kNpcPanelOffset * z), grid.y());

    // The pictures come in two sizes chosen by highDpi, while the size at which the buttons draw
    // them follows z.
    const int picturePx = highDpi ? kImageSize150 : kImageSize100;
    const int iconPx = roundHalfEven(kPresetButtonIconSize * z);
    // The numbers index the Common image list and have to agree with those setupUi() gives the
    // same buttons, or a rescale would change the icons.
    const std::pair<QPushButton*, int> glyphs[] = {
        {m_ui.btn_DelFile, 9}, {m_ui.btn_AddRow, 6}, {m_ui.btn_DelRow, 3}, {m_ui.btn_SaveFile, 7}};
    for (const auto& [b, picture] : glyphs) {
        b->setIcon(QIcon(imageListPicture(ImageList::Common, picture, picturePx)));
        b->setIconSize(QSize(iconPx, iconPx));
    }
    grid.presentation()->setImageSize(picturePx);
}

// Every valid click selects the row, whatever the column; the column then decides what opens.
// Columns 8 to 13 open the sound editor, 2 the name panel, 6 plays a test and 3 opens the voice
// list. A row out of range changes nothing.
void TForm3::gridSelect(int column, int row) {
    core::GridModel& preset = m_rows;
    if (row < 0 || row >= preset.rows()) return;
    // The window flags are passed along when the parent changes, because setParent() without them
    // would turn the editor into a child embedded in this window.
    TfFX* fx = m_main.fxEditor();
    // Opened from here, the sound editor belongs to this window: as a window
    // of the main window it would be blocked by this modal one.
    if (fx->parentWidget() != this) fx->setParent(this, fx->windowFlags());
    // Set ahead of the column branches because deleteRow() and npcPanelOk() later act on
    // m_editorRow, not on the grid's own selection.
    fx->setSourcePresetRow(row);
    m_editorRow = row;
    rowHighlight(*m_ui.GridSetVoice, row);

    if (column >= kColFirstSound && column <= kColLastSound) {
        fx->showWithCaption(preset.cell(row, 0), preset.cell(row, kColVoice));
        // Without an audio engine the sound editor still opens, but the row's values are not
        // applied.
        if (voice::audio::AudioEngine* engine = m_main.audioEngine()) {
            try {
                // The call takes columns 13, 12 and 11 in that order, while the SoundSettings in
                // presetTest() lists them as 11, 12, 13, so the two argument lists cannot be
                // copied from each other.
                engine->applySoundSettings(preset.cell(row, 8), preset.cell(row, 9), preset.cell(row, 10),
                                           preset.cell(row, 13), preset.cell(row, 12), preset.cell(row, 11));
            } catch (const std::exception& e) {
                // A pitch or gain that is not a number: the sliders keep what
                // they had and the person learns which cell is wrong.
                m_main.showMessageBox(MessageKind::Plain,
                                      QStringLiteral("Произошла ошибка ") + QString::fromUtf8(e.what()));
            }
        }
        // Reached after a caught error as well, so the effects stay available for correcting the
        // value.
        fx->setVoiceEffectsEnabled(true);
    } else if (column == kColNpcs) {
        m_ui.redt_NPC->setPlainText(npcListToLines(preset.cell(row, kColNpcList)));
        m_ui.pnl_ListNPC->show();
        m_ui.pnl_ListNPC->raise();
        // With the grid disabled no other row can be clicked while the panel is open, so OK writes
        // to the row whose names were shown.
        m_ui.GridSetVoice->setEnabled(false);
        m_ui.redt_NPC->setFocus();
    } else if (column == kColTest) {
        presetTest(row);
    } else if (column == kColVoice) {
        // Opens the list on a single click; the grid's edit triggers alone would need the cell to
        // be selected already or a double click.
        m_ui.GridSetVoice->edit(m_ui.GridSetVoice->model()->index(row, column));
    }
}

// Speaks a test phrase with the row's voice and sound settings. It reads the editor's own rows, so
// changes can be heard before they are saved. Without a voice pipeline it does nothing; otherwise
// earlier speech is stopped first.
void TForm3::presetTest(int row) {
    voice::VoicePipeline* pipeline = m_main.voicePipeline();
    if (!pipeline) return;
    pipeline->stopAndClear();
    const core::GridModel& preset = m_rows;
    const core::GridModel& voices = m_main.voiceModel();
    const QString voiceName = preset.cell(row, kColVoice);
    const voice::SoundSettings settings{preset.cell(row, 8),  preset.cell(row, 9),  preset.cell(row, 10),
                                        preset.cell(row, 11), preset.cell(row, 12), preset.cell(row, 13)};
    // The voice is found by its caption, so the placeholder or a voice no longer in the grid
    // normally matches nothing and stays silent. The loop does not stop at a match: with equal
    // captions the last one decides Select_Voice.
    for (int r = 0; r < voices.rows(); ++r) {
        if (voices.cell(r, QStringLiteral("GV_Golos")) != voiceName) continue;
        // GV_Num counts from 1 and Select_Voice from 0, so "5" gives 4.
        m_main.sys().Select_Voice = voices.cell(r, QStringLiteral("GV_Num")).toInt() - 1;
        if (voices.cell(r, QStringLiteral("GV_Pro")) == voice::kVendorYandex)
            pipeline->queueTestPhrase(voices.cell(r, QStringLiteral("GV_APIGolos")), voice::kVendorYandex,
                                      settings);
    }
}

void TForm3::npcPanelOk() {
    const QString list = npcLinesToList(m_ui.redt_NPC->toPlainText());
    // The panel stays open with the names, to be mended.
    if (!acceptCellText(list)) return;
    // Written to the row gridSelect() recorded when the panel was opened. An empty list is stored
    // as empty here, and saveFile() turns it into "-".
    m_rows.setCell(m_editorRow, kColNpcList, list);
    m_ui.pnl_ListNPC->hide();
    m_ui.GridSetVoice->setEnabled(true);
    // Judged by the names kept, so that a panel of blank lines is no list.
    const bool listed = !list.isEmpty() && list != QLatin1String("-");
    // "Anna,Boris" gives "11"; an empty list or a lone "-" gives "12".
    m_rows.setCell(m_editorRow, kColNpcs, listed ? kNpcListSet : kNpcListNone);
}

// The typed names need no clearing, since gridSelect() fills the field from the row each time the
// panel opens.
void TForm3::npcPanelCancel() {
    m_ui.pnl_ListNPC->hide();
    m_ui.GridSetVoice->setEnabled(true);
}

void TForm3::addRow() {
    core::GridModel& preset = m_rows;
    const int row = preset.addRow();
    // The position in this list is the column number. Position 0 only keeps that match, as the
    // loop starts at 1 and leaves column 0 alone. The sound columns 8 to 13 therefore start as
    // 100, 1.00, 0, 0, 0, 0.
    const QStringList cells = {QString(),
                               QStringLiteral("-"),
                               kNpcListNone,
                               kChooseVoice,
                               QStringLiteral("100"),
                               QStringLiteral("0"),
                               QStringLiteral("10"),
                               QStringLiteral("-"),
                               QStringLiteral("100"),
                               QStringLiteral("1.00"),
                               QStringLiteral("0"),
                               QStringLiteral("0"),
                               QStringLiteral("0"),
                               QStringLiteral("0")};
    for (int c = 1; c < cells.size(); ++c)
        preset.setCell(row, c, cells[c]);
    gridStyling(*m_ui.GridSetVoice);
    // The new row is not selected: m_editorRow stays as it was, so deleting still aims at the row
    // clicked last.
    setFileButtonsEnabled(true);
}

void TForm3::deleteRow() {
    core::GridModel& preset = m_rows;
    // With no row selected nothing is removed. The file is not touched until the rows are saved.
    if (m_editorRow >= 0 && m_editorRow < preset.rows()) preset.removeRowAt(m_editorRow);
    // The selection stays on the same position, which now holds the next row, and moves back only
    // past the end: deleting row 2 of 0 to 2 selects 1, and deleting the only row gives -1.
    if (m_editorRow >= preset.rows()) m_editorRow = preset.rows() - 1;
    gridStyling(*m_ui.GridSetVoice);
    m_ui.btn_DelRow->setEnabled(preset.rows() > 0);
}

// Picks one of two values by the selected game's GG_Status: "0" takes the first and "1" the
// second. Any other status leaves GG_Setting as it is. Saving passes "4" and "5", deleting "2" and
// "3".
void TForm3::setGameSetting(const QString& ifStatus0, const QString& ifStatus1) {
    core::GridModel& games = m_main.gamesModel();
    const int row = m_main.sys().Select_Games;
    const QString status = games.cell(row, QStringLiteral("GG_Status"));
    if (status == QLatin1String("0"))
        games.setCell(row, QStringLiteral("GG_Setting"), ifStatus0);
    else if (status == QLatin1String("1"))
        games.setCell(row, QStringLiteral("GG_Setting"), ifStatus1);
}

bool TForm3::saveFile() {
    core::GridModel& preset = m_rows;
    // All cells are checked before any is changed, so a refused save leaves the rows as they were.
    // The first bad cell ends the check, so one message appears and not one for each cell.
    for (int r = 0; r < preset.rows(); ++r)
        for (int c = 1; c < preset.columnCount(); ++c)
            if (!acceptCellText(preset.cell(r, c))) return false;
    // Keeps these two fields from being written empty; "-" stands for no value, as in a row made
    // by addRow().
    for (int r = 0; r < preset.rows(); ++r)
        for (int c : {kColType, kColNpcList})
            if (preset.cell(r, c).isEmpty()) preset.setCell(r, c, QStringLiteral("-"));

    QString error;
    QString message;
    if (!core::savePreset(preset, presetPath(), &error, &message)) {
        // The previous file is intact; the editor stays open with the rows.
        m_main.showMessageBox(MessageKind::Error, error);
        return false;
    }
    // Only after a successful write: following a failed one the rows still count as unsaved, and
    // closing asks again.
    rememberSavedRows();
    // Saving an empty grid succeeds too, but leaves the game's setting unchanged.
    if (preset.rows() > 0) setGameSetting(QStringLiteral("4"), QStringLiteral("5"));
    m_main.showMessageBox(MessageKind::Plain, message);
    // Voicing uses the saved rows at once.
    m_main.gameViewRefresh(*m_main.ui().GridSetVoice);
    m_ui.btn_DelFile->setEnabled(true);
    leave();
    return true;
}

// Without a file, or when removal fails, the editor stays open and the game's setting is brought
// in line with what is on disk. After a successful removal it closes through leave(), which does
// not ask about unsaved rows.
void TForm3::deleteFile() {
    const QString title = m_main.selectedGame();
    const QString path = presetPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        setGameSetting(QStringLiteral("2"), QStringLiteral("3"));
        m_main.showMessageBox(MessageKind::Plain,
                              QStringLiteral("Файла с настройками игры ") + title + QStringLiteral(" нет"));
        m_ui.btn_DelFile->setEnabled(false);
        return;
    }
    if (!QFile::remove(path)) {
        setGameSetting(QStringLiteral("4"), QStringLiteral("5"));
        m_main.showMessageBox(MessageKind::Plain, QStringLiteral("НЕ УДАЛЁН файл ") + title +
                                                      QStringLiteral(" настроек озвучивания игры"));
        return;
    }
    setGameSetting(QStringLiteral("2"), QStringLiteral("3"));
    m_main.showMessageBox(MessageKind::Plain, QStringLiteral("Файл настроек озвучивания игры ") + title +
                                                  QStringLiteral(" удалён"));
    m_ui.btn_DelFile->setEnabled(false);
    leave();
}

// hide() sends no close event, so closeEvent() and its question are skipped; callers have already
// dealt with the rows.
void TForm3::leave() {
    m_ui.btn_none->setFocus();
    m_main.presetEditorClosed();
    hide();
}

// Asks only while the window is visible and the rows differ from the snapshot. Save goes through
// saveFile(), Discard reads the file's rows again, and any other answer keeps the editor open.
void TForm3::closeEvent(QCloseEvent* event) {
    if (isVisible() && hasUnsavedChanges()) {
        const QMessageBox::StandardButton answer =
            m_main.ask(this, kSaveChangesQuestion,
                       QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Save) {
            // Saving leaves the editor itself; a failed save keeps it open.
            if (saveFile())
                event->accept();
            else
                event->ignore();
            // Returns here because a successful saveFile() has already called leave(); going on
            // would report the closing to the main window twice.
            return;
        }
        if (answer != QMessageBox::Discard) {
            event->ignore();
            return;
        }
        loadRows(); // the file's rows again; voicing never saw the others
    }
    // Reached with nothing unsaved or after Discard. These are the steps of leave() without
    // hide(), as accepting the event hides the window.
    m_ui.btn_none->setFocus();
    m_main.presetEditorClosed();
    event->accept();
}

} // namespace glx::ui
