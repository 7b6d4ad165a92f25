// What the main window does when the person acts on it: the games and voice
// grids, the buttons and game panels, the global hotkey, the screen-scale
// timer with the rescale pass, and the dim overlay under the preset editor.
// Everything here runs on the UI thread.
#include "ui/main_window.h"

#include "capture/scale.h"
#include "core/game_files.h"
#include "core/ini_file.h"
#include "core/paths.h"
#include "ui/dim_overlay.h"
#include "ui/grid_view.h"
#include "ui/image_lists.h"
#include "ui/key_state.h"
#include "ui/neverwinter_ini.h"
#include "ui/preset_editor.h"
#include "ui/window_events.h"
#include "voice/voice_pipeline.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace glx::ui {
namespace {

using capture::roundHalfEven;

constexpr int kGamesColumnWidths[] = {27, 180, 66, 66, 53};
constexpr int kGamesRowHeight = 21;
constexpr double kGamesFontPt = 9.0;
constexpr int kHighDpi = 144;
constexpr int kColumnSettings = 3;          // GG_Setting, "Настройки"
constexpr int kColumnDictionary = 4;        // GG_SlovarGame, "Словарь"
constexpr int kVoiceColumnDictionaries = 6; // GV_Slovari
constexpr int kVoiceColumnTest = 7;         // GV_Test, "Прослушать"
constexpr int kVoiceFirstSoundColumn = 9;
constexpr int kVoiceLastSoundColumn = 14;
constexpr int kGamePanelLeft = 376;
constexpr int kGamePanelTop = 357;
// How often the keyboard is read for the hotkey: a tap of the combination
// lasts at least about 50 ms.
constexpr int kKeySampleMs = 25;

// Addresses of the link buttons: keys of section "Links" in the settings
// file, with these defaults.
struct LinkSetting {
    const char* key;
    const char* fallback;
};
constexpr LinkSetting kYouTube{"UrlYouTube", "https://www.youtube.com/@glossivox"};
constexpr LinkSetting kVk{"UrlVK", "https://vk.com/glossivox"};
constexpr LinkSetting kBethIni{"UrlBethINI", "https://www.nexusmods.com/fallout4/mods/67"};
constexpr LinkSetting kFallout4Video{
    "UrlFallout4SubtitleColour",
    "https://www.youtube.com/results?search_query=fallout+4+subtitle+colour+bethini"};

// Moves the keyboard focus to btn_none whenever a mouse button is released
// over the games grid, so the grid never keeps the focus.
class FocusAwayOnRelease : public QObject {
public:
    FocusAwayOnRelease(QObject* parent, QWidget* target) : QObject(parent), m_target(target) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, m_target, [t = m_target] { t->setFocus(); });
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_target;
};

} // namespace

