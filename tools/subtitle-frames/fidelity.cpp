// subtitle-fidelity: how often each game profile voices a generated subtitle
// exactly once, with the right speaker and text, over the generator's style
// variation. For every profile and every window size the generator draws,
// a run of the real scan loop (window search, layout, capture, preparation,
// Tesseract, parse, repeat checks, voice assignment without speech) scans a
// screen that shows one subtitle per cycle; multi-frame profiles see the
// scene move between their three captures.
//
// The rows are the sizes each game was measured at and the common screens
// (1280x720 to 3840x2160) its profile derives a layout for; each is drawn in
// the fonts the filters were tuned on ("varied") and, where the game's font
// is not known for sure, in one family kept out of all tuning ("unseen").
//
//   subtitle-fidelity [--per-row N] [--game TITLE ...] [--size WxH] [--plain] [--no-unseen] [--verbose]
//                     [--save-misses FOLDER]
//
// Needs GLOSSIVOX_HOME (or the program's own folder) to hold the program data.
#include "frame_generator.h"
#include "player_fidelity.h"
#include "probe_game_styles.h"

#include "cli/game_windows.h"
#include "cli/headless_host.h"
#include "scan/cycle_runner.h"
#include "scan/game_identity.h"
#include "scan/profile.h"
#include "text/cleanup.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using glx::framegen::Dialogue;

// Lines that fit two rows of every style at every size the generator draws.
const Dialogue kPool[] = {
    {"Артур", "Нам нужно уехать до рассвета."},
    {"Мелина", "Ты ещё не готов к этому пути."},
    {"Престон", "Ещё одному поселению нужна помощь, генерал."},
    {"Кейт", "Держитесь вместе, идём к северной вышке."},
    {"Рахим", "Осторожно, ночью здесь гораздо опаснее."},
    {"Себастьян", "Пойдём со мной в библиотеку, там никого нет."},
    {"Наирин", "Добро пожаловать в наш город, путник."},
    {"Датч", "У меня есть план, и на этот раз он сработает."},
    {"Сэди", "Лошади готовы, можно ехать на север."},
    {"Оминис", "Только не в запретную секцию, прошу тебя."},
    {"Варрик", "Он обещал вернуться к полудню с новостями."},
    {"Ника", "Переправа закрыта, придётся искать другой путь."},
    {"Луис", "Это не моя война, но я помогу тебе."},
    {"Брок", "Склад пуст уже третий день подряд."},
    {"Тамара", "Здесь кто-то был совсем недавно."},
    {"Фарук", "Эти травы помогут от лихорадки."},
    {"Джон", "Мы вернёмся за ними, как только стемнеет."},
    {"Эбигейл", "Ты обещал, что это было в последний раз."},
    {"Ларс", "Мост снесло весенним паводком."},
    {"Сигрид", "Кузнец просит принести ему немного железа."},
    {"Олаф", "Дорога на перевал занесена снегом."},
    {"Мира", "Стража ищет тебя по всему городу."},
    {"Тарек", "Никому не говори, что видел меня здесь."},
    {"Элис", "Письмо нужно доставить до заката."},
    {"Борис", "Машина ждёт у заднего входа, поторопись."},
    {"Вера", "Он снова опоздал на целый час."},
    {"Глеб", "Возьми фонарь, внизу совсем темно."},
    {"Инга", "Запасы воды заканчиваются быстрее, чем мы думали."},
    {"Карл", "Сигнал пропал где-то возле старой станции."},
    {"Лейла", "Мне нужно время, чтобы всё обдумать."},
    {"Марк", "Они заперли ворота изнутри."},
    {"Нора", "Пойдём, пока нас никто не заметил."},
};

// A screen that shows the generated frame of the current subtitle; the
// multi-frame profiles' 50 ms waits move the scene on.
class GeneratedScreen : public glx::capture::ScreenSource {
public:
    GeneratedScreen(QString game, QSize size) : m_game(std::move(game)), m_size(size) {}

    void show(const glx::framegen::FrameRequest& request) {
        m_request = request;
        m_subFrame = 0;
        render();
    }
    void nextSubFrame() {
        ++m_subFrame;
        render();
    }
    bool ok() const { return !m_frame.empty(); }

