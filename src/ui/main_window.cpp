// Behaviour of the main window: the log, the game view, grids, the search
// mode buttons, the theme application and the one-shot timers.
#include "ui/main_window.h"

#include "core/game_files.h"
#include "core/paths.h"
#include "core/preset_file.h"
#include "core/ui_dispatcher.h"
#include "ui/grid_view.h"
#include "ui/key_state.h"
#include "ui/settings_window.h"
#include "ui/visual_styles.h"
#include "ui/window_scan_host.h"
#include "ui/player_games_actions.h"
#include "voice/audio/audio_engine.h"
#include "voice/bundled_server.h"
#include "voice/download_voice.h"
#include "voice/playback_worker.h"
#include "voice/voice_pipeline.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

namespace glx::ui {
namespace {

QTimer* oneShot(QObject* parent, const char* name, int intervalMs) {
    auto* t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    t->setInterval(intervalMs);
    t->setSingleShot(true);
    return t;
}

// Which game panel a game shows (exact titles).
const char* panelForGame(const QString& game) {
    if (game == QLatin1String("Divinity - Original Sin") ||
        game == QLatin1String("Divinity - Original Sin 2"))
        return "pnl_DOS";
    if (game == QLatin1String("Neverwinter Nights Enhanced Edition")) return "pnl_Neverwinter";
    if (game == QLatin1String("Fallout 4")) return "pnl_BethINI";
    if (game == QLatin1String("Dying Light")) return "pnl_DyingLight";
    if (game == QLatin1String("The Elder Scrolls Online")) return "pnl_modTESO";
    return nullptr;
}

} // namespace

TForm2::TForm2(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)), m_gamesModel(core::gridGamesColumns()),
      m_voiceModel(core::gridVoiceColumns()), m_presetModel(core::gridSetVoiceColumns(true)),
      m_dispatcher(new core::UiDispatcher(this)), m_tmrChangeTheme(oneShot(this, "tmr_ChangeTheme", 1)),
      m_tmrLoadPresetToGrid(oneShot(this, "tmr_LoadPresetToGrid", 100)) {
    m_ui.setupUi(this, m_gamesModel, m_voiceModel, m_presetModel);
    connectHandlers();
    formCreate();
    new PlayerGamesActions(*this); // the buttons for the player's own games
    if (m_options.installScanLoop) m_scanHost = std::make_unique<WindowScanHost>(*this);
}

TForm2::~TForm2() {
    formClose();
    // The views go first: they refer to the models, which are members.
    delete takeCentralWidget();
}

void TForm2::connectHandlers() {
    // The info pages are plain documents: each load takes the visual style's
    // background and text colours.
    connect(m_ui.Chromium1, &QWebEngineView::loadFinished, this,
            [this] { styleWebPage(*m_ui.Chromium1->page()); });
    connect(m_ui.rb_po_nazvaniyu_okna, &QRadioButton::clicked, this, [this] { setSearchMode(1); });
    connect(m_ui.rb_po_nazvaniyu_processa, &QRadioButton::clicked, this, [this] { setSearchMode(2); });
    connect(m_ui.rb_scan_vsego_okna, &QRadioButton::clicked, this, [this] { setSearchMode(3); });
    connect(m_ui.cb_gamepad, &QCheckBox::toggled, this, [this](bool checked) {
        if (!checked) m_ui.cb_DOS1_2players->setChecked(false);
        m_ui.cb_DOS1_2players->setEnabled(checked);
    });
    connect(m_ui.TsBtn_Start, &QPushButton::clicked, this, [this] { clickStartStop(); });
    connect(m_tmrChangeTheme, &QTimer::timeout, this, [this] { onChangeThemeTimer(); });
    connect(m_tmrLoadPresetToGrid, &QTimer::timeout, this, [this] { onLoadPresetTimer(); });
    connectActions();
}

void TForm2::setStartStopHandler(std::function<void()> handler) {
    m_startStopHandler = std::move(handler);
}

void TForm2::clickStartStop() {
    runStartStop();
}

void TForm2::setSearchMode(int mode) {
    m_sys.TipScanaOkna = static_cast<std::uint8_t>(mode);
}

void TForm2::checkSearchModeButton() {
    QRadioButton* buttons[] = {m_ui.rb_po_nazvaniyu_okna, m_ui.rb_po_nazvaniyu_processa,
                               m_ui.rb_scan_vsego_okna};
    // Auto-exclusive buttons cannot all be cleared; a value outside 1..3
    // must leave none checked.
    for (QRadioButton* b : buttons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
    }
    const int mode = m_sys.TipScanaOkna;
    if (mode >= 1 && mode <= 3) buttons[mode - 1]->setChecked(true);
    for (QRadioButton* b : buttons)
        b->setAutoExclusive(true);
}

void TForm2::showStartupWarning() {
    // Started by the launcher, as intended: nothing to warn about. The mark
    // is not handed on to the programs Murmurix starts.
    const bool fromLauncher = qEnvironmentVariable(core::kStartedByLauncherVariable) == QLatin1String("1");
    qunsetenv(core::kStartedByLauncherVariable);
    if (fromLauncher) return;
    QLabel* info = m_ui.Lbl_info;
    info->setText(kStartupWarning);
    // The label's own style sheet, so that it survives every change of the
    // visual style (an application style sheet re-polishes palettes and
    // fonts set in code).
    const double pt = m_ui.lbl_comment->font().pointSizeF() * 2;
    info->setAutoFillBackground(true); // not transparent
    info->setStyleSheet(
        QStringLiteral("QLabel { background-color: #ff0000; font-family: Tahoma; font-size: %1pt; }")
            .arg(pt));
    info->ensurePolished();
    info->adjustSize();
}

