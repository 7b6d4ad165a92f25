/*
 * Lets the player build a game profile by pointing at a screenshot: an area is dragged, colours
 * are picked, and the remaining options come from the widgets. What is pointed at is kept in
 * members, and currentData joins it with the widget values into one profile, which both the
 * preview and save use. Changes that affect recognition restart a short timer, and its timeout
 * runs refreshPreview. A screenshot has to come first, because an area is stored relative to the
 * size of the captured frame. Waiting for a capture or for recognition pumps events, so other
 * slots can run in the middle of those steps.
 */
#include "ui/player_profile_window.h"

#include "core/paths.h"
#include "scan/player_games.h"
#include "ui/screenshot_picker.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace glx::ui {
namespace {

// Windows smaller than this are tool windows, not games.
constexpr int kMinClientWidth = 200;
constexpr int kMinClientHeight = 150;
// Time for the window manager to take this window off the game before the capture.
constexpr int kHideSettleMs = 300;
constexpr int kPreviewDelayMs = 40;

// The live X server, or image files as the screen when GLOSSIVOX_SCREEN
// names them, as for the scan loop.
capture::CaptureBackend openBackend() {
    capture::BackendOptions options;
    const QString stillFrames = qEnvironmentVariable("GLOSSIVOX_SCREEN");
    if (!stillFrames.isEmpty()) {
        options.kind = capture::BackendKind::Still;
        // The variable holds a colon-separated list, and empty parts are dropped: "a.png::b.png"
        // gives two files.
        options.stillFrames = stillFrames.split(u':', Qt::SkipEmptyParts);
    }
    return capture::openCaptureBackend(options);
}

// The matrix must hold three 8-bit channels in blue, green, red order. The first QImage only
// borrows the pixels, so copy() is needed for the result to outlive the matrix; passing the step
// handles rows that are padded or belong to a larger image.
QImage toImage(const cv::Mat& bgr) {
    if (bgr.empty()) return {};
    return QImage(bgr.data, bgr.cols, bgr.rows, static_cast<qsizetype>(bgr.step), QImage::Format_BGR888)
        .copy();
}

QString colourText(const recognition::PickedColour& c) {
    return QStringLiteral("%1,%2,%3").arg(c.r).arg(c.g).arg(c.b);
}

// Rich text for a QLabel: the four non-breaking spaces give the coloured background its width, as
// ordinary spaces would collapse.
QString swatch(const recognition::PickedColour& c) {
    return QStringLiteral("<span style=\"background-color: rgb(%1,%2,%3)\">&nbsp;&nbsp;&nbsp;&nbsp;</span> ")
        .arg(c.r)
        .arg(c.g)
        .arg(c.b);
}

// Waits while events keep being handled, so that hiding and repainting really take place during
// the wait. The sleep keeps the loop from spinning; the wait can run somewhat over `ms`, as the
// time is checked only once per pass.
void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

} // namespace

