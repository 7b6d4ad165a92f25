// The voice preset editor on the shipped program folder: opened from the
// games grid as a person opens it, rows edited, the file saved and deleted.
#include "main_window_fixture.h"

#include "core/game_files.h"
#include "core/grid_model.h"
#include "ui/fx_editor.h"
#include "ui/grid_view.h"
#include "ui/preset_editor.h"
#include "ui/settings_window.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace glx::ui::test {
namespace {

// Opens the main window on a prepared program folder, enters the voice preset editor from the
// games grid and checks what its panels, cells and buttons do to the rows, the CSV file and the
// main window. Rows exist in three places: the editor's own model, the model voicing reads, and
// the file. Edits stay in the first until a save carries them to the other two. The fixture
// records messages and questions and supplies the answers. Tests that loop over cases destroy the
// window and clear those records after each case, while the folder with its files lives on.
constexpr int kElex = 0; // no preset file, status "0"
constexpr int kRdr2 = 7; // shipped preset file, status "1"
constexpr int kSettingsColumn = 3;

// The UTF-8 byte-order mark. The editor puts it at the head of a file it creates, and rewrites a
// file that lacked it with one.
const QByteArray kBom("\xEF\xBB\xBF");
// The 14 fields of a fresh row, separated by "^". The leading 1 is the row number, which the test
// replaces to suit the row's position.
const QString kNewRowLine = QString::fromUtf8("1^-^12^Выберите голос..^100^0^10^-^100^1.00^0^0^0^0");

class PresetEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sounds of the editors go to WAV files, never to a device.
        qputenv("GLOSSIVOX_WAV_SINK", (sinkDir.path() + "/").toLocal8Bit());
    }
    void TearDown() override { qunsetenv("GLOSSIVOX_WAV_SINK"); }

    // Opens the main window and the editor for games row `game` the way the
    // games grid's "Настройки" cell does.
    TForm3& openEditorFor(int game) {
        // The voice language must be in the settings before the window opens. RUS matches the
        // prefix of the file names built by presetFile().
        f.writeSettings("[System]\r\nToken=t\r\nLangVoice=RUS\r\n");
        TForm2& w = f.open();
        w.show();
        // The column comes first and the row second, here and in the editor's gridSelect(). The
        // models' cell() and index() take the row first.
        w.GridGamesSelect(kSettingsColumn, game);
        TForm3* editor = w.presetEditor();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_FALSE(w.ui().central->isEnabled()) << "the main window is disabled while the editor is open";
        return *editor;
    }
    QString presetFile(const QString& game) const { return f.folder.file("presets/RUS_" + game + ".csv"); }
    // The rows the editor shows and edits.
    core::GridModel& preset() { return f.window->presetEditor()->rows(); }

    // Declared before f and so destroyed after it: the folder for the sounds outlasts the window
    // that may write there.
    QTemporaryDir sinkDir;
    MainWindowFixture f;
};

TEST_F(PresetEditorTest, AddedRowSavedUnchangedGivesTheDefaultLineAndMarksTheGame) {
    struct Case {
        int game;
        QString title;
        QString setting; // GG_Setting after saving
    };
    for (const Case& c : {Case{kElex, "Elex", "4"}, Case{kRdr2, "Red Dead Redemption 2", "5"}}) {
        SCOPED_TRACE(c.title.toStdString());
        // Read before the editor opens, because the saved file must start with these very bytes:
        // adding a row may not reformat the rows already there.
        const QByteArray before = QFile::exists(presetFile(c.title))
                                      ? f.folder.read("presets/RUS_" + c.title + ".csv")
                                      : QByteArray();
        TForm3& editor = openEditorFor(c.game);
        EXPECT_EQ(editor.windowTitle(), "Настройки - " + c.title);
        const bool hadFile = !before.isEmpty();
        EXPECT_EQ(editor.ui().btn_SaveFile->isEnabled(), hadFile);
        EXPECT_EQ(editor.ui().btn_DelFile->isEnabled(), hadFile);
        const int rowsBefore = preset().rows();

        editor.ui().btn_AddRow->click();
        EXPECT_TRUE(editor.ui().btn_SaveFile->isEnabled());
        editor.ui().btn_SaveFile->click();

        QByteArray expected = hadFile ? before : kBom;
        // Only the first character, the row number, is replaced. An empty preset gives 1, and a
        // preset of N rows gives N + 1. The line end is CRLF.
        expected += QString(kNewRowLine).replace(0, 1, QString::number(rowsBefore + 1)).toUtf8() + "\r\n";
        EXPECT_EQ(f.folder.read("presets/RUS_" + c.title + ".csv"), expected);
        EXPECT_EQ(f.window->gamesModel().cell(c.game, "GG_Setting"), c.setting);
        EXPECT_EQ(f.messages, QStringList{"Файл сохранён!"});
        EXPECT_FALSE(editor.isVisible());
        EXPECT_TRUE(f.window->ui().central->isEnabled());
        EXPECT_EQ(f.window->findChild<QWidget*>("pnl_dim"), nullptr) << "the dim overlay is gone";
        // The rows voicing reads are the saved ones at once.
        EXPECT_EQ(f.window->presetModel().rows(), rowsBefore + 1);
        EXPECT_EQ(f.window->presetModel().cell(rowsBefore, "GSV_Voice"), "Выберите голос..");
        // The next case opens its own window, and messages left over would break its exact
        // comparison.
        f.window.reset();
        f.messages.clear();
    }
}

