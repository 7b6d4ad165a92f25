#pragma once

#include "scan/player_profile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;

namespace glx::ui {

class TForm2;

// The buttons under the games list for the games the player makes:
// "Добавить игру…", "Изменить…", "Удалить", "Экспорт…", "Импорт…". They
// follow the games list's enabled state (off while a scan runs); the three
// that act on one game are on only while a player-made game is selected.
// UI thread only; a child of the main window.
class PlayerGamesActions : public QObject {
    Q_OBJECT
public:
    explicit PlayerGamesActions(TForm2& form);

    void addGame();
    void editGame();
    void deleteGame();
    void exportGame();
    void importGame();

    // Reads the games list again (table and profile files) and selects `title`
    // when it is listed.
    void reloadGames(const QString& title);
    void updateButtons();

    // File choices, questions and messages; dialogs unless replaced (tests).
    std::function<QString(const QString& suggested)> chooseExportFile;
    std::function<QString()> chooseImportFile;
    std::function<bool(const QString& question)> ask;
    std::function<void(const QString& message)> tell;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString selectedPlayerGame() const;
    void openMaker(std::optional<scan::PlayerProfileData> existing);

    TForm2& m_form;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_export;
    QPushButton* m_import;
};

} // namespace glx::ui
