// What the person does on the main window: the games list, the buttons and
// game panels, the Neverwinter toggle, the dim overlay, the scale change and
// the global hotkey pressed on the X server while another window has the
// focus.
#include "main_window_fixture.h"

#include "core/game_files.h"
#include "ui/dim_overlay.h"
#include "ui/grid_view.h"
#include "ui/neverwinter_ini.h"
#include "voice/voice_pipeline.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cmath>

namespace glx::ui::test {
namespace {

// A mouse click on a cell of the games list, as the person makes it.
void clickGameCell(TForm2& w, int row, int column) {
    GridView* grid = w.ui().GridGames;
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

TEST(GamesList, ClickingAGameSelectsItsPagePresetAndIsRemembered) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nSelect_Games=0\r\n");
    TForm2& w = f.open();
    QStringList opened;
    w.setExternalOpener([&](const QString& what) { opened << what; });
    const int rdr = gameRow(w, "Red Dead Redemption 2");
    ASSERT_GT(rdr, 0);
    ASSERT_EQ(w.presetModel().rows(), 0); // the first game has no preset

    clickGameCell(w, rdr, 1);
    EXPECT_EQ(w.sys().Select_Games, rdr);
    EXPECT_EQ(w.selectedGame(), QStringLiteral("Red Dead Redemption 2"));
    EXPECT_GT(w.presetModel().rows(), 0);
    EXPECT_TRUE(w.ui().Chromium1->url().toLocalFile().endsWith("RUS_Red Dead Redemption 2.htm"));
    GridPresentation* p = w.ui().GridGames->presentation();
    for (int r = 0; r < w.gamesModel().rows(); ++r)
        EXPECT_EQ(p->rowBackground(r) == kLime, r == rdr) << r;
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(QApplication::focusWidget() == w.ui().GridGames, false);

    // "Словарь" opens the game's dictionary with the desktop's editor.
    clickGameCell(w, rdr, 4);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], core::gameDictionaryPath("Red Dead Redemption 2"));
    EXPECT_TRUE(QFile::exists(opened[0]));

    // "Настройки" covers the window with the dim overlay and disables it
    // until the preset editor closes.
    clickGameCell(w, rdr, 3);
    ASSERT_NE(w.dimOverlay(), nullptr);
    EXPECT_TRUE(w.dimOverlay()->isVisibleTo(&w));
    EXPECT_EQ(w.dimOverlay()->size(), w.ui().central->size());
    EXPECT_FALSE(w.ui().central->isEnabled());
    w.presetEditorClosed();
    EXPECT_EQ(w.dimOverlay(), nullptr);
    EXPECT_TRUE(w.ui().central->isEnabled());

    const core::IniFile ini = f.closeAndReadSettings();
    EXPECT_EQ(ini.readString("System", "Select_Games"), QString::number(rdr));
}

TEST(MainWindowButtons, OpenTheirFoldersFilesAndAddresses) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\n[Links]\r\nUrlVK=https://vk.example/glx\r\n");
    TForm2& w = f.open();
    QStringList opened;
    w.setExternalOpener([&](const QString& what) { opened << what; });
    const MainWindowUi& ui = w.ui();
    struct Case {
        QPushButton* button;
        QString expected;
    };
    const Case cases[] = {
        {ui.btn40, f.folder.file("presets/SlovarYandex.txt")},
        {ui.BitBtn6, "https://vk.example/glx"},
        {ui.btn_DyingLight, f.folder.file("lib/DyingLight")},
        {ui.btn_modTESO, f.folder.file("lib/The Elder Scrolls Online")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        opened.clear();
        c.button->click();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(QDir::cleanPath(opened[0]), QDir::cleanPath(c.expected));
    }
    // The shipped folders behind the mod buttons exist.
    EXPECT_TRUE(QDir(f.folder.file("lib/DyingLight")).exists());
    EXPECT_TRUE(QDir(f.folder.file("lib/The Elder Scrolls Online")).exists());
    // Addresses without a setting have working defaults.
    for (QPushButton* b : {ui.BitBtn5, ui.btn_fallout4_1, ui.btn_fallout4_2}) {
        opened.clear();
        b->click();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened[0].startsWith("https://")) << opened[0].toStdString();
    }
}