TEST_F(PresetEditorTest, NpcPanelSortsJoinsAndMarksTheList) {
    TForm3& editor = openEditorFor(kRdr2);
    const PresetEditorUi& ui = editor.ui();
    EXPECT_FALSE(ui.pnl_ListNPC->isVisible());

    // A click on the "Список NPC" cell of the first row, as a person makes it.
    GridView* grid = editor.grid();
    const QRect cell = grid->visualRect(grid->model()->index(0, 2));
    // Item views take mouse input on their viewport, and visualRect() is in viewport coordinates,
    // so the click is sent there and not to the grid.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(ui.pnl_ListNPC->isVisible());
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(ui.redt_NPC->toPlainText(), "артур\nартур морган");

    ui.redt_NPC->setPlainText("стражник\n\nкапитан");
    // Confirming drops the blank line and joins the names with commas in the order typed. Sorting
    // happens when the panel is filled, as the reopening below shows.
    ui.btn1->click();
    EXPECT_FALSE(ui.pnl_ListNPC->isVisible());
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(preset().cell(0, "GSV_SpisokNPC"), "стражник,капитан");
    // The code in this column follows the list: 11 while it has names, 12 once it is empty.
    EXPECT_EQ(preset().cell(0, "GSV_NPCs"), "11");

    editor.gridSelect(2, 0);
    EXPECT_EQ(ui.redt_NPC->toPlainText(), "капитан\nстражник") << "reopening shows the names sorted";
    ui.redt_NPC->setPlainText("прохожий");
    ui.BitBtn1->click();
    // The cell keeps the typed order too: showing the names sorted changed just the panel's text,
    // not the row.
    EXPECT_EQ(preset().cell(0, "GSV_SpisokNPC"), "стражник,капитан") << "Отмена keeps the list";

    editor.gridSelect(2, 0);
    ui.redt_NPC->clear();
    ui.btn1->click();
    EXPECT_EQ(preset().cell(0, "GSV_SpisokNPC"), "");
    EXPECT_EQ(preset().cell(0, "GSV_NPCs"), "12");
    // A panel of blank lines is no list either.
    editor.gridSelect(2, 1);
    ui.redt_NPC->setPlainText("  \n\n");
    ui.btn1->click();
    EXPECT_EQ(preset().cell(1, "GSV_NPCs"), "12");

    ui.btn_SaveFile->click();
    // mid(3) cuts the three bytes of the byte-order mark, which would otherwise stand before the
    // "1" of the first line.
    const QStringList lines =
        QString::fromUtf8(f.folder.read("presets/RUS_Red Dead Redemption 2.csv").mid(3)).split("\r\n");
    // The emptied list is written as "-", although the cell holds an empty string.
    EXPECT_TRUE(lines[0].startsWith("1^Артур^12^Муж. 35лет - Zahar^100^0^10^-^")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("2^Банда^12^Муж. 50лет - Ermil^100^0^10^-^")) << lines[1].toStdString();
}

