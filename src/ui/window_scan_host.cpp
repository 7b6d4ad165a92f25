#include "ui/window_scan_host.h"

#include "capture/still/still_backend.h"
#include "core/paths.h"
#include "scan/cycle_steps.h"
#include "scan/profile.h"
#include "scan/start_stop.h"
#include "ui/grid_view.h"
#include "ui/image_lists.h"
#include "ui/main_window.h"
#include "voice/audio/audio_engine.h"
#include "voice/voice_pipeline.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace glx::ui {
namespace {

const QColor kNotFoundColour(0xc0, 0x00, 0x00);
constexpr int kStatusMarginPx = 8;

// The live X server, or image files as the screen when GLOSSIVOX_SCREEN
// names them (':'-separated) — for demonstrations on machines without a game.
// Several images are the successive captures of every scan cycle.
capture::CaptureBackend openBackend() {
    capture::BackendOptions options;
    const QString stillFrames = qEnvironmentVariable("GLOSSIVOX_SCREEN");
    if (!stillFrames.isEmpty()) {
        options.kind = capture::BackendKind::Still;
        options.stillFrames = stillFrames.split(':', Qt::SkipEmptyParts);
    }
    capture::CaptureBackend backend = capture::openCaptureBackend(options);
    if (!backend.ok()) {
        // Without a desktop to read, the loop still runs (and finds no game
        // window) instead of failing on a missing screen.
        auto still = std::make_shared<capture::StillScreen>();
        backend.screen = still;
        backend.windows = std::make_shared<capture::StillWindowLister>();
    }
    return backend;
}

} // namespace

WindowScanHost::WindowScanHost(TForm2& form)
    : m_form(form),
      m_backend(openBackend()), m_ctx{*this,       form.sys(),         form.gamesModel(), form.voiceModel(),
                                      form.scan(), form.selectedGame()} {
    m_clock.start();
    if (!m_backend.error.isEmpty()) form.append(QStringLiteral("Экран недоступен: ") + m_backend.error);
    // Capture trouble (a failed or black capture, a lost shared segment)
    // reaches the person through the log.
    m_backend.screen->setLogSink([this](const QString& line) { m_form.append(line); });
    form.setStartStopHandler([this] {
        m_ctx.selectedGame = m_form.selectedGame();
        scan::TsBtn_StartClick(m_ctx);
    });
}

WindowScanHost::~WindowScanHost() {
    m_form.setStartStopHandler({});
}

void WindowScanHost::processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WindowScanHost::showMessage(const QString& text) {
    m_form.showMessageBox(MessageKind::Error, text);
}

void WindowScanHost::clickStartStop() {
    // The OCR failure and the several-windows case both mean "stop": with
    // the scan already off, a click would start it again instead.
    if (m_ctx.state.scanState != scan::kScanOff) m_form.clickStartStop();
}

void WindowScanHost::log(const QString& line) {
    m_form.append(line);
}

void WindowScanHost::sleepMs(int ms) {
    if (ms == scan::kFrameIntervalMs)
        if (auto* still = dynamic_cast<capture::StillScreen*>(m_backend.screen.get())) still->advance();
    if (ms <= 0) return;
    // The loop's waits (pacing, the black-screen and minimised pauses, the
    // pause after a click) keep their length, but the window stays alive
    // meanwhile: Stop, the hotkey and closing answer at once.
    QEventLoop wait;
    QTimer::singleShot(ms, Qt::PreciseTimer, &wait, &QEventLoop::quit);
    wait.exec();
}

void WindowScanHost::cycleEnded(int) {
    if (auto* still = dynamic_cast<capture::StillScreen*>(m_backend.screen.get())) still->setCurrentFrame(0);
}

void WindowScanHost::setStatusLabel(const capture::StatusLabel& label) {
    QLabel* l = m_form.ui().lbl_windgame;
    if (!l) return;
    // While the game's window is missing, the cycle goes on to its layout
    // with the last (or no) window size; what it would say about that size
    // must not hide that the window is missing. A search that finds the
    // window says so in its own words and is shown.
    static const QRegularExpression kFoundLabel(QStringLiteral("^Окно игры: НАЙДЕНО \\[\\d+x\\d+\\]$"));
    if (m_ctx.state.gameWindowFound == 0 && m_ctx.state.scanState != scan::kScanOff &&
        label.caption != capture::kLabelNotFound && !kFoundLabel.match(label.caption).hasMatch())
        return;
    QString caption = label.caption;
    QColor colour(label.fontColour.r, label.fontColour.g, label.fontColour.b);
    if (label.caption == capture::kLabelNotFound && m_ctx.state.scanState != scan::kScanOff) {
        // While the loop looks for the game: what is missing and what to do.
        caption = scan::gameWindowNotFoundLine(m_ctx.state.gameTitle);
        colour = kNotFoundColour;
    }
    l->setText(caption);
    l->adjustSize();
    // A long text moves left from the label's own place so that it ends
    // inside the window.
    if (!l->property("glxLeft").isValid()) l->setProperty("glxLeft", l->x());
    const int left = l->property("glxLeft").toInt();
    const int right = l->parentWidget() ? l->parentWidget()->width() - kStatusMarginPx : left + l->width();
    l->move(std::max(kStatusMarginPx, std::min(left, right - l->width())), l->y());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
}

