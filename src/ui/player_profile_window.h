#pragma once

#include "capture/backend.h"
#include "scan/player_profile.h"
#include "ui/player_profile_preview.h"
#include "ui/player_profile_window_ui.h"

#include <QDialog>

#include <opencv2/core.hpp>

#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace glx::ui {

// "Добавить игру…" / "Изменить…": the player points at a screenshot of the
// game's window and sees, live, what Murmurix reads there, then saves the
// profile file into the program folder's profiles folder. UI thread only.
class PlayerProfileWindow : public QDialog {
    Q_OBJECT
public:
    // `existing`: the profile to change (its title stays); nothing: a new game.
    explicit PlayerProfileWindow(QWidget* parent,
                                 std::optional<scan::PlayerProfileData> existing = std::nullopt);
    ~PlayerProfileWindow() override;

    const PlayerProfileWindowUi& ui() const { return m_ui; }
    // The title of the saved game once the window was accepted.
    QString savedTitle() const { return m_savedTitle; }

    // The profile as currently pointed; nothing (and `why`) while a part is missing.
    std::optional<scan::PlayerProfileData> currentData(QString* why = nullptr) const;
    // Uses `frames` (the client area; one, or three 50 ms apart) as the
    // screenshot of a window of that caption and executable.
    void setScreenshot(std::vector<cv::Mat> frames, const QString& caption, const QString& executable);
    // Refreshes the preview now; returns once it shows the current values.
    void refreshPreview();
    // How many preview refreshes have completed.
    int previewsShown() const { return m_previewsShown; }
    // Questions (overwrite?) and warnings; a QMessageBox unless replaced (tests).
    std::function<bool(const QString& question)> ask;
    std::function<void(const QString& warning)> warn;

private:
    void refreshWindows();
    void takeScreenshot();
    void onAreaDragged(const QRect& area);
    void onColourPicked(const QColor& colour);
    void showColours();
    void schedulePreview();
    void save();

    PlayerProfileWindowUi m_ui;
    std::optional<scan::PlayerProfileData> m_existing;
    capture::CaptureBackend m_backend;
    std::vector<capture::WindowInfo> m_windows;

    std::vector<cv::Mat> m_frames; // the client area, BGR
    QString m_caption;
    QString m_executable;
    scan::AreaShare m_area;
    bool m_hasArea = false;
    std::optional<recognition::PickedColour> m_textColour;
    std::optional<recognition::PickedColour> m_speakerColour;

    PlayerProfilePreview m_preview;
    QTimer* m_previewTimer = nullptr;
    bool m_previewBusy = false;
    bool m_previewAgain = false;
    int m_previewsShown = 0;
    QString m_savedTitle;
};

} // namespace glx::ui