void TForm2::connectActions() {
    connect(m_ui.GridGames, &QAbstractItemView::pressed, this,
            [this](const QModelIndex& i) { GridGamesSelect(i.column(), i.row()); });
    m_ui.GridGames->viewport()->installEventFilter(new FocusAwayOnRelease(this, m_ui.btn_none));
    connect(m_ui.GridVoice, &QAbstractItemView::pressed, this,
            [this](const QModelIndex& i) { GridVoiceSelect(i.column(), i.row()); });

    connect(m_ui.btn40, &QPushButton::clicked, this,
            [this] { openExternally(core::commonDictionaryPath()); });
    connect(m_ui.btn42, &QPushButton::clicked, this, [this] { openSettingsWindow(true); });
    connect(m_ui.lbl_inf_audioout, &ClickableLabel::clicked, this, [this] { openSettingsWindow(false); });
    connect(m_ui.btn43, &QPushButton::clicked, this, [this] { openFaqWindow(); });

    const auto link = [this](const LinkSetting& s) {
        return [this, s] {
            core::IniFile ini(m_settingsPath);
            ini.load();
            openExternally(
                ini.readString(QStringLiteral("Links"), QLatin1String(s.key), QLatin1String(s.fallback)));
        };
    };
    connect(m_ui.BitBtn5, &QPushButton::clicked, this, link(kYouTube));
    connect(m_ui.BitBtn6, &QPushButton::clicked, this, link(kVk));
    connect(m_ui.btn_fallout4_1, &QPushButton::clicked, this, link(kBethIni));
    connect(m_ui.btn_fallout4_2, &QPushButton::clicked, this, link(kFallout4Video));
    connect(m_ui.btn_DyingLight, &QPushButton::clicked, this,
            [this] { openExternally(core::programPath(QStringLiteral("\\lib\\DyingLight"))); });
    connect(m_ui.btn_modTESO, &QPushButton::clicked, this,
            [this] { openExternally(core::programPath(QStringLiteral("\\lib\\The Elder Scrolls Online"))); });
    connect(m_ui.btn_Neverwinter_v_okne2, &QPushButton::clicked, this,
            [this] { toggleNeverwinterWindowMode(); });

    m_keys = openX11KeyState();
    m_tmrKnopki = new QTimer(this);
    m_tmrKnopki->setObjectName(QStringLiteral("tmr_knopki"));
    m_tmrKnopki->setInterval(100);
    connect(m_tmrKnopki, &QTimer::timeout, this, [this] { hotkeyTick(); });
    m_tmrKeySample = new QTimer(this);
    m_tmrKeySample->setInterval(kKeySampleMs);
    connect(m_tmrKeySample, &QTimer::timeout, this, [this] { hotkeySample(); });
    m_tmrMashtab = new QTimer(this);
    m_tmrMashtab->setObjectName(QStringLiteral("tmr_mashtab"));
    m_tmrMashtab->setInterval(500);
    connect(m_tmrMashtab, &QTimer::timeout, this, [this] { scaleTick(); });
    m_tmrKnopki->start();
    m_tmrKeySample->start();
    m_tmrMashtab->start();
}