qint64 WindowScanHost::nowMs() {
    return m_clock.elapsed();
}

capture::ScreenSource& WindowScanHost::screen() {
    return *m_backend.screen;
}

capture::WindowLister& WindowScanHost::windows() {
    return *m_backend.windows;
}

recognition::OcrResult WindowScanHost::recognise(const cv::Mat& image, const QString& gameLangText,
                                                 recognition::TextLayout text) {
    recognition::OcrResult r = m_ocr.recognise(image, gameLangText, *this, text);
    if (r.status != recognition::OcrStatus::InitFailed) showRecognition(r);
    m_form.recognisedLines() = r.lines;
    return r;
}

void WindowScanHost::recognitionReused(const recognition::OcrResult& result) {
    // An unchanged subtitle answered from the last recognition: the window
    // shows it as if the engine had read it again.
    showRecognition(result);
    m_form.recognisedLines() = result.lines;
}

void WindowScanHost::showRecognition(const recognition::OcrResult& r) {
    const MainWindowUi& ui = m_form.ui();
    if (ui.labOrientation) ui.labOrientation->setText(r.orientationText);
    if (ui.labWritingDirect) ui.labWritingDirect->setText(r.writingDirectionText);
    if (ui.labMeanWordConf) ui.labMeanWordConf->setText(r.meanWordConfText);
}

void WindowScanHost::setStartButton(const QString& caption, scan::StartPicture picture) {
    QPushButton* b = m_form.ui().TsBtn_Start;
    if (!b) return;
    b->setText(caption);
    const int size = m_form.currentDpi() >= 144 ? kImageSize150 : kImageSize100;
    b->setIcon(
        QIcon(imageListPicture(ImageList::Common, picture == scan::StartPicture::Start ? 5 : 4, size)));
}

void WindowScanHost::setGamesGridEnabled(bool enabled) {
    if (GridView* g = m_form.ui().GridGames) g->setEnabled(enabled);
}

void WindowScanHost::showPreview(const cv::Mat& image) {
    QLabel* img2 = m_form.ui().img2;
    if (!img2) return;
    img2->clear();
    if (image.empty() || image.type() != CV_8UC3) return;
    img2->resize(image.cols, image.rows);
    // The label keeps its own copy: the work image changes in the next cycle.
    const QImage view(image.data, image.cols, image.rows, static_cast<qsizetype>(image.step),
                      QImage::Format_BGR888);
    img2->setPixmap(QPixmap::fromImage(view.copy()));
}

bool WindowScanHost::saveDebugImages() {
    QCheckBox* c = m_form.ui().chk_log_bmp;
    return c && c->isChecked();
}

void WindowScanHost::showWarning(const QString& caption, const QString& text) {
    m_form.showMessageBox(MessageKind::Warning, text, caption);
}

void WindowScanHost::showFileError(const QString& text) {
    m_form.showMessageBox(MessageKind::Error, text);
}

bool WindowScanHost::gamepadMode() {
    QCheckBox* c = m_form.ui().cb_gamepad;
    return c && c->isChecked();
}

bool WindowScanHost::twoPlayersMode() {
    QCheckBox* c = m_form.ui().cb_DOS1_2players;
    return c && c->isChecked();
}

void WindowScanHost::setInterfaceLabel(const QString& caption) {
    if (QLabel* l = m_form.ui().lbl_gp) l->setText(caption);
}

void WindowScanHost::stopAndClear() {
    if (voice::VoicePipeline* p = m_form.voicePipeline()) p->stopAndClear();
}

void WindowScanHost::playCue(const QString& path) {
    if (voice::audio::AudioEngine* e = m_form.audioEngine()) {
        try {
            e->playCue(path);
        } catch (const std::exception& ex) {
            m_form.showMessageBox(MessageKind::Error, QString::fromUtf8(ex.what()));
        }
    }
}

scan::VoiceOutcome WindowScanHost::assignVoice(const QString& speaker, QString& lineText,
                                               const QStringList& gameDictionary,
                                               const QStringList& commonDictionary) {
    voice::VoicePipeline* p = m_form.voicePipeline();
    if (!p) return {};
    // The assignment pumps events while it runs the dictionaries: a Stop and
    // Start meanwhile reloads the lists, so it works on its own copies.
    const QStringList game = gameDictionary;
    const QStringList common = commonDictionary;
    p->request().setGameTitle(m_ctx.state.gameTitle);
    const voice::AssignmentGrids grids{m_form.gamesModel(),       m_form.presetModel(),
                                       m_form.voiceModel(),       p->catalogue(),
                                       m_form.sys().Select_Games, m_form.sys().Select_Voice};
    p->assignVoice(speaker, lineText, grids, game, common, [this] { processEvents(); });
    return {p->chosenVoiceIndex(), p->matchedNpcType()};
}

} // namespace glx::ui
