/*
 * Adds five buttons to the main window for the games the player makes and carries out what they
 * ask for: create, change, delete, export and import. A click checks the current selection, gets a
 * file or a confirmation where one is needed, then works on the profile file. When the set of
 * games has changed, reloadGames reads the list again and restores a selection. The button states
 * are recomputed from the games list and its selected row, not stored, so updateButtons has to run
 * after a change to either.
 */
#include "ui/player_games_actions.h"

#include "core/game_files.h"
#include "scan/player_games.h"
#include "ui/grid_view.h"
#include "ui/main_window.h"
#include "ui/player_profile_window.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

namespace glx::ui {
namespace {

const QString kProfileFilter = QStringLiteral("Профиль игры (*.profile);;Все файлы (*)");

// The parent owns the button and deletes it. show() is needed because a child added to an already
// visible parent stays hidden until it is shown.
QPushButton* makeButton(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->show();
    return b;
}

} // namespace

// Being a QObject child of the form, this object is destroyed with it, which keeps the m_form
// reference valid for the slots below.
PlayerGamesActions::PlayerGamesActions(TForm2& form) : QObject(&form), m_form(form) {
    QWidget* central = form.ui().central;
    // Beside the "Найдено игр" label under the games list, and right of the
    // window-search group; the second row runs on under the game's own panel
    // (its check boxes and buttons must stay clickable) and above the Start
    // button, so every caption has its whole width.
    constexpr int kSecondRowY = 424;
    constexpr int kSecondRowHeight = 22;
    m_add = makeButton(central, "btn_add_game", {110, 355, 110, 25}, QStringLiteral("Добавить игру…"));
    m_edit = makeButton(central, "btn_edit_game", {224, 355, 130, 25}, QStringLiteral("Изменить…"));
    // The zero width is a placeholder: the loop below sets the real geometry once the caption can
    // be measured with the button's own font.
    m_delete = makeButton(central, "btn_delete_game", {223, kSecondRowY, 0, kSecondRowHeight},
                          QStringLiteral("Удалить"));
    m_export = makeButton(central, "btn_export_game", {0, kSecondRowY, 0, kSecondRowHeight},
                          QStringLiteral("Экспорт…"));
    m_import = makeButton(central, "btn_import_game", {0, kSecondRowY, 0, kSecondRowHeight},
                          QStringLiteral("Импорт…"));
    int x = 223;
    for (QPushButton* b : {m_delete, m_export, m_import}) {
        // The caption gets 24 pixels of padding, but the button is never narrower than 74. A
        // 60-pixel caption gives a width of 84, so the next button starts at 223 + 84 + 4 = 311; a
        // 40-pixel one gives 74 and a start of 301.
        const int width = std::max(74, b->fontMetrics().horizontalAdvance(b->text()) + 24);
        b->setGeometry(x, kSecondRowY, width, kSecondRowHeight);
        x += width + 4;
    }

    // The four callbacks get their dialogs here, and the actions below go through them alone, so
    // replacing one changes how an action asks without touching its logic. An empty path means the
    // user cancelled.
    chooseExportFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(&m_form, QStringLiteral("Экспорт профиля игры"), suggested,
                                            kProfileFilter);
    };
    chooseImportFile = [this] {
        return QFileDialog::getOpenFileName(&m_form, QStringLiteral("Импорт профиля игры"),
                                            QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
                                            kProfileFilter);
    };
    // "No" is the default button, so pressing Enter by reflex neither deletes nor overwrites a
    // profile.
    ask = [this](const QString& question) {
        return QMessageBox::question(&m_form, QStringLiteral("Glossivox"), question,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    tell = [this](const QString& message) {
        QMessageBox::information(&m_form, QStringLiteral("Glossivox"), message);
    };

    connect(m_add, &QPushButton::clicked, this, [this] { addGame(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { editGame(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteGame(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportGame(); });
    connect(m_import, &QPushButton::clicked, this, [this] { importGame(); });
    // Selection changes come from the games list; its enabled state from Start/Stop.
    connect(form.ui().GridGames, &QAbstractItemView::pressed, this, [this] { updateButtons(); });
    form.ui().GridGames->installEventFilter(this);
    updateButtons();
}

// Installed on the games list only. The event is looked at and passed on to the base class, not
// consumed, so the list still handles its own enabled change.
bool PlayerGamesActions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) updateButtons();
    return QObject::eventFilter(watched, event);
}

// Returns the title from the selected row only when it belongs to an installed player-made game,
// otherwise an empty string. updateButtons and the actions share this test.
QString PlayerGamesActions::selectedPlayerGame() const {
    const QString title = m_form.gamesModel().cell(m_form.sys().Select_Games, QStringLiteral("GG_Game"));
    const scan::PlayerGame* game = scan::findPlayerGame(title);
    return game && game->installed ? title : QString();
}

void PlayerGamesActions::updateButtons() {
    const bool listEnabled = m_form.ui().GridGames->isEnabled();
    const bool player = !selectedPlayerGame().isEmpty();
    m_add->setEnabled(listEnabled);
    m_import->setEnabled(listEnabled);
    m_edit->setEnabled(listEnabled && player);
    m_delete->setEnabled(listEnabled && player);
    m_export->setEnabled(listEnabled && player);
}

// Loads the table into the model, then picks the row to select. If loading fails, the error goes
// to the log and the selection and buttons are left alone.
void PlayerGamesActions::reloadGames(const QString& title) {
    core::GridModel& games = m_form.gamesModel();
    const core::GamesLoadResult result =
        scan::loadGamesList(games, core::gamesTablePath(), m_form.sys().LangVoice,
                            [this](const QString& line) { m_form.append(line); });
    if (!result.ok) {
        m_form.append(result.error);
        return;
    }
    m_form.ui().lbl_comment->setText(result.comment);
    m_form.ui().lbl_comment->adjustSize();
    // Without a matching title the old row number is kept, limited to the new table. With row 5
    // selected and 3 rows left, row 2 is taken; an empty table gives 0, since the upper limit
    // never drops below 0.
    int row = std::clamp(m_form.sys().Select_Games, 0, std::max(0, games.rows() - 1));
    for (int r = 0; r < games.rows(); ++r)
        if (!title.isEmpty() && games.cell(r, QStringLiteral("GG_Game")) == title) row = r;
    gridStyling(*m_form.ui().GridGames);
    m_form.GridGamesSelect(1, row);
    m_form.ui().GridGames->scrollTo(m_form.ui().GridGames->model()->index(row, 1));
    updateButtons();
}

void PlayerGamesActions::openMaker(std::optional<scan::PlayerProfileData> existing) {
    // Window-modal and not exec(): taking the screenshot hides the window
    // for a moment, which would end a nested exec() loop.
    auto* window = new PlayerProfileWindow(&m_form, std::move(existing));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The mode is read from the window title now and captured by value, because `existing` has
    // already been moved into the window.
    const bool adding = !window->windowTitle().startsWith(QLatin1String("Изменить"));
    // The window is still alive in this handler: WA_DeleteOnClose deletes it later from the event
    // loop, so savedTitle() can be read.
    connect(window, &QDialog::accepted, this, [this, window, adding] {
        const QString title = window->savedTitle();
        m_form.append(adding ? QStringLiteral("Игра \"%1\" добавлена: профиль %2")
                                   .arg(title, scan::playerProfilePath(title))
                             : QStringLiteral("Профиль игры \"%1\" сохранён").arg(title));
        reloadGames(title);
    });
    window->open();
}

void PlayerGamesActions::addGame() {
    openMaker(std::nullopt);
}

// Public, so it can be called while its button is off; the null check then ends it without opening
// a window.
void PlayerGamesActions::editGame() {
    const scan::PlayerGame* game = scan::findPlayerGame(selectedPlayerGame());
    if (game) openMaker(game->data);
}

void PlayerGamesActions::deleteGame() {
    const QString title = selectedPlayerGame();
    const scan::PlayerGame* game = scan::findPlayerGame(title);
    if (!game) return;
    if (!ask(QStringLiteral("Удалить игру «%1» из списка?\nФайл её профиля будет удалён; настройки голосов и "
                            "словарь игры останутся.")
                 .arg(title)))
        return;
    if (!QFile::remove(game->path)) {
        tell(QStringLiteral("Не удаётся удалить файл \"%1\".").arg(game->path));
        return;
    }
    m_form.append(QStringLiteral("Игра \"%1\" удалена из списка").arg(title));
    // No title is passed, so the selection stays at the same row number, where the following game
    // has moved up, or goes to the last row.
    reloadGames({});
}

void PlayerGamesActions::exportGame() {
    const scan::PlayerGame* game = scan::findPlayerGame(selectedPlayerGame());
    if (!game) return;
    const QString suggested = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + u'/' +
                              QFileInfo(game->path).fileName();
    const QString target = chooseExportFile(suggested);
    if (target.isEmpty()) return;
    // Choosing the game's own profile file as the target ends the export quietly, before anything
    // is written over it.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(game->path).absoluteFilePath()) return;
    QString error;
    if (!scan::writePlayerProfile(target, game->data, &error)) {
        tell(QStringLiteral("Профиль не сохранён: ") + error);
        return;
    }
    m_form.append(QStringLiteral("Профиль игры \"%1\" сохранён в %2").arg(game->data.title, target));
}

// The file is read completely before anything is installed, so an unreadable profile changes
// nothing in the list.
void PlayerGamesActions::importGame() {
    const QString source = chooseImportFile();
    if (source.isEmpty()) return;
    scan::PlayerProfileData data;
    QString line;
    if (!scan::readPlayerProfile(source, data, &line)) {
        m_form.append(line);
        tell(line);
        return;
    }
    // The destination follows from the title inside the profile, not from the name of the chosen
    // file, so a renamed file still meets the existing game of that title.
    const QString target = scan::playerProfilePath(data.title);
    // Never overwrite without asking: the player's own profile of that game may differ.
    if (QFileInfo::exists(target) &&
        !ask(QStringLiteral("Игра «%1» уже есть. Заменить её профиль импортированным?").arg(data.title)))
        return;
    QString error;
    if (!scan::installPlayerProfile(data, &error)) {
        tell(QStringLiteral("Профиль не импортирован: ") + error);
        return;
    }
    m_form.append(QStringLiteral("Игра \"%1\" импортирована из %2").arg(data.title, source));
    reloadGames(data.title);
}

} // namespace glx::ui