TEST(DimOverlay, LightensByThirtyPercentWithTiesToEven) {
    const int cases[][2] = {{0, 76}, {1, 77}, {5, 80}, {100, 146}, {200, 216}, {255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(lightenChannel(c[0]), c[1]) << c[0];
}

TEST(DimOverlay, BlurReadsTheRowAboveAfterItWasBlurred) {
    // 2 x 2 grey: [[0, 40], [80, 120]]. In place, row by row: the top row's
    // "row above" is itself (its left pixel already blurred when the right
    // one is computed), the bottom row's "row below" is itself likewise.
    QImage img(2, 2, QImage::Format_RGB888);
    const int v[2][2] = {{0, 40}, {80, 120}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            img.setPixel(x, y, qRgb(v[y][x], v[y][x], v[y][x]));
    diagonalBlurPass(img);
    const int expected[2][2] = {{60, 75}, {83, 84}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(qRed(img.pixel(x, y)), expected[y][x]) << x << "," << y;
            EXPECT_EQ(qBlue(img.pixel(x, y)), expected[y][x]) << x << "," << y;
        }
    // The whole overlay: a white window stays white, black turns grey.
    QImage black(8, 4, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QImage dim = dimOverlayImage(black);
    EXPECT_EQ(dim.format(), QImage::Format_RGB888);
    EXPECT_EQ(qRed(dim.pixel(3, 2)), 76);
    QImage white(8, 4, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(qGreen(dimOverlayImage(white).pixel(0, 0)), 255);
}

TEST(Neverwinter, ToggleRewritesFullScreenAndReportsTheMode) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    const QString ini = neverwinterIniPath();
    ASSERT_TRUE(ini.startsWith(home.path())) << ini.toStdString();
    QDir().mkpath(QFileInfo(ini).path());

    MainWindowFixture f;
    f.writeSettings("[System]\r\n");
    TForm2& w = f.open();
    QPushButton* button = w.ui().btn_Neverwinter_v_okne2;
    struct Case {
        const char* before; // nullptr: no file
        const char* after;
        const char* message;
        const char* caption; // nullptr: unchanged
    };
    const Case cases[] = {
        {nullptr, nullptr, "файл настроек игры Neverwinter отсутствует", nullptr},
        {"[Display]\nWidth=1920\n", "[Display]\nWidth=1920\n",
         "файл настроек игры Neverwinter НЕ изменён из-за отстутствия параметра FullScreen", nullptr},
        {"[Display]\nFullScreen=1\nX=1\n", "[Display]\nFullScreen=0\nX=1\n",
         "Теперь игра Neverwinter запустится в оконном режиме",
         "Запускать Nevervinter в полноэкранном режиме"},
        {"[Display]\nFullScreen=0\n", "[Display]\nFullScreen=1\n",
         "Теперь игра Neverwinter запустится в полноэкранном режиме",
         "Запускать Nevervinter в оконном режиме"},
        {"[Display]\nFullScreen=2\n", "[Display]\nFullScreen=2\n",
         "Теперь игра Neverwinter запустится в полноэкранном режиме",
         "Запускать Nevervinter в оконном режиме"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(no file)");
        QFile::remove(ini);
        if (c.before) {
            QFile out(ini);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.before);
        }
        button->setText("design");
        f.messages.clear();
        button->click();
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.messages[0], QString::fromUtf8(c.message));
        EXPECT_EQ(button->text(), c.caption ? QString::fromUtf8(c.caption) : QStringLiteral("design"));
        if (c.after) {
            QFile in(ini);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), QByteArray(c.after));
            EXPECT_EQ(neverwinterState(ini), QByteArray(c.after).contains("FullScreen=1") ? 1 : 0);
        } else {
            EXPECT_FALSE(QFile::exists(ini));
        }
    }
    f.closeAndReadSettings();
    qputenv("HOME", oldHome);
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    if (!oldData.isEmpty()) qputenv("XDG_DATA_HOME", oldData);
}

// The native game keeps nwn.ini under ~/.local/share, the Windows game run
// through Wine or Proton under Documents: with both, the person chooses, and
// the chosen file keeps every byte but the value.
TEST(Neverwinter, BothGamesFilesAskWhichAndKeepTheFilesBytes) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    const QString native = home.path() + "/.local/share/Neverwinter Nights/nwn.ini";
    const QString wine = home.path() + "/Documents/Neverwinter Nights/nwn.ini";
    // A byte-order mark, Windows line ends and a name in the Windows
    // Cyrillic code page, which is no UTF-8.
    const QByteArray wineBefore(
        "\xEF\xBB\xBF[Game]\r\nPlayer=\xC8\xE2\xE0\xED\r\n[Display]\r\nFullScreen=1\r\n");
    const QByteArray nativeBefore("[Display]\nFullScreen=1\n");
    for (const auto& [path, bytes] : {std::pair{native, nativeBefore}, std::pair{wine, wineBefore}}) {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    EXPECT_EQ(neverwinterIniFiles(), QStringList({native, wine}));

    MainWindowFixture f;
    f.writeSettings("[System]\r\n");
    QStringList offered;
    int answer = -1;
    f.choose = [&](const QString&, const QStringList& items) {
        offered = items;
        return answer;
    };
    TForm2& w = f.open();
    const auto read = [](const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };

    // Cancelled: nothing changes, nothing is said.
    w.ui().btn_Neverwinter_v_okne2->click();
    EXPECT_EQ(offered, QStringList({native, wine}));
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_EQ(read(wine), wineBefore);
    EXPECT_EQ(read(native), nativeBefore);

    answer = 1;
    w.ui().btn_Neverwinter_v_okne2->click();
    EXPECT_EQ(f.messages, QStringList{"Теперь игра Neverwinter запустится в оконном режиме"});
    QByteArray expected = wineBefore;
    expected.replace("FullScreen=1", "FullScreen=0");
    EXPECT_EQ(read(wine), expected);
    EXPECT_EQ(read(native), nativeBefore);
    f.closeAndReadSettings();

    qputenv("HOME", oldHome);
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    if (!oldData.isEmpty()) qputenv("XDG_DATA_HOME", oldData);
}

TEST(ScreenScale, DpiChangeLeavesThePageToQtAndPlacesTheGamePanels) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\n");
    TForm2& w = f.open();
    QWebEngineView* browser = w.ui().Chromium1;
    struct Case {
        int start;
        int now;
        double factor;
    };
    // 100 % -> 150 % and back; 125 % -> 125 %. Qt scales the page by the
    // new ratio itself: a zoom on top would make it wider than its view.
    const Case cases[] = {{96, 144, 1.0}, {96, 96, 1.0}, {120, 120, 1.0}};
    for (const Case& c : cases) {
        w.sys().DPI_in_start = c.start;
        w.dpiChanged(c.now);
        EXPECT_EQ(w.sys().DPI, c.now);
        EXPECT_NEAR(browser->zoomFactor(), c.factor, 1e-9) << c.start << "->" << c.now;
    }
    // The next scale tick notices the change and places the game panels.
    w.sys().DPI_old = 0;
    w.scaleTick();
    EXPECT_EQ(w.sys().DPI_old, w.sys().DPI);
    for (QFrame* p : w.ui().gamePanels())
        EXPECT_EQ(p->pos(), QPoint(376, 357)) << p->objectName().toStdString();
}