// The widgets are filled from the existing profile before their signals are connected, so loading
// a profile does not count as a change by the user.
PlayerProfileWindow::PlayerProfileWindow(QWidget* parent, std::optional<scan::PlayerProfileData> existing)
    : QDialog(parent), m_existing(std::move(existing)), m_backend(openBackend()) {
    m_ui.setupUi(this);
    setWindowTitle(m_existing ? QStringLiteral("Изменить игру: ") + m_existing->title
                              : QStringLiteral("Добавить игру"));
    ask = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    warn = [this](const QString& warning) { QMessageBox::warning(this, windowTitle(), warning); };

    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(kPreviewDelayMs);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { refreshPreview(); });

    if (m_existing) {
        const scan::PlayerProfileData& d = *m_existing;
        m_ui.edt_title->setText(d.title);
        // The title decides the path of the profile file, so a fixed title makes saving replace
        // the same file instead of creating a second one.
        m_ui.edt_title->setReadOnly(true);
        m_caption = d.windowTitle;
        m_executable = d.processName;
        m_area = d.area;
        m_hasArea = true;
        m_textColour = d.textColour;
        m_speakerColour = d.speakerColour;
        m_ui.sld_tolerance->setValue(d.tolerance);
        (d.frames == 3 ? m_ui.rb_moving : m_ui.rb_still)->setChecked(true);
        // The entries of both combo boxes must stand in the order of the enum values: the index is
        // the enum value here, and currentData casts it back.
        m_ui.cbb_parse->setCurrentIndex(static_cast<int>(d.parse));
        m_ui.cbb_language->setCurrentIndex(static_cast<int>(d.language));
    }
    showColours();
    // Set by hand, because valueChanged is not connected yet and a value loaded above would
    // otherwise not reach the label.
    m_ui.lbl_tolerance->setText(QString::number(m_ui.sld_tolerance->value()));

    connect(m_ui.btn_refresh_windows, &QPushButton::clicked, this, [this] { refreshWindows(); });
    connect(m_ui.btn_screenshot, &QPushButton::clicked, this, [this] { takeScreenshot(); });
    // activated is emitted only for a choice made by the user, so refilling the list or
    // preselecting an entry in refreshWindows does not start a capture.
    connect(m_ui.cbb_windows, &QComboBox::activated, this, [this] { takeScreenshot(); });
    connect(m_ui.img_screenshot, &ScreenshotPicker::areaDragged, this,
            [this](const QRect& area) { onAreaDragged(area); });
    connect(m_ui.img_screenshot, &ScreenshotPicker::colourPicked, this,
            [this](const QColor& colour, const QPoint&) { onColourPicked(colour); });
    // Without a speaker colour the profile carries none, which showColours presents as "same as
    // the text".
    connect(m_ui.btn_clear_speaker, &QPushButton::clicked, this, [this] {
        m_speakerColour.reset();
        showColours();
        schedulePreview();
    });
    connect(m_ui.sld_tolerance, &QSlider::valueChanged, this, [this](int v) {
        m_ui.lbl_tolerance->setText(QString::number(v));
        schedulePreview();
    });
    // toggled fires when the button is switched on and when it is switched off, so this one
    // connection covers both directions.
    connect(m_ui.rb_moving, &QRadioButton::toggled, this, [this] { schedulePreview(); });
    connect(m_ui.cbb_parse, &QComboBox::currentIndexChanged, this, [this] { schedulePreview(); });
    connect(m_ui.cbb_language, &QComboBox::currentIndexChanged, this, [this] { schedulePreview(); });
    connect(m_ui.btn_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_ui.btn_cancel, &QPushButton::clicked, this, [this] { reject(); });

    // Without a screen the window still opens, and an existing profile's options can still be
    // changed and saved; only capturing is off.
    if (!m_backend.ok()) {
        m_ui.lbl_hint->setText(QStringLiteral("Экран недоступен: ") + m_backend.error);
        m_ui.btn_screenshot->setEnabled(false);
    }
    refreshWindows();
}

PlayerProfileWindow::~PlayerProfileWindow() = default;

// Fills m_windows and the combo box in step, so that an index in one is the same index in the
// other; takeScreenshot depends on this. Any new filter must skip a window for both.
void PlayerProfileWindow::refreshWindows() {
    m_windows.clear();
    m_ui.cbb_windows->clear();
    if (!m_backend.ok()) return;
    for (const capture::WindowInfo& w : m_backend.windows->topLevelWindows()) {
        // Minimised windows have no picture to capture, and windows with an owner are dialogs of
        // another window. The caption must not be blank, since takeScreenshot finds the window
        // again by it.
        if (!w.visible || w.minimised || w.hasOwner || w.caption.trimmed().isEmpty()) continue;
        if (w.clientWidth < kMinClientWidth || w.clientHeight < kMinClientHeight) continue;
        // Murmurix's own windows are no game.
        if (w.id == static_cast<std::uint64_t>(winId()) || w.caption.startsWith(QLatin1String("Glossivox")) ||
            w.caption.startsWith(QLatin1String("Добавить игру")) ||
            w.caption.startsWith(QLatin1String("Изменить игру")))
            continue;
        m_windows.push_back(w);
        m_ui.cbb_windows->addItem(w.fileName.isEmpty() ? w.caption
                                                       : w.caption + QStringLiteral(" — ") + w.fileName);
    }
    // Changing a game: its window first when it is open.
    if (m_existing) {
        // The first window whose caption contains the saved one is preselected, so additions such
        // as a level name or a version around it do not matter.
        for (size_t i = 0; i < m_windows.size(); ++i) {
            if (m_windows[i].caption.contains(m_existing->windowTitle)) {
                m_ui.cbb_windows->setCurrentIndex(static_cast<int>(i));
                break;
            }
        }
    }
    m_ui.btn_screenshot->setEnabled(!m_windows.empty());
}

