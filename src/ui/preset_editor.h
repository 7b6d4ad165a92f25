#pragma once

#include "ui/preset_editor_ui.h"

#include <QString>
#include <QWidget>

namespace glx::ui {

class TForm2;

inline const QString kChooseVoice = QStringLiteral("Выберите голос..");

// The voice preset editor: the selected game's preset rows (the main
// window's preset model, shown and edited here), the NPC list panel, adding
// and deleting rows, saving and deleting the game's preset file.
//
// A top-level window owned by the main window; UI thread only. While it is
// open the main window is disabled under its dim overlay; every way of
// leaving it calls TForm2::presetEditorClosed().
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(TForm2& mainWindow);

    const PresetEditorUi& ui() const { return m_ui; }
    GridView* grid() const { return m_ui.GridSetVoice; }
    // The last selected row (-1 before any selection).
    int editorRow() const { return m_editorRow; }

    // Steps 2 and 3 of opening for `gameTitle`: the file buttons follow the
    // preset file's existence (no file: the grid is emptied) and the caption
    // names the game. Placing and showing is the caller's.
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
    void saveFile();
    void deleteFile();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setFileButtonsEnabled(bool enabled);
    void leave(); // focus to btn_none, main window back, editor hidden
    QString presetPath() const;
    void setGameSetting(const QString& ifStatus0, const QString& ifStatus1);
    void presetTest(int row);

    TForm2& m_main;
    PresetEditorUi m_ui;
    int m_editorRow = -1;
};

// Style sheet of the editor grid's header at `pointSize`.
QString editorHeaderStyleSheet(double pointSize);

// The NPC list of a preset row as the panel shows it: entries between
// commas, empty ones skipped, sorted alphabetically without regard to case,
// one per line.
QString npcListToLines(const QString& list);
// The panel's lines back into a list: non-blank lines joined by ",".
QString npcLinesToList(const QString& lines);

} // namespace glx::ui
