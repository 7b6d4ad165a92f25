#pragma once

#include "core/speech_settings.h"
#include "voice/speech_backend.h"
#include "voice/voice_catalogue.h"

#include <QVector>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace glx::ui {

// What the speech backend window needs from the program.
struct SpeechBackendPageHost {
    QString settingsPath; // "\sys\system.ini"
    QString speechServer; // the SpeechServer setting in force
    QString token;        // the account token, for the bundled server's request
    QVector<voice::TArrVoices> catalogue;
    // After a successful save: the program takes the new backend at once.
    std::function<void(const QString& setting, const core::SpeechSettings& settings)> apply;
    // Plays a checked sample (neutral sound settings).
    std::function<void(const QByteArray& audio)> play;
};

inline const QString kCheckVoiceCaption = QStringLiteral("Проверить");

// The speech backend window: which server synthesises the sentences (the
// bundled one, a server speaking its request, an OpenAI-compatible server,
// the cloud), its address and keys, the table that maps each catalogue voice
// to the backend's voice, model and speed, a "Проверить" button that speaks
// the test phrase through what is entered (before saving), and "Сохранить",
// which writes the settings file at once (keys sealed) and hands the backend
// to the running program.
//
// A top-level window; UI thread only. The check runs on a thread of its own
// and reports back through the event loop; a window closed meanwhile drops
// the report.
class SpeechBackendPage : public QWidget {
    Q_OBJECT
public:
    explicit SpeechBackendPage(SpeechBackendPageHost host, QWidget* parent = nullptr);
    ~SpeechBackendPage() override;

    // The backend entered, with the table's edits; nothing (and `error`)
    // when the address, a key or a speed is not acceptable.
    std::optional<voice::SpeechBackendConfig> enteredConfig(QString* error = nullptr);
    // The SpeechServer text of what is entered.
    QString enteredSetting(QString* error = nullptr);

    void check();
    bool save();
    QString statusText() const;

signals:
    // A check finished; `ok` when audio came back.
    void checkFinished(bool ok, const QString& status);

private:
    void buildUi();
    void loadFromFile();
    void showBackend(int index);
    void storeTable(int index);
    void setStatus(const QString& text, bool error);
    void checkDone(const voice::SpeechOutcome& outcome, const QString& title);

    SpeechBackendPageHost m_host;
    core::SpeechSettings m_settings;
    int m_shownBackend = -1;
    QString m_addressByBackend[4];
    QComboBox* m_backend = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_openAiKey = nullptr;
    QLineEdit* m_cloudKey = nullptr;
    QLineEdit* m_cloudFolder = nullptr;
    QComboBox* m_cloudFormat = nullptr;
    QTableWidget* m_voices = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_status = nullptr;
    std::shared_ptr<bool> m_alive;
};

} // namespace glx::ui