void TForm2::clearStartupWarning() {
    QLabel* info = m_ui.Lbl_info;
    if (info->text() != kStartupWarning) return;
    info->clear();
    info->setStyleSheet(QString());
    info->setAutoFillBackground(false);
    info->adjustSize();
}

void TForm2::append(const QString& line) {
    m_ui.mmo_log->appendPlainText(line);
    // The log also goes to standard error, where a terminal or the session's
    // journal keeps it after the window has closed.
    std::fprintf(stderr, "murmurix: %s\n", qUtf8Printable(line));
}

bool TForm2::logFromAnyThread(const QString& line) {
    return m_dispatcher->invoke([this, line] { append(line); });
}

void TForm2::message(MessageKind kind, const QString& text) {
    showMessageBox(kind, text);
}

void TForm2::showMessageBox(MessageKind kind, const QString& text, const QString& caption) {
    if (m_options.showMessage) {
        m_options.showMessage(kind, text);
        return;
    }
    const QString title = caption.isEmpty() ? windowTitle() : caption;
    if (kind == MessageKind::Error)
        QMessageBox::critical(this, title, text);
    else if (kind == MessageKind::Warning)
        QMessageBox::warning(this, title, text);
    else
        QMessageBox::information(this, title, text);
}

QMessageBox::StandardButton TForm2::ask(QWidget* parent, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
    if (m_options.ask) return m_options.ask(text, buttons);
    QWidget* over = parent ? parent : this;
    return QMessageBox::question(over, over->windowTitle(), text, buttons, defaultButton);
}

int TForm2::choose(const QString& text, const QStringList& items) {
    if (m_options.choose) return m_options.choose(text, items);
    bool ok = false;
    const QString item = QInputDialog::getItem(this, windowTitle(), text, items, 0, false, &ok);
    return ok ? static_cast<int>(items.indexOf(item)) : -1;
}

void TForm2::gameViewRefresh(GridView& target) {
    m_selectedGame = m_gamesModel.cell(m_sys.Select_Games, 1);
    // Every speech request names the selected game by its id as well.
    if (m_voice)
        m_voice->request().setGameId(m_gamesModel.cell(m_sys.Select_Games, QStringLiteral("GG_idGame")));

    // A missing page is not detected: the browser shows what it shows. A
    // title that cannot name a file gives no page at all.
    const QString page = core::gameInfoPagePath(m_selectedGame);
    m_ui.Chromium1->setUrl(page.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromLocalFile(page));

    const char* panel = panelForGame(m_selectedGame);
    for (QFrame* p : m_ui.gamePanels())
        p->setVisible(panel && p->objectName() == QLatin1String(panel));

    // A missing preset file is normal and leaves the grid empty.
    core::loadPreset(*target.source(), core::presetFilePath(m_sys.LangVoice, m_selectedGame));
    gridStyling(target);
}

void TForm2::themeApplication(const QString& name) {
    activateVisualStyle(name); // an unknown style leaves the current one, silently
    styleWebPage(*m_ui.Chromium1->page());
    rowHighlight(*m_ui.GridGames, m_sys.Select_Games);
    m_sys.Theme_name = name;
    m_tmrLoadPresetToGrid->start();
}

QTimer* TForm2::timer(const char* objectName) const {
    return findChild<QTimer*>(QLatin1String(objectName), Qt::FindDirectChildrenOnly);
}

int TForm2::currentDpi() const {
    const QScreen* s = screen();
    return s ? qRound(96.0 * s->devicePixelRatio()) : 96;
}

void TForm2::onChangeThemeTimer() {
    m_tmrChangeTheme->stop();
    // Checking the settings window's button of the saved theme applies it;
    // a name that is none of its buttons leaves the start style.
    settingsWindow()->checkTheme(m_sys.Theme_name);
    m_tmrLoadPresetToGrid->start();
}

void TForm2::onLoadPresetTimer() {
    m_tmrLoadPresetToGrid->stop();
    gameViewRefresh(*m_ui.GridSetVoice);
}

void TForm2::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // A click on this window while a modal window (the preset editor, a
    // question) blocks it may still make it the active window; the keys a
    // person presses next, Esc among them, would then reach no one. The
    // focus goes back to the window that blocks this one.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this || !modal->isVisible()) return;
    QTimer::singleShot(0, modal, [modal] {
        if (!modal->isVisible()) return;
        modal->raise();
        modal->activateWindow();
    });
}

void TForm2::closeEvent(QCloseEvent* event) {
    if (m_scanDepth > 0) {
        // The loop on the stack still uses the dictionaries, the voice
        // pipeline and the audio engine: it is told to stop, and the window
        // closes once the loop has returned.
        m_scan.scanState = kScanOff;
        m_closeRequested = true;
        event->ignore();
        return;
    }
    formClose();
    event->accept();
}

} // namespace glx::ui