// Keys pressed on the X server through XTest, as a keyboard does.
void xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    ASSERT_TRUE(p.waitForFinished(5000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(Hotkey, CtrlAltKeyOnTheXServerTogglesOncePerPressWhileAnotherWindowHasTheFocus) {
    MainWindowFixture f;
    // A settings file with no key chosen, as shipped before: the key shown
    // ("1") is the key in use.
    f.writeSettings("[System]\r\n[HotKeys]\r\nKey=0\r\ncbb_key=1\r\n");
    TForm2& w = f.open();
    EXPECT_EQ(w.sys().Key, 0x31);
    int clicks = 0;
    w.setStartStopHandler([&] { ++clicks; });
    // The game has the focus.
    QWidget game;
    game.setWindowTitle("Red Dead Redemption 2");
    game.resize(320, 200);
    game.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
    xdotool({"windowfocus", "--sync", QString::number(game.winId())});

    const auto press = [&](int holdMs) {
        xdotool({"keydown", "ctrl+alt+1"});
        MainWindowFixture::processEventsFor(holdMs);
        xdotool({"keyup", "ctrl+alt+1"});
        MainWindowFixture::processEventsFor(300);
    };

    // A long hold and a tap shorter than the indicator poll: once each.
    press(900);
    EXPECT_EQ(clicks, 1);
    press(60);
    EXPECT_EQ(clicks, 2);

    // While the settings window is open from its button the hotkey only
    // lights the indicators, and the press is not kept for later.
    w.setHotkeyEnabled(false);
    press(200);
    w.setHotkeyEnabled(true);
    MainWindowFixture::processEventsFor(300);
    EXPECT_EQ(clicks, 2);
}

TEST(SpeechRequests, NameTheSelectedGameById) {
    // A stand-in speech server that records the request line.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray requestLine;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [&, s] {
            const QByteArray data = s->readAll();
            if (requestLine.isEmpty()) requestLine = data.left(data.indexOf("\r\n"));
            s->write("HTTP/1.1 500 No\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
        });
    });
    MainWindowFixture f;
    f.writeSettings(
        QStringLiteral("[System]\r\nSpeechServer=http://127.0.0.1:%1/server/\r\n").arg(server.serverPort()));
    TForm2& w = f.open();
    ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return w.workersRunning(); }));
    const int rdr = gameRow(w, "Red Dead Redemption 2");
    clickGameCell(w, rdr, 1);
    const QString id = w.gamesModel().cell(rdr, "GG_idGame");
    ASSERT_FALSE(id.isEmpty());

    // "Прослушать" on the first voice: the test phrase goes to the server.
    w.GridVoiceSelect(7, 0);
    ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return !requestLine.isEmpty(); }, 10000));
    EXPECT_TRUE(QString::fromLatin1(requestLine).contains(QRegularExpression("[?&]id_game=" + id + "[& ]")))
        << requestLine.toStdString();
    f.closeAndReadSettings();
}