// Hides this window and its owner, captures the game's client area three times, shows both again
// and hands the frames to setScreenshot.
void PlayerProfileWindow::takeScreenshot() {
    const int index = m_ui.cbb_windows->currentIndex();
    // The index is -1 while the combo box is empty.
    if (!m_backend.ok() || index < 0 || index >= static_cast<int>(m_windows.size())) return;
    // A fresh look-up: the window may have moved or changed size since the list was made.
    const capture::WindowInfo chosen =
        m_backend.windows->findByCaption(m_windows[static_cast<size_t>(index)].caption)
            .value_or(m_windows[static_cast<size_t>(index)]);
    // This window (and the main window under it) must not cover the game.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Remembered so that an owner which was already hidden is not brought up afterwards.
    const bool ownerShown = owner && owner->isVisible();
    hide();
    if (ownerShown) owner->hide();
    pumpFor(kHideSettleMs);
    std::vector<cv::Mat> frames;
    // Three frames are taken whatever the still or moving choice is, so switching it later needs
    // no new capture. The pause falls between frames only, giving two pauses for three frames.
    for (int i = 0; i < 3; ++i) {
        frames.push_back(m_backend.screen->capture(chosen.clientX, chosen.clientY, chosen.clientWidth,
                                                   chosen.clientHeight));
        if (i < 2) pumpFor(scan::kFrameIntervalMs);
    }
    // The owner comes back first, so that this window ends up above it and active.
    if (ownerShown) owner->show();
    show();
    raise();
    activateWindow();
    setScreenshot(std::move(frames), chosen.caption, chosen.fileName);
}

void PlayerProfileWindow::setScreenshot(std::vector<cv::Mat> frames, const QString& caption,
                                        const QString& executable) {
    m_frames = std::move(frames);
    // For an existing profile the saved caption and executable are kept, so a screenshot of some
    // other window cannot retarget the profile.
    if (!m_existing) {
        m_caption = caption;
        m_executable = executable;
        // The title says whose screenshot is shown.
        setWindowTitle(QStringLiteral("Добавить игру: ") + caption);
        // The caption is only a suggestion for the title: a name the player has already typed
        // survives further screenshots.
        if (m_ui.edt_title->text().trimmed().isEmpty()) m_ui.edt_title->setText(caption.trimmed());
    }
    m_ui.lbl_process->setText(QStringLiteral("Процесс: ") +
                              (m_executable.isEmpty() ? QStringLiteral("любой") : m_executable));
    m_ui.img_screenshot->setScreenshot(m_frames.empty() ? QImage() : toImage(m_frames[0]));
    // The stored area is relative, so it is turned into pixels of this capture; the frame on the
    // picture is then right even if the game's window has changed size since the area was drawn.
    if (m_hasArea && !m_frames.empty()) {
        const scan::SubtitleRect r = scan::areaInClient(m_area, m_frames[0].cols, m_frames[0].rows);
        m_ui.img_screenshot->setArea(QRect(r.x, r.y, r.w, r.h));
    }
    schedulePreview();
}

void PlayerProfileWindow::onAreaDragged(const QRect& area) {
    // Without a frame there is no size to relate the pixels to.
    if (m_frames.empty()) return;
    m_area = scan::areaFromPixels(area.x(), area.y(), area.width(), area.height(), m_frames[0].cols,
                                  m_frames[0].rows);
    m_hasArea = true;
    schedulePreview();
}

void PlayerProfileWindow::onColourPicked(const QColor& colour) {
    const recognition::PickedColour picked{colour.red(), colour.green(), colour.blue()};
    // The radio button decides which colour the click sets; anything but the speaker choice sets
    // the text colour.
    if (m_ui.rb_pick_speaker->isChecked())
        m_speakerColour = picked;
    else
        m_textColour = picked;
    showColours();
    schedulePreview();
}

void PlayerProfileWindow::showColours() {
    m_ui.lbl_text_colour->setText(m_textColour ? QStringLiteral("Текст: ") + swatch(*m_textColour) +
                                                     colourText(*m_textColour)
                                               : QStringLiteral("Текст: не задан"));
    m_ui.lbl_speaker_colour->setText(m_speakerColour ? QStringLiteral("Имя: ") + swatch(*m_speakerColour) +
                                                           colourText(*m_speakerColour)
                                                     : QStringLiteral("Имя: как текст"));
}

