/*
 * Runs the scan loop against a made-up game and counts how many of its subtitles are voiced
 * correctly. A style drawn from the seed is turned into a player profile, and the same style feeds
 * a fake screen that the host captures from. At the end of each cycle a hook puts up the next
 * subtitle and notes how many lines have been voiced by then. After the run those notes cut the
 * list of voiced lines into one slice per subtitle, which is compared with what was shown.
 */
#include "player_fidelity.h"

#include "player_game_frames.h"

#include "capture/screen_source.h"
#include "cli/game_windows.h"
#include "cli/headless_host.h"
#include "scan/player_games.h"
#include "text/cleanup.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace glx::framegen {
namespace {

// Lines of one to two rows in every drawn style; a tail keeps each new for the ring.
const Dialogue kLines[] = {
    {"Ведьма", "Никто не пройдёт через этот лес без моего слова."},
    {"Гаррет", "Мы выступаем на рассвете, будь готов."},
    {"Ирма", "Лодка ждёт у старого причала."},
    {"Кастор", "Эти руины старше любого королевства."},
    {"Лиора", "Возьми карту, она тебе пригодится."},
    {"Мартин", "Здесь опасно оставаться после заката."},
    {"Ноэль", "Я слышала шаги в северной башне."},
    {"Орин", "Торговец обещал скидку старым друзьям."},
    {"Пелагея", "Травы собирают только при полной луне."},
    {"Ратмир", "Ворота откроют, когда зазвонит колокол."},
    {"Соня", "Ты опять забыл закрыть за собой дверь."},
    {"Тимур", "Карта врёт, этой дороги давно нет."},
};

// The client of the made-up game; the waits between the three captures of a
// moving-scene profile move its scene on.
class PlayerScreen : public capture::ScreenSource {
public:
    explicit PlayerScreen(const PlayerGameStyle& style) : m_style(style) {}
    void show(const Dialogue& d, int frameIndex, unsigned seed) {
        m_dialogue = d;
        m_frameIndex = frameIndex;
        m_seed = seed;
        render();
    }
    // Only the scene index moves; dialogue and seed stay, so the captures of one cycle show the
    // same words.
    void nextSubFrame() {
        ++m_frameIndex;
        render();
    }
    bool ok() const { return !m_frame.empty(); }
    capture::ScreenSize screenSize() const override {
        return {m_style.window.width(), m_style.window.height()};
    }
    // The result has the requested size even where the request leaves the frame; those parts stay
    // black. For x = -10 and width 100 the overlap is 90 wide and is copied to column 10 of the
    // result.
    cv::Mat capture(int x, int y, int width, int height) override {
        if (width <= 0 || height <= 0) return {};
        cv::Mat out(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
        const cv::Rect have = cv::Rect(x, y, width, height) & cv::Rect(0, 0, m_frame.cols, m_frame.rows);
        if (have.area() > 0)
            m_frame(have).copyTo(out(cv::Rect(have.x - x, have.y - y, have.width, have.height)));
        return out;
    }
    capture::Rgb pixel(int, int) override { return {}; }

private:
    // A null image becomes an empty matrix, which ok() reports and capture() treats as all black.
    void render() {
        const QImage image = renderPlayerGameFrame(m_style, m_dialogue, m_frameIndex, m_seed);
        m_frame = image.isNull() ? cv::Mat() : toBgr(image);
    }
    PlayerGameStyle m_style;
    Dialogue m_dialogue;
    int m_frameIndex = 0;
    unsigned m_seed = 1;
    cv::Mat m_frame;
};

// Does no real waiting: a wait of exactly kFrameIntervalMs steps the scene, and other waits return
// at once. Keeps a reference, so the screen must outlive the host.
class PlayerHost : public cli::HeadlessHost {
public:
    PlayerHost(PlayerScreen& screen, capture::WindowLister& windows, cli::HostOptions options)
        : HeadlessHost(screen, windows, std::move(options)), m_screen(screen) {}
    void sleepMs(int ms) override {
        if (ms == scan::kFrameIntervalMs) m_screen.nextSubFrame();
    }

private:
    PlayerScreen& m_screen;
};

// Lower-casing comes first, so the capital "Ё" is folded too: "Ещё  РАЗ" becomes "еще раз".
QString normalised(const QString& text) {
    return text.toLower().simplified().replace(QStringLiteral("ё"), QStringLiteral("е"));
}

} // namespace

// A failed setup returns the row with its style filled in and shown at 0.
PlayerFidelityRow measurePlayerGame(QSize size, int count, unsigned seed) {
    PlayerFidelityRow row;
    const PlayerGameStyle style = randomPlayerGameStyle(seed, size);
    // The player's pointing: the area and the colours, everything else as the window offers it.
    scan::PlayerProfileData d;
    d.title = QStringLiteral("Игра игрока %1").arg(seed);
    d.windowTitle = QStringLiteral("Player Game %1").arg(seed);
    d.area = scan::areaFromPixels(style.area.x(), style.area.y(), style.area.width(), style.area.height(),
                                  size.width(), size.height());
    d.textColour = {style.textColour.red(), style.textColour.green(), style.textColour.blue()};
    if (style.speakerColour != style.textColour)
        d.speakerColour = recognition::PickedColour{style.speakerColour.red(), style.speakerColour.green(),
                                                    style.speakerColour.blue()};
    // Odd seeds exercise the three-capture path, even seeds the single capture.
    d.frames = seed % 2 ? 3 : 1;
    row.style = QStringLiteral("seed %1: %2 %3px %4, text %5, name %6, area %7,%8 %9x%10, %11 frame(s)")
                    .arg(seed)
                    .arg(style.fontFamily)
                    .arg(style.fontPx)
                    .arg(style.bold ? "bold" : "regular")
                    .arg(style.textColour.name(), style.speakerColour.name())
                    .arg(style.area.x())
                    .arg(style.area.y())
                    .arg(style.area.width())
                    .arg(style.area.height())
                    .arg(d.frames);

    QTemporaryDir temp;
    const QString file = temp.filePath(QStringLiteral("game.profile"));
    QString error;
    QString title;
    // The order matters: the file must exist before it is added, and adding it fills in the title
    // that the dictionary, window and host options use.
    if (!scan::writePlayerProfile(file, d, &error) || !scan::addPlayerProfileFile(file, &title, &error) ||
        !scan::ensureGameDictionary(title, &error)) {
        std::fprintf(stderr, "subtitle-fidelity: %s\n", qPrintable(error));
        return row;
    }

    PlayerScreen screen(style);
    capture::StillWindowLister windows(
        {cli::stillGameWindow(title, cli::WindowRect{0, 0, size.width(), size.height()})});
    cli::HostOptions options;
    options.game = title;
    options.errorLine = [](const QString& text) {
        std::fprintf(stderr, "subtitle-fidelity: %s\n", qPrintable(text));
    };
    PlayerHost host(screen, windows, options);
    if (!host.open(&error)) {
        std::fprintf(stderr, "subtitle-fidelity: %s\n", qPrintable(error));
        return row;
    }
    // Each shown subtitle with the number of lines voiced before it, which is where its slice
    // starts.
    std::vector<std::pair<Dialogue, size_t>> shown;
    int next = 0;
    const auto showNext = [&]() -> bool {
        // Counts tries, not successes, so subtitles that cannot be drawn are skipped without
        // looping forever: a count of 20 allows 60 tries.
        while (next < count * 3) {
            const int i = next++;
            static const char* const kTails[] = {"", " Да.", " Ну же.", " Скорее.", " Иди."};
            Dialogue line = kLines[static_cast<size_t>(i) % std::size(kLines)];
            // The tail changes after each pass over the 12 lines, so i = 13 is the second line
            // with " Да.", and texts repeat only from i = 60.
            line.line +=
                QString::fromUtf8(kTails[(static_cast<size_t>(i) / std::size(kLines)) % std::size(kTails)]);
            screen.show(line, 10 * i, seed * 1000u + static_cast<unsigned>(i));
            if (!screen.ok()) continue;
            shown.emplace_back(line, host.voicedLines().size());
            return true;
        }
        return false;
    };
    if (!showNext()) return row;
    // The first subtitle is already up before the start, so each one gets a single cycle: with a
    // count of 3, cycles 1 and 2 bring up the next and cycle 3 ends the run.
    host.setCycleEndHook([&](int) {
        if (static_cast<int>(shown.size()) >= count || !showNext()) host.endRun();
    });
    host.clickStartStop();

    const auto& voiced = host.voicedLines();
    for (size_t i = 0; i < shown.size(); ++i) {
        const size_t from = shown[i].second;
        // The last slice runs to the end of the list. Starts 0, 1, 1 with two lines voiced give
        // the subtitles 1, 0 and 1 lines.
        const size_t to = i + 1 < shown.size() ? shown[i + 1].second : voiced.size();
        const Dialogue& want = shown[i].first;
        QString got = QStringLiteral("%1 lines voiced").arg(to - from);
        bool right = false;
        // Silence or a second line is a miss, whatever the words.
        if (to - from == 1) {
            const cli::VoicedLine& v = voiced[from];
            right = text::nameCleanup(v.speaker.toLower()) == text::nameCleanup(want.speaker.toLower()) &&
                    normalised(v.text) == normalised(want.line);
            got = v.speaker + u'^' + v.text;
        }
        ++row.shown;
        if (right)
            ++row.right;
        else if (row.misses.size() < 3)
            row.misses << got + QStringLiteral("   (shown: ") + want.speaker + u'^' + want.line + u')';
    }
    return row;
}

} // namespace glx::framegen
