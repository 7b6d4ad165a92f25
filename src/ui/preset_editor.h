#pragma once

#include "core/grid_model.h"
#include "ui/preset_editor_ui.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace glx::ui {

class TForm2;

inline const QString kChooseVoice = QStringLiteral("Выберите голос..");

inline const QString kSaveChangesQuestion = QStringLiteral("Сохранить изменения?");

// The voice preset editor: the selected game's preset rows, the NPC list
// panel, adding and deleting rows, saving and deleting the game's preset
// file.
//
// The editor works on its own copy of the rows, read from the file when it
// opens: voicing keeps reading the main window's rows, which change only
// when the file is saved. A dialog modal for the main window, which it
// stays above; UI thread only. While it is open the main window is disabled
// under its dim overlay; every way of leaving it calls
// TForm2::presetEditorClosed().
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(TForm2& mainWindow);
    ~TForm3() override;

    const PresetEditorUi& ui() const { return m_ui; }
    // The rows being edited (the editor's own copy).
    core::GridModel& rows() { return m_rows; }
    // True while the rows differ from those last read or saved.
    bool hasUnsavedChanges() const;
    GridView* grid() const { return m_ui.GridSetVoice; }
    // The last selected row (-1 before any selection).
    int editorRow() const { return m_editorRow; }

    // Steps 2 and 3 of opening for `gameTitle`: the rows are read from the
    // game's preset file (none: the grid is empty), the file buttons follow
    // the file's existence and the caption names the game. Placing and
    // showing is the caller's.
    void prepareFor(const QString& gameTitle);

    // The editor half of the rescale pass at scale `z`; `highDpi` picks the
    // 48-pixel pictures.
    void rescaleEditorHalf(double z, bool highDpi);

    // Handlers (also reached through the grid and the buttons).
    void gridSelect(int column, int row);
    void npcPanelOk();
    void npcPanelCancel();
    void addRow();
    void deleteRow();
    // Saves the rows and closes the editor; false (editor still open) when
    // the file could not be written or a cell holds what it cannot.
    bool saveFile();
    void deleteFile();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadRows();
    void rememberSavedRows();
    // Refuses a text for a cell of the file: false, with a message, when it
    // holds the file's field separator or a line break.
    bool acceptCellText(const QString& text);
    void setFileButtonsEnabled(bool enabled);
    void leave(); // focus to btn_none, main window back, editor hidden
    QString presetPath() const;
    void setGameSetting(const QString& ifStatus0, const QString& ifStatus1);
    void presetTest(int row);

    TForm2& m_main;
    core::GridModel m_rows;
    QVector<QStringList> m_savedRows; // the rows as last read or saved
    PresetEditorUi m_ui;
    int m_editorRow = -1;
};

// Message for a text that a cell of the preset file cannot hold.
QString presetCellRefusal();

// Style sheet of the editor grid's header at `pointSize`.
QString editorHeaderStyleSheet(double pointSize);

// The NPC list of a preset row as the panel shows it: entries between
// commas, empty ones skipped, sorted alphabetically without regard to case,
// one per line.
QString npcListToLines(const QString& list);
// The panel's lines back into a list: non-blank lines joined by ",".
QString npcLinesToList(const QString& lines);

} // namespace glx::ui