void TForm2::openExternally(const QString& pathOrUrl) {
    if (m_externalOpener) {
        m_externalOpener(pathOrUrl);
        return;
    }
    const QUrl url =
        pathOrUrl.contains(QLatin1String("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    if (!QDesktopServices::openUrl(url)) append(QStringLiteral("Не удалось открыть: ") + pathOrUrl);
}

void TForm2::GridGamesSelect(int column, int row) {
    if (row < 0 || row >= m_gamesModel.rows()) return;
    rowHighlight(*m_ui.GridGames, row);
    m_sys.Select_Games = row;
    // Loads the selected game's preset into the preset grid (a missing file
    // leaves it empty) and shows the game's page and panel.
    gameViewRefresh(*m_ui.GridSetVoice);

    if (column == kColumnSettings) {
        showDimOverlay();
        openPresetEditor();
        m_ui.central->setEnabled(false);
        presetEditor()->rescaleEditorHalf(m_sys.Zoom_Table, m_sys.DPI >= kHighDpi);
    } else if (column == kColumnDictionary) {
        const QString path = core::gameDictionaryPath(m_selectedGame);
        if (path.isEmpty())
            append(QStringLiteral("Словарь игры \"%1\" не найден").arg(m_selectedGame));
        else
            openExternally(path);
    }
}

void TForm2::presetEditorClosed() {
    delete m_dimOverlay;
    m_dimOverlay = nullptr;
    m_ui.central->setEnabled(true);
}

void TForm2::showDimOverlay() {
    delete m_dimOverlay;
    QWidget* client = m_ui.central;
    const QImage picture = dimOverlayImage(client->grab().toImage());
    auto* overlay = new QLabel(client);
    overlay->setObjectName(QStringLiteral("pnl_dim"));
    overlay->hide();
    overlay->setGeometry(client->rect());
    overlay->setScaledContents(true);
    overlay->setPixmap(QPixmap::fromImage(picture));
    overlay->raise();
    overlay->show();
    m_dimOverlay = overlay;
}

void TForm2::GridVoiceSelect(int column, int row) {
    if (!m_voice || row < 0 || row >= m_voiceModel.rows() || row >= m_voice->catalogue().size()) return;
    const voice::TArrVoices& entry = m_voice->catalogue().at(row);
    const bool yandex = entry.Vendor == QLatin1String("Yandex");

    rowHighlight(*m_ui.GridVoice, row);
    m_sys.Select_Voice = m_voiceModel.cell(row, 0).toInt() - 1;

    if (column >= kVoiceFirstSoundColumn && column <= kVoiceLastSoundColumn) openFxEditorForVoice(row);
    if (column == kVoiceColumnDictionaries && yandex) openExternally(core::commonDictionaryPath());
    if (column == kVoiceColumnTest) {
        m_voice->stopAndClear();
        if (yandex) m_voice->queueTestPhrase(entry.Voice, entry.Vendor, entry.soundSettings());
    }
}

void TForm2::hotkeyTick() {
    const HotkeyReading seen = m_hotkeyWatch.takeSeen();
    paintHotkeyIndicators(seen.ctrl, seen.alt, seen.key);
}

void TForm2::hotkeySample() {
    if (!m_keys) return;
    m_keys->sample();
    HotkeyReading r;
    r.ctrl = m_keys->down(kVkControl);
    r.alt = m_keys->down(kVkMenu);
    r.key = m_sys.Key != 0 && m_keys->down(m_sys.Key);
    // A press while the settings window tries keys out lights the
    // indicators only, and is not kept for later.
    if (!m_hotkeyWatch.feed(r) || !m_hotkeyEnabled) return;
    reportEvent(QStringLiteral("hotkey Ctrl+Alt+%1").arg(m_sys.cbb_key));
    // Run from the event loop, not inside this timer's slot: a Start runs
    // the scan loop inside the handler, and a timer whose slot is still on
    // the stack is not fired again, so the next press could not stop it.
    QTimer::singleShot(0, this, [this] { runStartStop(); });
}

void TForm2::setKeyStateSource(std::unique_ptr<KeyStateSource> keys) {
    m_keys = std::move(keys);
    m_hotkeyWatch = {};
}

void TForm2::dpiChanged(int dpi) {
    // The info page needs no zoom of its own: Qt lays web pages out at the
    // screen's device-pixel ratio, also after it changed.
    m_sys.DPI = dpi;
}

void TForm2::scaleTick() {
    // Qt reports a new scale through the screen the window is on; it is read
    // here, where the rescale pass looks for a change anyway.
    const int dpi = currentDpi();
    if (dpi != m_sys.DPI) dpiChanged(dpi);
    if (m_sys.DPI == m_sys.DPI_old) return;
    m_sys.DPI_old = m_sys.DPI;
    const double s = m_ui.lbl_metka_1053x789->x() / 1053.0;
    if (m_sys.FormWidthStart > 0)
        m_sys.Zoom_Table = static_cast<double>(frameGeometry().width()) / m_sys.FormWidthStart;
    const bool highDpi = m_sys.DPI >= kHighDpi;
    rescaleGamesHalf(highDpi, m_scan.scanState == kScanOff);
    if (m_presetEditor) m_presetEditor->rescaleEditorHalf(m_sys.Zoom_Table, highDpi);
    for (QFrame* p : m_ui.gamePanels())
        p->move(roundHalfEven(kGamePanelLeft * s), roundHalfEven(kGamePanelTop * s));
}

void TForm2::rescaleGamesHalf(bool highDpi, bool scanOff) {
    GridView& grid = *m_ui.GridGames;
    const double z = m_sys.Zoom_Table;
    grid.setHeaderHeight(roundHalfEven(kGamesRowHeight * z));
    grid.setRowHeight(roundHalfEven(kGamesRowHeight * z));
    QFont f = grid.presentation()->cellFont();
    f.setPointSizeF(roundHalfEven(kGamesFontPt * z));
    grid.presentation()->setCellFont(f);
    for (int c = 0; c < static_cast<int>(std::size(kGamesColumnWidths)); ++c)
        grid.setColumnWidth(c, roundHalfEven(kGamesColumnWidths[c] * z));
    const int imagePx = highDpi ? kImageSize150 : kImageSize100;
    grid.presentation()->setImageSize(imagePx);
    m_ui.TsBtn_Start->setIcon(QIcon(imageListPicture(ImageList::Common, scanOff ? 5 : 4, imagePx)));
    // The size is in device-independent pixels, which Qt already scales:
    // the larger picture only gives the glyph its sharpness.
    m_ui.TsBtn_Start->setIconSize(QSize(kImageSize100, kImageSize100));
}

void TForm2::toggleNeverwinterWindowMode() {
    const QStringList files = neverwinterIniFiles();
    if (files.isEmpty()) {
        message(MessageKind::Plain, QStringLiteral("файл настроек игры Neverwinter отсутствует"));
        return;
    }
    QString path = files.constFirst();
    if (files.size() > 1) {
        // The native game and the one run through Wine or Proton each keep
        // their own file: the person says which game is meant.
        const int i = choose(QStringLiteral("Найдено несколько файлов настроек игры Neverwinter "
                                            "(Linux-версия и версия для Windows через Wine/Proton). "
                                            "Какой изменить?"),
                             files);
        if (i < 0 || i >= files.size()) return;
        path = files[i];
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        message(MessageKind::Error, QStringLiteral("Не удаётся прочитать файл %1").arg(path));
        return;
    }
    // Bytes, not text: whatever the file's encoding and line ends, only the
    // value changes.
    QByteArray bytes = f.readAll();
    f.close();
    if (!bytes.contains("FullScreen=")) {
        message(MessageKind::Plain,
                QStringLiteral(
                    "файл настроек игры Neverwinter НЕ изменён из-за отстутствия параметра FullScreen"));
        return;
    }
    QString done;
    QString caption;
    if (!bytes.contains("FullScreen=1")) {
        bytes.replace("FullScreen=0", "FullScreen=1");
        done = QStringLiteral("Теперь игра Neverwinter запустится в полноэкранном режиме");
        caption = kNeverwinterOfferWindowed;
    } else {
        bytes.replace("FullScreen=1", "FullScreen=0");
        done = QStringLiteral("Теперь игра Neverwinter запустится в оконном режиме");
        caption = kNeverwinterOfferFullScreen;
    }
    // The game's own settings: replaced whole or not at all.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) < 0 || !out.commit()) {
        message(MessageKind::Error, QStringLiteral("Не удаётся записать файл %1").arg(path));
        return;
    }
    message(MessageKind::Plain, done);
    m_ui.btn_Neverwinter_v_okne2->setText(caption);
}

void TForm2::runStartStop() {
    if (!m_startStopHandler || m_closed) return;
    if (m_scanDepth > 0 && m_scan.scanState == kScanOff) {
        // A stopped loop is still finishing its cycle further down the
        // stack. Starting a second loop inside it would run two loops over
        // the same state; the Start waits until the first has returned (a
        // second click before then takes it back).
        m_startPending = !m_startPending;
        return;
    }
    if (m_closeRequested) return;
    ++m_scanDepth;
    m_startStopHandler();
    --m_scanDepth;
    if (m_scanDepth > 0) return;
    if (m_closeRequested) {
        QTimer::singleShot(0, this, [this] { close(); });
    } else if (m_startPending) {
        m_startPending = false;
        QTimer::singleShot(0, this, [this] { clickStartStop(); });
    }
}

} // namespace glx::ui