TEST_F(PresetEditorTest, VoiceCellOffersTheCataloguesVoicesInADropDown) {
    TForm3& editor = openEditorFor(kRdr2);
    // Column 3, row 1. The drop-down is created by this call and found by its object name.
    editor.gridSelect(3, 1);
    auto* box = editor.grid()->findChild<QComboBox*>("GSV_Voice_editor");
    ASSERT_NE(box, nullptr);
    const core::GridModel& voices = f.window->voiceModel();
    // The prompt takes item 0, so voice r of the catalogue is item r + 1.
    ASSERT_EQ(box->count(), 1 + voices.rows());
    EXPECT_EQ(box->itemText(0), "Выберите голос..");
    for (int r = 0; r < voices.rows(); ++r)
        EXPECT_EQ(box->itemText(r + 1), voices.cell(r, 2));
    EXPECT_EQ(box->maxVisibleItems(), 8);
    EXPECT_EQ(box->currentText(), "Муж. 50лет - Ermil") << "the cell's voice is chosen";

    box->setCurrentIndex(4);
    // Qt emits activated() for a user's choice, not for setCurrentIndex(), so the test has to emit
    // it for the choice to reach the cell. Item 4 is voice row 3, because of the prompt.
    Q_EMIT box->activated(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(preset().cell(1, "GSV_Voice"), voices.cell(3, 2));
}

TEST_F(PresetEditorTest, SoundCellOpensTheEffectEditorWhoseSaveWritesTheRow) {
    TForm3& editor = openEditorFor(kRdr2);
    // Written with one decimal on purpose. The sound editor shows it as "1.10", and its save puts
    // that form into the row.
    preset().setCell(2, "GSV_Temp", "1.1");
    editor.gridSelect(9, 2);
    TfFX* fx = f.window->fxEditor();
    ASSERT_TRUE(fx->isVisible());
    // The number in the title counts from 1, so row 2 is №3.
    EXPECT_EQ(fx->windowTitle(), "Настройка: №3 Муж. 50лет - Filipp");
    EXPECT_EQ(fx->source(), TfFX::Source::GSV);
    EXPECT_EQ(fx->ui().capTemp->text(), "1.10");
    EXPECT_EQ(fx->ui().tbTemp->value(), 2);
    // The row's other settings: "95", "-2", gains 1, 0, 0.
    EXPECT_EQ(fx->ui().capVol->text(), "95");
    // The slider moves in steps of 5: 19 * 5 = 95.
    EXPECT_EQ(fx->ui().tbVol->value(), 19);
    EXPECT_EQ(fx->ui().tbPitch->value(), -2);
    EXPECT_EQ(fx->ui().tbFX125hz->value(), 1);
    EXPECT_TRUE(fx->ui().tbFX8khz->isEnabled());

    fx->ui().tbPitch->setValue(3);
    EXPECT_EQ(fx->ui().capPitch->text(), "3");
    fx->ui().Button2->click();
    EXPECT_FALSE(fx->isVisible());
    // Columns 8 to 13 are volume, temperature, pitch and the three gains. Pitch is the one changed
    // here, so the others must come back with their values intact.
    const QStringList row = preset().rowCells(2).mid(8, 6);
    EXPECT_EQ(row, QStringList({"95", "1.10", "3", "1", "0", "0"}));
}

TEST_F(PresetEditorTest, DeletingTheFileReportsEachOutcome) {
    struct Case {
        int game;
        QString title;
        enum { Present, Missing, Locked } file;
        QString message;
        QString setting;
        bool editorStays;
    };
    // The order matters: the last case leaves a folder at Elex's preset path, so the case where
    // nothing is there has to run before it.
    const Case cases[] = {
        {kRdr2, "Red Dead Redemption 2", Case::Present,
         "Файл настроек озвучивания игры Red Dead Redemption 2 удалён", "3", false},
        {kElex, "Elex", Case::Missing, "Файла с настройками игры Elex нет", "2", true},
        // A folder where the file should be cannot be removed as a file,
        // whatever the rights of the user running the test.
        {kElex, "Elex", Case::Locked, "НЕ УДАЛЁН файл Elex настроек озвучивания игры", "4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        if (c.file == Case::Locked) {
            // mkpath() creates the folder named like the file together with one inside it, so it
            // isn't even an empty folder.
            QDir().mkpath(presetFile(c.title) + "/inside");
        }
        TForm3& editor = openEditorFor(c.game);
        // Called directly instead of through the button, which is disabled for a game without a
        // file, and a disabled button ignores click().
        editor.deleteFile();
        EXPECT_EQ(f.messages, QStringList{c.message});
        EXPECT_EQ(f.window->gamesModel().cell(c.game, "GG_Setting"), c.setting);
        EXPECT_EQ(editor.isVisible(), c.editorStays);
        // The button stays enabled only where something is still left to delete.
        EXPECT_EQ(editor.ui().btn_DelFile->isEnabled(), c.file == Case::Locked);
        EXPECT_EQ(QFileInfo::exists(presetFile(c.title)), c.file == Case::Locked);
        EXPECT_EQ(f.window->ui().central->isEnabled(), !c.editorStays);
        // Closing the window by its frame gives the main window back.
        if (c.editorStays) {
            editor.close();
            EXPECT_TRUE(f.window->ui().central->isEnabled());
        }
        f.window.reset();
        f.messages.clear();
    }
}

TEST_F(PresetEditorTest, PresetSavedByALinuxEditorShowsItsRussianTexts) {
    // UTF-8 without a byte-order mark, LF line ends.
    f.folder.write(
        "presets/RUS_Red Dead Redemption 2.csv",
        QString("1^Стража^11^Муж. 50лет - Ermil^100^0^10^стражник,капитан^100^1.00^0^0^0^0\n").toUtf8());
    TForm3& editor = openEditorFor(kRdr2);
    ASSERT_EQ(preset().rows(), 1);
    EXPECT_EQ(preset().cell(0, "GSV_Type"), "Стража");
    EXPECT_EQ(preset().cell(0, "GSV_Voice"), "Муж. 50лет - Ermil") << "the row keeps its voice";
    editor.gridSelect(2, 0);
    EXPECT_EQ(editor.ui().redt_NPC->toPlainText(), "капитан\nстражник");
    // Confirming the untouched panel stores the names in the sorted order it shows, so
    // "стражник,капитан" becomes "капитан,стражник" in the saved line.
    editor.ui().btn1->click();
    editor.ui().btn_SaveFile->click();
    // Saving also brings the file to the editor's own form, with a byte-order mark and CRLF line
    // ends.
    EXPECT_EQ(f.folder.read("presets/RUS_Red Dead Redemption 2.csv"),
              kBom + QString("1^Стража^11^Муж. 50лет - Ermil^100^0^10^капитан,стражник^100^1.00^0^0^0^0\r\n")
                         .toUtf8());
}

TEST_F(PresetEditorTest, DeletingRowsDisablesTheButtonWithTheLastRow) {
    TForm3& editor = openEditorFor(kRdr2);
    const int rows = preset().rows();
    // Row 1 is read next and must exist.
    ASSERT_GE(rows, 2);
    const QString second = preset().cell(1, "GSV_Type");
    // Makes row 0 the current one, which is the row the delete button removes.
    editor.gridSelect(1, 0);
    editor.ui().btn_DelRow->click();
    EXPECT_EQ(preset().rows(), rows - 1);
    EXPECT_EQ(preset().cell(0, "GSV_Type"), second);
    EXPECT_EQ(preset().cell(0, 0), "1") << "rows are renumbered";
    // One row is already gone, so rows - 1 clicks remain. With 3 rows that is 2. No row is
    // selected in between: the selection has to move to a remaining row by itself.
    for (int i = 1; i < rows; ++i)
        editor.ui().btn_DelRow->click();
    EXPECT_EQ(preset().rows(), 0);
    EXPECT_FALSE(editor.ui().btn_DelRow->isEnabled());
}

// The rows of a grid model, columns 0..13 (the preset file's fields).
QVector<QStringList> rowsOf(const core::GridModel& m) {
    QVector<QStringList> rows;
    // Cut to 14 cells so that a model row can be compared directly with a line of the file.
    for (int r = 0; r < m.rows(); ++r)
        rows << m.rowCells(r).mid(0, 14);
    return rows;
}

// The rows of a preset file on disk (none when it is missing).
QVector<QStringList> rowsOfFile(const QString& path) {
    QFile file(path);
    QVector<QStringList> rows;
    if (!file.open(QIODevice::ReadOnly)) return rows;
    QString text = QString::fromUtf8(file.readAll());
    // A mark left after decoding would stick to the first row's number, and "1" would no longer
    // compare equal.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // The line end after the last row leaves an empty part, which would count as an extra row if
    // it were kept. Lines are expected to end in CRLF, as the editor writes them.
    for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts))
        rows << line.split('^');
    return rows;
}