// Reports the first missing part only, the area before the colour, so the player is led through
// one step at a time. The title is not checked here: the preview can thus run before the game has
// a name, and save passes the data on to validatePlayerProfile.
std::optional<scan::PlayerProfileData> PlayerProfileWindow::currentData(QString* why) const {
    const auto missing = [why](const QString& text) {
        if (why) *why = text;
        return std::nullopt;
    };
    if (!m_hasArea)
        return missing(QStringLiteral("Обведите мышью на снимке область, где игра пишет субтитры."));
    if (!m_textColour)
        return missing(QStringLiteral("Щёлкните по снимку на букве субтитра, чтобы задать цвет текста."));
    scan::PlayerProfileData d;
    d.title = m_ui.edt_title->text().trimmed();
    // A blank caption falls back to the title.
    d.windowTitle = m_caption.trimmed().isEmpty() ? d.title : m_caption.trimmed();
    d.processName = m_executable;
    d.area = m_area;
    d.textColour = *m_textColour;
    d.speakerColour = m_speakerColour;
    d.tolerance = m_ui.sld_tolerance->value();
    d.frames = m_ui.rb_moving->isChecked() ? 3 : 1;
    // The clamp keeps the cast within the three values: an index of -1, when nothing is selected,
    // becomes 0.
    d.parse = static_cast<scan::PlayerParse>(std::clamp(m_ui.cbb_parse->currentIndex(), 0, 2));
    d.language = static_cast<scan::PlayerLanguage>(std::clamp(m_ui.cbb_language->currentIndex(), 0, 2));
    return d;
}

// Starting a running single-shot timer begins its interval again, so a burst of changes gives one
// preview. With slider steps at 0, 10 and 20 ms, the refresh is due at 60 ms, not three times.
void PlayerProfileWindow::schedulePreview() {
    m_previewTimer->start();
}

void PlayerProfileWindow::refreshPreview() {
    // The OCR wait pumps events, so a change made meanwhile lands here again:
    // it is taken up by the loop below instead of nesting a second recognition.
    if (m_previewBusy) {
        m_previewAgain = true;
        return;
    }
    m_previewBusy = true;
    do {
        // Cleared before the values are read: a change that arrives during the recognition sets it
        // again and causes another pass, so the last pass works with the latest values.
        m_previewAgain = false;
        const auto data = currentData();
        // While a part is missing, the labels and the picture keep what they showed, and the pass
        // does not count in m_previewsShown. Leaving by break still reaches the line that clears
        // m_previewBusy; a plain return would block later previews.
        if (!data || m_frames.empty()) break;
        const PlayerProfilePreview::Result r = m_preview.run(m_frames, *data);
        const QImage strip = toImage(r.prepared);
        if (!strip.isNull()) {
            // The strip is fitted into the label less two pixels each way, keeping its
            // proportions: a 400×50 strip in a 300×100 label has 298×98 available and becomes
            // about 298×37.
            m_ui.img_preview->setPixmap(QPixmap::fromImage(strip.scaled(
                m_ui.img_preview->size() - QSize(2, 2), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        if (!r.recognised) {
            m_ui.lbl_preview_confidence->setText(
                QStringLiteral("Tesseract не прочитал область (нет данных языка %1?)")
                    .arg(scan::languageCode(data->language)));
        } else {
            m_ui.lbl_preview_confidence->setText(
                QStringLiteral("Уверенность: %1 % %2")
                    .arg(r.text.confidence)
                    .arg(r.text.passesGate
                             ? QStringLiteral("— будет озвучено")
                             : QStringLiteral("— мало, нужно больше %1").arg(scan::kPlayerProfileGate)));
        }
        m_ui.lbl_preview_speaker->setText(QStringLiteral("Говорит: ") +
                                          (r.text.speaker.isEmpty() ? QStringLiteral("—") : r.text.speaker));
        m_ui.lbl_preview_text->setText(QStringLiteral("Текст: ") +
                                       (r.text.text.isEmpty() ? QStringLiteral("—") : r.text.text));
        ++m_previewsShown;
    } while (m_previewAgain);
    m_previewBusy = false;
}

// Checks run from cheap to final: missing parts, validity, permission to overwrite, then writing.
// A failure or a refusal at any stage returns with the window still open and the input intact.
void PlayerProfileWindow::save() {
    QString why;
    const auto data = currentData(&why);
    if (!data) {
        warn(why);
        return;
    }
    scan::PlayerProfileError invalid;
    if (!scan::validatePlayerProfile(*data, &invalid)) {
        warn(invalid.message);
        return;
    }
    const QString path = scan::playerProfilePath(data->title);
    // Only a new game asks, since changing an existing one is meant to replace its own file.
    if (!m_existing && QFileInfo::exists(path) &&
        !ask(QStringLiteral("Игра «%1» уже есть. Заменить её профиль?").arg(data->title)))
        return;
    QString error;
    if (!scan::installPlayerProfile(*data, &error)) {
        warn(QStringLiteral("Профиль не сохранён: ") + error);
        return;
    }
    // Must be set before accept(), which emits accepted at once; the handler connected by the
    // opener reads savedTitle() there.
    m_savedTitle = data->title;
    accept();
}

} // namespace glx::ui