    glx::capture::ScreenSize screenSize() const override { return {m_size.width(), m_size.height()}; }
    cv::Mat capture(int x, int y, int width, int height) override {
        if (width <= 0 || height <= 0) return {};
        cv::Mat out(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
        const cv::Rect want(x, y, width, height);
        const cv::Rect have = want & cv::Rect(0, 0, m_frame.cols, m_frame.rows);
        if (have.area() > 0)
            m_frame(have).copyTo(out(cv::Rect(have.x - x, have.y - y, have.width, have.height)));
        return out;
    }
    glx::capture::Rgb pixel(int x, int y) override {
        if (x < 0 || y < 0 || x >= m_frame.cols || y >= m_frame.rows) return {};
        const cv::Vec3b p = m_frame.at<cv::Vec3b>(y, x);
        return {p[2], p[1], p[0]};
    }

private:
    void render() {
        glx::framegen::FrameRequest request = m_request;
        request.frameIndex += m_subFrame;
        m_frame = glx::framegen::toBgr(glx::framegen::renderFrame(request));
    }

    QString m_game;
    QSize m_size;
    glx::framegen::FrameRequest m_request;
    int m_subFrame = 0;
    cv::Mat m_frame;
};

// The headless host without real waits: pacing and the cycle's last sleep
// cost nothing, the 50 ms waits between frames move the scene.
class FidelityHost : public glx::cli::HeadlessHost {
public:
    FidelityHost(GeneratedScreen& screen, glx::capture::WindowLister& windows, glx::cli::HostOptions options)
        : HeadlessHost(screen, windows, std::move(options)), m_generated(screen) {}
    void sleepMs(int ms) override {
        if (ms == glx::scan::kFrameIntervalMs) m_generated.nextSubFrame();
    }

private:
    GeneratedScreen& m_generated;
};

// "ё" and "е" are read alike (and the engine often gives "е" for "ё").
QString normalised(const QString& text) {
    return text.toLower().simplified().replace(QStringLiteral("ё"), QStringLiteral("е"));
}

// Speakers compare as the profiles clean names: lower-case, no blanks or name signs.
QString speakerKey(const QString& name) {
    return glx::text::nameCleanup(name.toLower());
}

struct RowResult {
    int shown = 0;
    int right = 0;
    QStringList misses;
};

// How the subtitles of a row are drawn.
enum class Drawing {
    Plain,  // the game's own style
    Varied, // the generator's variation (the fonts the filters were tuned on)
    Unseen, // the variation in a font family no filter was tuned on
};

const char* styleName(Drawing drawing) {
    switch (drawing) {
    case Drawing::Plain:
        return "plain";
    case Drawing::Varied:
        return "varied";
    case Drawing::Unseen:
        return "unseen";
    }
    return "";
}

// A family kept out of the generator's variation and of every choice tuned
// on it: real game fonts are none of the tuned ones either.
const QString kUnseenFamily = QStringLiteral("URW Gothic");

// `missDir`: where the first frame of every missed subtitle is saved (none when empty).
RowResult measure(const QString& game, QSize size, const QString& mode, int count, unsigned seedBase,
                  Drawing drawing, const QString& missDir) {
    RowResult result;
    const glx::scan::Profile* profile = glx::scan::findProfile(game);
    GeneratedScreen screen(game, size);
    glx::capture::StillWindowLister windows(
        {glx::cli::stillGameWindow(game, glx::cli::WindowRect{0, 0, size.width(), size.height()})});
    glx::cli::HostOptions options;
    options.game = game;
    options.gamepad = mode.startsWith(QStringLiteral("gamepad"));
    options.errorLine = [](const QString& text) {
        std::fprintf(stderr, "subtitle-fidelity: %s\n", qPrintable(text));
    };
    FidelityHost host(screen, windows, options);
    QString error;
    if (!host.open(&error)) {
        std::fprintf(stderr, "subtitle-fidelity: %s\n", qPrintable(error));
        return result;
    }

    const bool fontKnown = glx::framegen::fontKnownGame(game);
    std::vector<std::pair<Dialogue, size_t>> shown; // dialogue, voiced count before its cycle
    shown.reserve(static_cast<size_t>(count));
    std::vector<glx::framegen::FrameRequest> requests; // the frames drawn for `shown`
    int next = 0;
    auto showNext = [&]() -> bool {
        while (next < count * 3) {
            const int i = next++;
            // Past the pool's end a short tail keeps every line new for the
            // profiles' rings (a line said again is a repeat, rightly not voiced).
            static const char* const kTails[] = {"", " Да.", " Ну же.", " Скорее.", " Иди."};
            const size_t at = (static_cast<size_t>(i) + seedBase) % std::size(kPool);
            const size_t round = (static_cast<size_t>(i) / std::size(kPool)) % std::size(kTails);
            Dialogue d = kPool[at];
            d.line += QString::fromUtf8(kTails[round]);
            const unsigned seed = seedBase * 1000u + static_cast<unsigned>(i);
            glx::framegen::FrameRequest request{game, size, 10 * i, d, seed};
            request.mode = mode;
            if (drawing != Drawing::Plain)
                request.variation = glx::framegen::randomVariation(seed, fontKnown);
            if (drawing == Drawing::Unseen) request.variation->fontFamily = kUnseenFamily;
            screen.show(request);
            if (!screen.ok()) continue; // this variation does not fit: draw another
            shown.emplace_back(d, host.voicedLines().size());
            requests.push_back(request);
            return true;
        }
        return false;
    };
    if (!showNext()) return result;
    host.setCycleEndHook([&](int) {
        if (static_cast<int>(shown.size()) >= count || !showNext()) host.endRun();
    });
    host.clickStartStop();

    const auto& voiced = host.voicedLines();
    for (size_t i = 0; i < shown.size(); ++i) {
        const size_t from = shown[i].second;
        const size_t to = i + 1 < shown.size() ? shown[i + 1].second : voiced.size();
        const Dialogue& d = shown[i].first;
        const QString wantSpeaker = profile->speaker == glx::scan::SpeakerRule::Nobody
                                        ? glx::scan::kNoSpeaker
                                        : speakerKey(d.speaker);
        bool right = false;
        QString got;
        if (to - from == 1) {
            const glx::cli::VoicedLine& v = voiced[from];
            const QString gotSpeaker =
                profile->speaker == glx::scan::SpeakerRule::Nobody ? v.speaker : speakerKey(v.speaker);
            right = gotSpeaker == wantSpeaker && normalised(v.text) == normalised(d.line);
            got = v.speaker + u'^' + v.text;
        } else {
            got = QStringLiteral("%1 lines voiced").arg(to - from);
        }
        ++result.shown;
        if (right) {
            ++result.right;
            continue;
        }
        if (result.misses.size() < 3)
            result.misses << got + QStringLiteral("   (shown: ") + d.speaker + u'^' + d.line +
                                 QStringLiteral("; seed %1)").arg(requests[i].seed);
        if (!missDir.isEmpty()) {
            const QString file = QStringLiteral("%1/%2_%3x%4%5_%6_%7.png")
                                     .arg(missDir, QString(game).remove(u' '))
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(mode.isEmpty() ? QString() : u'_' + mode)
                                     .arg(QString::fromUtf8(styleName(drawing)))
                                     .arg(i + 1);
            if (!glx::framegen::renderFrame(requests[i]).save(file))
                std::fprintf(stderr, "subtitle-fidelity: cannot write %s\n", qPrintable(file));
        }
    }
    return result;
}

// Screens players use most, measured for a game or not.
const QSize kCommonSizes[] = {{1280, 720},  {1280, 800},  {1366, 768},  {1680, 1050}, {1920, 1080},
                              {1920, 1200}, {2560, 1440}, {2560, 1600}, {3840, 2160}};

// 95 % from 1920x1080 up, 90 % on smaller screens.
double goalFor(QSize size) {
    return size.width() >= 1920 && size.height() >= 1080 ? 95.0 : 90.0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Share of generated subtitles each game profile voices exactly once, right.");
    parser.addHelpOption();
    parser.addOptions({
        {"per-row", "Subtitles per profile and window size.", "n", "12"},
        {"game", "Only this game (repeatable).", "title"},
        {"size", "Only this window size, WxH.", "size"},
        {"verbose", "Show up to three misses per row."},
        {"plain", "Draw every subtitle in the game's plain style (no variation)."},
        {"player-seed", "Seed of the player-made game's style (default: drawn at random per run).", "n"},
        {"no-unseen", "Leave out the rows drawn in the unseen font family."},
        {"save-misses", "Save the first frame of every missed subtitle into this folder.", "folder"},
    });
    parser.process(app);
    const int perRow = std::max(1, parser.value("per-row").toInt());
    const QStringList onlyGames = parser.values("game");
    const QString onlySize = parser.value("size");
    const bool plain = parser.isSet("plain");
    const QString missDir = parser.value("save-misses");
    if (!missDir.isEmpty() && !QDir().mkpath(missDir)) {
        std::fprintf(stderr, "subtitle-fidelity: cannot create the folder %s\n", qPrintable(missDir));
        return 1;
    }

    std::printf("%-26s %-10s %-9s %-7s %8s %7s\n", "profile", "size", "mode", "style", "right", "share");
    bool allGoals = true;
    for (const glx::scan::GameEntry& entry : glx::scan::supportedGames()) {
        const QString game = entry.identity.dispatchTitle;
        if (!entry.profile || (!onlyGames.isEmpty() && !onlyGames.contains(game))) continue;
        // The sizes the game was measured at, then the common screens the
        // profile derives its layout for.
        std::vector<QSize> sizes = glx::framegen::supportedSizes(game);
        for (const QSize extra : kCommonSizes)
            if (std::find(sizes.begin(), sizes.end(), extra) == sizes.end()) sizes.push_back(extra);
        std::vector<Drawing> drawings{plain ? Drawing::Plain : Drawing::Varied};
        // A game drawn in its own font (glyph templates) has no unseen style.
        if (!plain && !parser.isSet("no-unseen") && !glx::framegen::fontKnownGame(game))
            drawings.push_back(Drawing::Unseen);
        for (const QSize size : sizes) {
            const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            if (!onlySize.isEmpty() && sizeText != onlySize) continue;
            const bool measured = glx::scan::chooseLayout(*entry.profile, size.width(), size.height(),
                                                          size.width(), size.height())
                                      .value_or(glx::scan::LayoutValues{})
                                      .derivedFrom == std::nullopt;
            // The Divinity input layouts and the Neverwinter scales are rows of their own.
            const QStringList modes = glx::framegen::probeGameModes(game);
            for (const QString& mode : modes) {
                for (const Drawing drawing : drawings) {
                    const RowResult r = measure(game, size, mode, perRow,
                                                static_cast<unsigned>(qHash(game) % 97u), drawing, missDir);
                    if (r.shown == 0) {
                        if (modes.size() > 1) continue; // this mode does not fit the size
                        std::printf("%-26s %-10s %-9s %-7s %12s\n", qPrintable(game), qPrintable(sizeText),
                                    qPrintable(mode), styleName(drawing), "no frame");
                        continue;
                    }
                    const double share = 100.0 * r.right / r.shown;
                    const double goal = goalFor(size);
                    allGoals = allGoals && share >= goal;
                    std::printf("%-26s %-10s %-9s %-7s %4d/%-3d %6.1f%%%s%s\n", qPrintable(game),
                                qPrintable(sizeText), qPrintable(mode), styleName(drawing), r.right, r.shown,
                                share, measured ? "" : "  derived", share >= goal ? "" : "  below goal");
                    if (parser.isSet("verbose"))
                        for (const QString& miss : r.misses)
                            std::printf("    miss: %s\n", qPrintable(miss));
                    std::fflush(stdout);
                }
            }
        }
    }
    // Player-made profiles: a game of the generator's own, a new one every run.
    if (onlyGames.isEmpty() || onlyGames.contains(QStringLiteral("player-made"))) {
        const unsigned seed = parser.isSet("player-seed") ? parser.value("player-seed").toUInt()
                                                          : QRandomGenerator::global()->bounded(1u, 100000u);
        for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
            const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            if (!onlySize.isEmpty() && sizeText != onlySize) continue;
            const glx::framegen::PlayerFidelityRow r = glx::framegen::measurePlayerGame(size, perRow, seed);
            const double share = r.shown ? 100.0 * r.right / r.shown : 0.0;
            const double goal = goalFor(size);
            allGoals = allGoals && share >= goal;
            std::printf("%-26s %-10s %-9s %-7s %4d/%-3d %6.1f%%%s\n", "player-made", qPrintable(sizeText), "",
                        "varied", r.right, r.shown, share, share >= goal ? "" : "  below goal");
            std::printf("    style: %s\n", qPrintable(r.style));
            if (parser.isSet("verbose"))
                for (const QString& miss : r.misses)
                    std::printf("    miss: %s\n", qPrintable(miss));
            std::fflush(stdout);
        }
    }
    std::printf("goals (95 %% from 1920x1080 up, 90 %% below): %s\n",
                allGoals ? "met" : "not met everywhere");
    return 0;
}