// The editor works on its own rows: what voicing reads and what the file
// holds change only when the editor saves.
TEST_F(PresetEditorTest, EditorRowsReachVoicingAndTheFileOnlyWhenSaved) {
    enum class Then { ThemeChange, CloseDiscard, CloseCancel, CloseSave, FxSaveOnARow };
    struct Case {
        const char* name;
        int game;
        Then then;
        // Replies to the questions the action raises, in order. An empty list means that no
        // question may be asked.
        QList<QMessageBox::StandardButton> answers;
        bool editorOpen;  // after the action
        bool reachesFile; // the edit is in the file (and in voicing) after the action
    };
    const Case cases[] = {
        {"theme chosen in the settings window", kElex, Then::ThemeChange, {}, true, false},
        {"closed, changes discarded", kRdr2, Then::CloseDiscard, {QMessageBox::Discard}, false, false},
        {"close cancelled", kRdr2, Then::CloseCancel, {QMessageBox::Cancel}, true, false},
        {"closed, changes saved", kRdr2, Then::CloseSave, {QMessageBox::Save}, false, true},
        {"sound settings of a row saved in the sound editor", kRdr2, Then::FxSaveOnARow, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = c.game == kElex ? "Elex" : "Red Dead Redemption 2";
        const QString file = presetFile(title);
        const QVector<QStringList> fileBefore = rowsOfFile(file);
        // Kept as bytes, not as rows, so that a case which saves can put the file back exactly.
        const QByteArray bytesBefore =
            QFile::exists(file) ? f.folder.read("presets/RUS_" + title + ".csv") : QByteArray();
        TForm3& editor = openEditorFor(c.game);
        TForm2& w = *f.window;
        // Both models start equal to the file, so a difference found later comes from the edit.
        ASSERT_EQ(rowsOf(editor.rows()), fileBefore);
        ASSERT_EQ(rowsOf(w.presetModel()), fileBefore);

        // The edit: a new row (Elex) or a new type on row 2 (RDR2), or new
        // sound settings through the sound editor.
        if (c.then == Then::FxSaveOnARow) {
            editor.gridSelect(9, 2);
            TfFX* fx = w.fxEditor();
            ASSERT_TRUE(fx->isVisible());
            fx->ui().tbPitch->setValue(3); // the row has -2
            fx->ui().Button2->click();
        } else if (c.game == kElex) {
            editor.ui().btn_AddRow->click();
        } else {
            editor.rows().setCell(1, "GSV_Type", "Стража");
        }
        // Taken before any save. A case that empties an NPC list could not use it for comparison,
        // since the cell would be "" here but "-" in the file.
        const QVector<QStringList> edited = rowsOf(editor.rows());
        // Without a real change the checks below would pass even if edits leaked into voicing or
        // were lost.
        ASSERT_NE(edited, fileBefore);
        EXPECT_TRUE(editor.hasUnsavedChanges());

        f.answers = c.answers;
        switch (c.then) {
        case Then::ThemeChange:
            // The theme is changed while the editor still holds an unsaved row. The preset reload
            // that follows must renew the rows for voicing and leave the editor's alone.
            w.openSettingsWindow(true);
            w.settingsWindow()->checkTheme("Glow");
            MainWindowFixture::processEventsFor(400); // the preset reload timer fires
            break;
        case Then::FxSaveOnARow:
            // Time for a delayed write or reload to show up, if the sound editor's save caused
            // one.
            MainWindowFixture::processEventsFor(200);
            break;
        // The three closing cases take the same path. What sets them apart is the answer given to
        // the question.
        default:
            editor.close();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(editor.isVisible(), c.editorOpen);
        EXPECT_EQ(f.questions.size(), c.answers.size());
        if (!c.answers.isEmpty()) {
            // value(0) returns an empty string when the list is empty, so a missing question fails
            // the test instead of crashing it.
            EXPECT_EQ(f.questions.value(0), kSaveChangesQuestion);
        }
        if (c.editorOpen) {
            EXPECT_EQ(rowsOf(editor.rows()), edited) << "the editor keeps its rows";
        }
        const QVector<QStringList> expected = c.reachesFile ? edited : fileBefore;
        EXPECT_EQ(rowsOfFile(file), expected);
        EXPECT_EQ(rowsOf(w.presetModel()), expected) << "voicing reads the saved rows only";
        EXPECT_EQ(w.ui().central->isEnabled(), !c.editorOpen);

        // Opened again, the editor shows the file.
        if (!c.editorOpen) {
            // Closing hides the editor without destroying it, so the reference stays usable and
            // the reopened editor is the same object.
            w.GridGamesSelect(kSettingsColumn, c.game);
            EXPECT_EQ(rowsOf(editor.rows()), expected);
        }
        f.window.reset();
        f.messages.clear();
        f.questions.clear();
        // The last case uses the same game and has to start from the shipped rows, not from the
        // saved edit.
        if (c.reachesFile) f.folder.write("presets/RUS_" + title + ".csv", bytesBefore);
    }
}

TEST_F(PresetEditorTest, FieldSeparatorInATypeOrNpcNameIsRefusedWithAMessage) {
    TForm3& editor = openEditorFor(kRdr2);
    const QString typeBefore = preset().cell(0, "GSV_Type");
    // Typed into the type cell's in-place editor and handed to the cell, as
    // confirming the edit does.
    GridView* grid = editor.grid();
    // Starts in-place editing, which puts a line edit into the grid's viewport, where the next
    // line finds it.
    grid->edit(grid->model()->index(0, 1));
    auto* line = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText("Стража^Город");
    Q_EMIT grid->itemDelegateForColumn(1)->commitData(line);
    // Lets pending events run, so that a message posted after the commit is in the list before it
    // is compared.
    MainWindowFixture::processEventsFor(100);
    EXPECT_EQ(preset().cell(0, "GSV_Type"), typeBefore);
    EXPECT_EQ(f.messages, QStringList{presetCellRefusal()});

    // An NPC name: the panel stays open with the names to mend.
    f.messages.clear();
    editor.gridSelect(2, 0);
    editor.ui().redt_NPC->setPlainText("страж^ник");
    editor.ui().btn1->click();
    MainWindowFixture::processEventsFor(100);
    EXPECT_TRUE(editor.ui().pnl_ListNPC->isVisible());
    EXPECT_NE(preset().cell(0, "GSV_SpisokNPC"), "страж^ник");
    EXPECT_EQ(f.messages, QStringList{presetCellRefusal()});
}

TEST_F(PresetEditorTest, EscClosesTheNpcPanelThenTheEditor) {
    TForm3& editor = openEditorFor(kRdr2);
    // Esc is the window's: it reaches the window that has the keyboard.
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.gridSelect(2, 0);
    ASSERT_TRUE(editor.ui().pnl_ListNPC->isVisible());
    // The key goes to the text field that has the input, yet it must close the panel without
    // ending the whole editor.
    QTest::keyClick(editor.ui().redt_NPC, Qt::Key_Escape);
    EXPECT_FALSE(editor.ui().pnl_ListNPC->isVisible());
    EXPECT_TRUE(editor.isVisible());
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(f.questions.isEmpty()) << "nothing changed, nothing asked";
    EXPECT_TRUE(f.window->ui().central->isEnabled());
}

TEST_F(PresetEditorTest, RescaleSetsTheEditorsGridPanelAndPictures) {
    TForm3& editor = openEditorFor(kRdr2);
    editor.rescaleEditorHalf(1.5, true);
    GridView* grid = editor.grid();
    // Expected widths at scale 1.5, one for each of the columns 0 to 13 in grid order.
    const int widths[] = {38, 120, 110, 210, 8, 8, 105, 285, 82, 82, 75, 82, 68, 68};
    for (int c = 0; c < 14; ++c) {
        if (grid->isColumnHidden(c)) continue;
        // The table's width, or wider where the caption needs it.
        EXPECT_EQ(grid->columnWidth(c), std::max(widths[c], grid->captionWidthPx(c))) << c;
    }
    EXPECT_EQ(grid->rowHeightPx(), 32);
    EXPECT_EQ(grid->presentation()->imageSize(), 48);
    // The NPC panel is placed relative to the grid, so both must move together when the scale
    // changes.
    EXPECT_EQ(editor.ui().pnl_ListNPC->pos(), grid->pos() + QPoint(360, 0));
    EXPECT_EQ(editor.ui().btn_SaveFile->iconSize(), QSize(36, 36));
}

} // namespace
} // namespace glx::ui::test