// The scan loop runs inside the Start/Stop handler and pumps events in the
// middle of its work (the dictionary pass pumps once per entry). A close or
// a Stop and Start that arrive there must not free or reload what the cycle
// is using. The handler here does what a cycle does at that point, with the
// real pipeline and dictionaries of the window.
TEST(ScanLoopLifetime, CloseInsideTheDictionaryPassWaitsForTheLoop) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\nSelect_Games=7\r\n");
    TForm2& w = f.open();
    ASSERT_EQ(w.selectedGame(), QStringLiteral("Red Dead Redemption 2"));
    w.gameDictionary() = QStringList{"Датч=Датч", "Артур=Артур", "Сэди=Сэди"};
    w.commonDictionary() = QStringList{"раз=раз", "два=два"};
    int pumps = 0;
    bool finished = false;
    w.setStartStopHandler([&] {
        w.setScanState(QStringLiteral("on"));
        voice::VoicePipeline* p = w.voicePipeline();
        ASSERT_NE(p, nullptr);
        QString line = QStringLiteral("Датч, до лагеря 5 км.");
        const voice::AssignmentGrids grids{w.gamesModel(), w.presetModel(),      w.voiceModel(),
                                           p->catalogue(), w.sys().Select_Games, w.sys().Select_Voice};
        const QVector<int> queued = p->assignVoice(QStringLiteral("датч"), line, grids, w.gameDictionary(),
                                                   w.commonDictionary(), [&] {
                                                       if (++pumps == 2) w.close();
                                                       QCoreApplication::processEvents();
                                                   });
        EXPECT_EQ(w.scanState(), QStringLiteral("off")); // closing told the loop to stop
        EXPECT_FALSE(queued.isEmpty());                  // the pipeline was still there to queue it
        EXPECT_EQ(w.gameDictionary().size(), 3);
        finished = true;
    });
    w.show();
    w.clickStartStop();
    EXPECT_TRUE(finished);
    EXPECT_GT(pumps, 2);
    // The window closes once the handler has returned.
    EXPECT_TRUE(MainWindowFixture::waitUntil([&] { return w.voicePipeline() == nullptr; }, 5000));
    EXPECT_FALSE(w.isVisible());
}

TEST(ScanLoopLifetime, StartWhileAStoppedLoopIsFinishingWaitsForIt) {
    MainWindowFixture f;
    f.writeSettings("[System]\r\n");
    TForm2& w = f.open();
    int depth = 0;
    int maxDepth = 0;
    int starts = 0;
    w.setStartStopHandler([&] {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (w.scanState() == QStringLiteral("off")) {
            ++starts;
            if (starts == 1) {
                w.setScanState(QStringLiteral("on"));
                // Inside the loop: Stop, then Start again before it returned.
                w.clickStartStop();
                EXPECT_EQ(w.scanState(), QStringLiteral("off"));
                w.clickStartStop();
                EXPECT_EQ(starts, 1); // not nested in this loop
            }
        } else {
            w.setScanState(QStringLiteral("off"));
        }
        --depth;
    });
    w.clickStartStop();
    EXPECT_EQ(maxDepth, 2); // the Stop ran inside the loop, the Start did not
    EXPECT_TRUE(MainWindowFixture::waitUntil([&] { return starts == 2; }, 2000));
    EXPECT_EQ(maxDepth, 2);
}

} // namespace
} // namespace glx::ui::test
