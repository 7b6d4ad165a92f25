// The main window's controls and their places; behaviour is in main_window.cpp.
#include "ui/main_window_ui.h"

#include "core/grid_model.h"
#include "ui/grid_view.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWebEngineView>

namespace glx::ui {
namespace {

// Client area at 96 DPI.
constexpr int kClientWidth = 1042;
constexpr int kClientHeight = 501;
constexpr QSize kGamePanelSize(372, 66);
// Where the game panels sit once placed below the browser.
constexpr QPoint kGamePanelPos(376, 357);

template <typename W> W* make(QWidget* parent, const char* name, const QRect& geometry = {}) {
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    if (geometry.isValid()) w->setGeometry(geometry);
    return w;
}

QLabel* label(QWidget* parent, const char* name, const QPoint& pos, const QString& text) {
    auto* l = make<QLabel>(parent, name);
    l->setText(text);
    l->move(pos);
    l->adjustSize();
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* b = make<QPushButton>(parent, name, geometry);
    b->setText(text);
    return b;
}

QFrame* gamePanel(QWidget* parent, const char* name) {
    auto* p = make<QFrame>(parent, name, QRect(kGamePanelPos, kGamePanelSize));
    // Lime whatever the visual style: the style paints only the border.
    p->setProperty("glxGamePanel", true);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, kLime);
    pal.setColor(QPalette::WindowText, QColor(Qt::black));
    p->setPalette(pal);
    p->hide();
    return p;
}

} // namespace

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void MainWindowUi::setupUi(QMainWindow* window, core::GridModel& games, core::GridModel& voices,
                           core::GridModel& preset) {
    window->setObjectName(QStringLiteral("TForm2"));
    window->setWindowTitle(QStringLiteral("Glossivox v1.7.46"));
    QFont windowFont(QStringLiteral("Segoe UI"), 9);
    window->setFont(windowFont);

    central = new QWidget(window);
    central->setObjectName(QStringLiteral("TForm2_client"));
    central->setFixedSize(kClientWidth, kClientHeight);
    window->setCentralWidget(central);

    Lbl_info = make<QLabel>(central, "Lbl_info");
    Lbl_info->setFont(QFont(QStringLiteral("Tahoma"), 8));
    Lbl_info->move(8, 8);
    lbl_windgame = label(central, "lbl_windgame", {755, 6}, QStringLiteral("Окно игры: "));

    GridGames = new GridView(&games, central);
    GridGames->setObjectName(QStringLiteral("GridGames"));
    GridGames->setGeometry(8, 60, 346, 291);
    GridGames->setHeaderHeight(30);
    GridGames->setRowHeight(27);
    GridGames->presentation()->setColumnImageList(games.columnIndex(QStringLiteral("GG_Setting")),
                                                  ImageList::Game);
    GridGames->presentation()->setColumnImageList(games.columnIndex(QStringLiteral("GG_SlovarGame")),
                                                  ImageList::Common);

    GridVoice = new GridView(&voices, central);
    GridVoice->setObjectName(QStringLiteral("GridVoice"));
    GridVoice->setGeometry(8, 60, 346, 291);
    GridVoice->setHeaderHeight(40);
    GridVoice->hide();

    GridSetVoice = new GridView(&preset, central);
    GridSetVoice->setObjectName(QStringLiteral("GridSetVoice"));
    GridSetVoice->setGeometry(8, 60, 346, 291);
    GridSetVoice->hide();

    Chromium1 = make<QWebEngineView>(central, "Chromium1", QRect(376, 60, 371, 291));
    Chromium1->setUrl(QUrl(QStringLiteral("about:blank")));

    lbl_comment = label(central, "lbl_comment", {7, 357}, QStringLiteral("Найдено игр: "));

    grp1 = make<QGroupBox>(central, "grp1", QRect(2, 390, 215, 105));
    grp1->setTitle(QStringLiteral("Поиск окна с игрой:"));
    rb_po_nazvaniyu_okna = make<QRadioButton>(grp1, "rb_po_nazvaniyu_okna", QRect(10, 22, 200, 22));
    rb_po_nazvaniyu_okna->setText(QStringLiteral("По названию окна"));
    rb_po_nazvaniyu_okna->setChecked(true);
    rb_po_nazvaniyu_processa = make<QRadioButton>(grp1, "rb_po_nazvaniyu_processa", QRect(10, 49, 200, 22));
    rb_po_nazvaniyu_processa->setText(QStringLiteral("По названию окна и процесса"));
    rb_scan_vsego_okna = make<QRadioButton>(grp1, "rb_scan_vsego_okna", QRect(10, 76, 200, 22));
    rb_scan_vsego_okna->setText(QStringLiteral("Сканировать весь экран ПК"));

    TsBtn_Start = button(central, "TsBtn_Start", QRect(223, 447, 153, 48), QStringLiteral("СТАРТ     "));
    TsBtn_Start->setIcon(QIcon(imageListPicture(ImageList::Common, 5, kImageSize100)));
    TsBtn_Start->setIconSize(QSize(kImageSize100, kImageSize100));

    lbl_inf_audioout = new ClickableLabel(central);
    lbl_inf_audioout->setObjectName(QStringLiteral("lbl_inf_audioout"));
    lbl_inf_audioout->setText(QStringLiteral("Звук будет через: "));
    lbl_inf_audioout->move(424, 446);
    lbl_inf_audioout->adjustSize();
    lbl_inf_audioout->setCursor(Qt::PointingHandCursor);

    btn42 = button(central, "btn42", QRect(424, 470, 81, 25), QStringLiteral("Настройка"));
    btn43 = button(central, "btn43", QRect(512, 470, 48, 25), QStringLiteral("FAQ"));
    btn40 = button(central, "btn40", QRect(566, 470, 112, 25), QStringLiteral("Общий словарь"));

    mmo_log = make<QPlainTextEdit>(central, "mmo_log", QRect(754, 24, 280, 440));
    mmo_log->setReadOnly(true);
    mmo_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmo_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmo_log->setMaximumBlockCount(0); // the log keeps every line

    BitBtn5 = button(central, "BitBtn5", QRect(879, 470, 74, 25), QStringLiteral("YouTube"));
    BitBtn6 = button(central, "BitBtn6", QRect(959, 470, 75, 25), QStringLiteral("VK"));

    // Only takes the keyboard focus away from the games grid; outside the
    // client area, so never seen.
    btn_none = button(central, "btn_none", QRect(-200, -200, 75, 25), QStringLiteral("none"));
    lbl_metka_1053x789 = label(central, "lbl_metka_1053x789", {1053, 789}, QString());
    lbl_metka_1053x789->hide();
    lbl_vremya_yandex = label(central, "lbl_vremya_yandex", {424, 420}, QString());
    lbl_vremya_yandex->hide();
    img2 = label(central, "img2", {424, 440}, QString());
    img2->hide();
    chk_log_bmp = new QCheckBox(QStringLiteral("Сохранять лог bmp"), central);
    chk_log_bmp->setObjectName(QStringLiteral("chk_log_bmp"));
    chk_log_bmp->setChecked(false);
    chk_log_bmp->hide();
    labOrientation = label(central, "labOrientation", {424, 460}, QString());
    labOrientation->hide();
    labWritingDirect = label(central, "labWritingDirect", {424, 480}, QString());
    labWritingDirect->hide();
    labMeanWordConf = label(central, "labMeanWordConf", {424, 500}, QString());
    labMeanWordConf->hide();
    lbl_gp = label(central, "lbl_gp", {424, 520}, QString());
    lbl_gp->hide();

    pnl_Neverwinter = gamePanel(central, "pnl_Neverwinter");
    btn_Neverwinter_v_okne2 = button(pnl_Neverwinter, "btn_Neverwinter_v_okne2", QRect(8, 17, 356, 32),
                                     QStringLiteral("Запускать Nevervinter в оконном режиме"));

    pnl_BethINI = gamePanel(central, "pnl_BethINI");
    btn_fallout4_1 =
        button(pnl_BethINI, "btn_fallout4_1", QRect(8, 17, 130, 32), QStringLiteral("Скачать BethINI"));
    btn_fallout4_2 = button(pnl_BethINI, "btn_fallout4_2", QRect(144, 17, 220, 32),
                            QStringLiteral("Видео инструкция как поменять цвет"));

    pnl_DyingLight = gamePanel(central, "pnl_DyingLight");
    btn_DyingLight = button(pnl_DyingLight, "btn_DyingLight", QRect(8, 17, 356, 32),
                            QStringLiteral("Папка с модом на цвет текста"));

    pnl_modTESO = gamePanel(central, "pnl_modTESO");
    btn_modTESO = button(pnl_modTESO, "btn_modTESO", QRect(8, 17, 356, 32),
                         QStringLiteral("Папка с модом на цвет текста"));

    pnl_DOS = gamePanel(central, "pnl_DOS");
    cb_gamepad = make<QCheckBox>(pnl_DOS, "cb_gamepad", QRect(10, 8, 354, 22));
    cb_gamepad->setText(QStringLiteral("Вкл. режим игры с геймпада"));
    cb_DOS1_2players = make<QCheckBox>(pnl_DOS, "cb_DOS1_2players", QRect(10, 36, 354, 22));
    cb_DOS1_2players->setText(QStringLiteral("2 игрока в DOS1"));
    cb_DOS1_2players->setEnabled(false);
}

QList<QFrame*> MainWindowUi::gamePanels() const {
    return {pnl_Neverwinter, pnl_BethINI, pnl_DyingLight, pnl_modTESO, pnl_DOS};
}

} // namespace glx::ui
