/*
 * Lets the user pick a speech server, edit its address, keys and voice table, try the result and
 * save it. The widgets show one backend at a time, while m_settings and m_addressByBackend keep
 * the edits of the others: storeTable() moves the table and address into that state and
 * showBackend() moves them back. check() and save() both go through enteredConfig(), which gathers
 * the widgets and validates them, so a check tries what a save would write. The request of a check
 * runs on a detached thread, and its result returns to checkDone() through the event loop.
 */
#include "ui/speech_backend_page.h"

#include "core/ini_file.h"
#include "voice/voice_pipeline.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <thread>

namespace glx::ui {

namespace {

// The value is the row in the combo box and also the index into kBackendCaptions, kAddressHints
// and m_addressByBackend. A new backend needs an entry at the same place in each of them.
enum BackendRow { kBundledRow, kClassicRow, kOpenAiRow, kCloudRow };

const QString kBackendCaptions[] = {
    QStringLiteral("Встроенный сервер (голоса espeak-ng, без сети)"),
    QStringLiteral("Сервер с запросом встроенного (по адресу)"),
    QStringLiteral("OpenAI-совместимый сервер (POST …/audio/speech)"),
    QStringLiteral("Облачный синтез Yandex (API-ключ и каталог)"),
};
// The bundled row has no hint, because its address field is disabled and filled by showBackend().
const QString kAddressHints[] = {
    QString(),
    QStringLiteral("http://192.168.1.10:47511/server/"),
    QStringLiteral("http://127.0.0.1:8880/v1"),
    QStringLiteral("https://tts.api.cloud.yandex.net"),
};
// A check waits no longer than this for the first byte.
constexpr std::chrono::seconds kCheckReceiveTimeout{20};
// Both bounds are accepted. The -1.0 that storeTable() writes for unreadable text lies outside
// them, so enteredConfig() rejects it.
constexpr double kMinSpeed = 0.1;
constexpr double kMaxSpeed = 3.0;

// The order matches the header labels in buildUi(). The loops from kVoiceName to kVoiceSpeed rely
// on the editable columns being adjacent.
enum VoiceColumn { kVoiceCaption, kVoiceName, kVoiceModel, kVoiceSpeed };

// The bundled and the classic row share one kind and differ only by address, so the way back from
// kind to row in loadFromFile() has to compare addresses.
voice::SpeechBackendKind kindOfRow(int row) {
    switch (row) {
    case kOpenAiRow:
        return voice::SpeechBackendKind::OpenAiCompatible;
    case kCloudRow:
        return voice::SpeechBackendKind::Cloud;
    default:
        return voice::SpeechBackendKind::Classic;
    }
}

// The name under which the voice table is kept in m_settings. When it is empty, the backend has no
// table of its own: storeTable() saves no voices and showBackend() makes the cells read-only.
QString tableBackend(int row) {
    return voice::backendName(kindOfRow(row));
}

} // namespace

// Qt::Window keeps the page a separate window even when it has a parent. The widgets must exist
// before loadFromFile() writes into them.
SpeechBackendPage::SpeechBackendPage(SpeechBackendPageHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(std::move(host)), m_alive(std::make_shared<bool>(true)) {
    setObjectName(QStringLiteral("SpeechBackendPage"));
    setWindowTitle(QStringLiteral("Сервер озвучки и голоса"));
    buildUi();
    loadFromFile();
}

// Closures of a running check share this flag and can outlive the page. Clearing it makes a report
// that arrives later do nothing.
SpeechBackendPage::~SpeechBackendPage() {
    *m_alive = false;
}

void SpeechBackendPage::buildUi() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_backend = new QComboBox(this);
    m_backend->setObjectName(QStringLiteral("cbb_SpeechBackend"));
    for (const QString& caption : kBackendCaptions)
        m_backend->addItem(caption);
    form->addRow(QStringLiteral("Сервер озвучки:"), m_backend);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("edt_SpeechAddress"));
    form->addRow(QStringLiteral("Адрес:"), m_address);
    m_openAiKey = new QLineEdit(this);
    m_openAiKey->setObjectName(QStringLiteral("edt_OpenAiApiKey"));
    m_openAiKey->setEchoMode(QLineEdit::Password);
    m_openAiKey->setPlaceholderText(QStringLiteral("не нужен, если сервер его не спрашивает"));
    form->addRow(QStringLiteral("Ключ API (OpenAI-совместимый):"), m_openAiKey);
    m_cloudKey = new QLineEdit(this);
    m_cloudKey->setObjectName(QStringLiteral("edt_CloudApiKey"));
    m_cloudKey->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("API-ключ облака:"), m_cloudKey);
    m_cloudFolder = new QLineEdit(this);
    m_cloudFolder->setObjectName(QStringLiteral("edt_CloudFolderId"));
    m_cloudFolder->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Идентификатор каталога:"), m_cloudFolder);
    m_cloudFormat = new QComboBox(this);
    m_cloudFormat->setObjectName(QStringLiteral("cbb_CloudFormat"));
    m_cloudFormat->addItems({QStringLiteral("oggopus"), QStringLiteral("lpcm"), QStringLiteral("mp3")});
    form->addRow(QStringLiteral("Формат звука облака:"), m_cloudFormat);
    layout->addLayout(form);

    m_voices = new QTableWidget(0, 4, this);
    m_voices->setObjectName(QStringLiteral("tbl_BackendVoices"));
    m_voices->setHorizontalHeaderLabels({QStringLiteral("Голос"), QStringLiteral("Голос сервера"),
                                         QStringLiteral("Модель"), QStringLiteral("Скорость")});
    m_voices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_voices->verticalHeader()->setVisible(false);
    m_voices->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_voices->setSelectionMode(QAbstractItemView::SingleSelection);
    // One row per catalogue voice in catalogue order, so the row number is used as the catalogue
    // index throughout.
    m_voices->setRowCount(static_cast<int>(m_host.catalogue.size()));
    for (int r = 0; r < m_host.catalogue.size(); ++r) {
        auto* caption = new QTableWidgetItem(m_host.catalogue[r].Name);
        caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
        m_voices->setItem(r, kVoiceCaption, caption);
        // Every cell gets an item now, because storeTable() and showBackend() use the result of
        // item() directly.
        for (int c = kVoiceName; c <= kVoiceSpeed; ++c)
            m_voices->setItem(r, c, new QTableWidgetItem);
    }
    // Gives check() a voice to speak with before the user has picked one.
    if (m_voices->rowCount() > 0) m_voices->selectRow(0);
    layout->addWidget(m_voices, 1);

    auto* buttons = new QHBoxLayout;
    m_check = new QPushButton(kCheckVoiceCaption, this);
    m_check->setObjectName(QStringLiteral("btn_CheckVoice"));
    m_check->setToolTip(QStringLiteral("Произнести пробную фразу выбранным голосом через указанный сервер"));
    m_save = new QPushButton(QStringLiteral("Сохранить"), this);
    m_save->setObjectName(QStringLiteral("btn_SaveSpeech"));
    buttons->addWidget(m_check);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lbl_CheckResult"));
    m_status->setWordWrap(true);
    // Lets the user copy an error text out of the window.
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);
    resize(640, 480);

    // Connected last: adding the first caption already changes the current index, and
    // showBackend() at that moment would reach widgets not yet created.
    connect(m_backend, &QComboBox::currentIndexChanged, this, [this](int index) { showBackend(index); });
    connect(m_check, &QPushButton::clicked, this, [this] { check(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
}

void SpeechBackendPage::loadFromFile() {
    core::IniFile ini(m_host.settingsPath);
    QString error;
    // A load error is shown only if a path was given. Reading goes on either way, and an error
    // from the server setting below replaces this text in the label.
    if (!ini.load(&error) && !m_host.settingsPath.isEmpty()) setStatus(error, true);
    core::readSpeechSettings(ini, m_settings);
    m_openAiKey->setText(m_settings.openAiApiKey);
    m_cloudKey->setText(m_settings.cloudApiKey);
    m_cloudFolder->setText(m_settings.cloudFolderId);
    m_cloudFormat->setCurrentText(m_settings.cloudFormat);

    // The bundled row remains selected if the server setting cannot be parsed.
    int row = kBundledRow;
    // The server comes from the host, which holds the setting in force, and not from the file just
    // read.
    const std::optional<voice::SpeechServerSetting> server =
        voice::parseSpeechServer(m_host.speechServer, &error);
    if (!server) {
        setStatus(error, true);
    } else {
        switch (server->kind) {
        case voice::SpeechBackendKind::Classic:
            // Both rows parse to the same kind, and only the bundled URL tells them apart.
            row = server->baseUrl == voice::bundledSpeechServerUrl() ? kBundledRow : kClassicRow;
            break;
        case voice::SpeechBackendKind::OpenAiCompatible:
            row = kOpenAiRow;
            break;
        case voice::SpeechBackendKind::Cloud:
            row = kCloudRow;
            break;
        }
        if (row != kBundledRow) m_addressByBackend[row] = server->baseUrl;
    }
    // Gives the cloud row its usual address unless the setting named another, so the field is
    // filled when the user first switches to it.
    m_addressByBackend[kCloudRow] =
        m_addressByBackend[kCloudRow].isEmpty() ? voice::kCloudDefaultUrl : m_addressByBackend[kCloudRow];
    // Row 0 may already be current, in which case no signal would come, while another row would
    // send one. Blocking the signal and calling showBackend() directly makes it run exactly once
    // in both cases.
    m_backend->blockSignals(true);
    m_backend->setCurrentIndex(row);
    m_backend->blockSignals(false);
    showBackend(row);
}

// Copies the address and the voice table from the widgets into the state kept for this backend.
// Nothing is validated here, so switching backends is possible with a half-finished entry.
void SpeechBackendPage::storeTable(int index) {
    // The index is -1 until the first showBackend(), when the cells are still blank and would
    // overwrite the loaded voices.
    if (index < 0) return;
    // Stored before the test for a voice table, so that a backend without one still keeps its
    // address.
    m_addressByBackend[index] = m_address->text().trimmed();
    const QString backend = tableBackend(index);
    if (backend.isEmpty()) return;
    for (int r = 0; r < m_voices->rowCount() && r < m_host.catalogue.size(); ++r) {
        core::BackendVoice row;
        row.name = m_voices->item(r, kVoiceName)->text().trimmed();
        row.model = m_voices->item(r, kVoiceModel)->text().trimmed();
        bool ok = false;
        const double speed =
            m_voices->item(r, kVoiceSpeed)->text().trimmed().replace(u',', u'.').toDouble(&ok);
        // An empty cell means normal speed, 1.0. Text that is no number becomes -1.0, which marks
        // the entry as bad until enteredConfig() reports it.
        row.speed = ok ? speed : (m_voices->item(r, kVoiceSpeed)->text().trimmed().isEmpty() ? 1.0 : -1.0);
        m_settings.setVoice(backend, m_host.catalogue[r].Voice, row);
    }
}

// Saves what the widgets hold for the previous backend, then fills them for the new one. The order
// matters: m_shownBackend must still name the old backend while storeTable() runs, or the edits
// would land under the wrong one.
void SpeechBackendPage::showBackend(int index) {
    storeTable(m_shownBackend);
    m_shownBackend = index;
    m_address->setEnabled(index != kBundledRow);
    m_address->setPlaceholderText(kAddressHints[index]);
    // The bundled server's address is fixed, so it is asked for each time and not taken from the
    // remembered ones.
    m_address->setText(index == kBundledRow ? voice::bundledSpeechServerUrl() : m_addressByBackend[index]);
    m_openAiKey->setEnabled(index == kOpenAiRow);
    m_cloudKey->setEnabled(index == kCloudRow);
    m_cloudFolder->setEnabled(index == kCloudRow);
    m_cloudFormat->setEnabled(index == kCloudRow);
    const QString backend = tableBackend(index);
    for (int r = 0; r < m_voices->rowCount() && r < m_host.catalogue.size(); ++r) {
        const core::BackendVoice row = m_settings.voice(backend, m_host.catalogue[r].Voice);
        const bool named = !backend.isEmpty();
        // Without a table of its own the backend shows the catalogue's voice identifiers, for
        // information only.
        m_voices->item(r, kVoiceName)->setText(named ? row.name : m_host.catalogue[r].Voice);
        m_voices->item(r, kVoiceModel)->setText(named ? row.model : QString());
        // Speed 1.0 is shown as an empty cell, which storeTable() reads back as 1.0.
        m_voices->item(r, kVoiceSpeed)
            ->setText(named && row.speed != 1.0 ? QString::number(row.speed) : QString());
        for (int c = kVoiceName; c <= kVoiceSpeed; ++c) {
            QTableWidgetItem* item = m_voices->item(r, c);
            item->setFlags(named ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
        }
    }
    // Hiding the column keeps its cells, so storeTable() still reads the model from them.
    m_voices->setColumnHidden(kVoiceModel, index != kOpenAiRow);
    m_voices->setEnabled(!backend.isEmpty() || m_voices->rowCount() > 0);
}

// An empty result has two meanings: the bundled server, or a failure. The caller tells them apart
// by whether the error text was set, so it should pass in an empty string.
QString SpeechBackendPage::enteredSetting(QString* error) {
    const int index = m_backend->currentIndex();
    const QString address = m_address->text().trimmed();
    QString text;
    switch (index) {
    case kBundledRow:
        return QString();
    case kClassicRow:
        text = address;
        // Only this row tests for a missing address itself. The OpenAI row leaves that to the
        // parser, and the cloud row may go without one.
        if (text.isEmpty()) {
            if (error) *error = QStringLiteral("Укажите адрес сервера");
            return {};
        }
        break;
    case kOpenAiRow:
        text = voice::kOpenAiCompatibleName + u':' + address;
        break;
    case kCloudRow:
        // With no address the setting is the bare name, without the colon.
        text = address.isEmpty() ? voice::kCloudName : voice::kCloudName + u':' + address;
        break;
    }
    // The text is parsed and then rebuilt from the result, so an address the parser refuses never
    // gets into the setting.
    const std::optional<voice::SpeechServerSetting> parsed = voice::parseSpeechServer(text, error);
    return parsed ? voice::speechServerText(*parsed) : QString();
}

// Collects the widgets into m_settings and then validates. The collected values stay there even
// when the result is empty, so a refused entry is not lost. The table is stored under the current
// row, which is also the shown one, because showBackend() follows each change of the combo box.
std::optional<voice::SpeechBackendConfig> SpeechBackendPage::enteredConfig(QString* error) {
    storeTable(m_backend->currentIndex());
    m_settings.openAiApiKey = m_openAiKey->text().trimmed();
    m_settings.cloudApiKey = m_cloudKey->text().trimmed();
    m_settings.cloudFolderId = m_cloudFolder->text().trimmed();
    m_settings.cloudFormat = m_cloudFormat->currentText();
    // This covers every voice held in m_settings, not just those of the backend on screen, so a
    // bad speed typed under another backend also stops a check or a save. The message drops the
    // key's part before the first dot.
    for (auto it = m_settings.voices.cbegin(); it != m_settings.voices.cend(); ++it) {
        if (it->speed < kMinSpeed || it->speed > kMaxSpeed) {
            if (error)
                *error = QStringLiteral("Скорость голоса «%1» должна быть числом от %2 до %3")
                             .arg(it.key().section(u'.', 1))
                             .arg(kMinSpeed)
                             .arg(kMaxSpeed);
            return std::nullopt;
        }
        if (it->name.contains(u'^') || it->model.contains(u'^')) {
            if (error) *error = QStringLiteral("Знак «^» нельзя использовать в имени голоса или модели");
            return std::nullopt;
        }
    }
    // Only the cloud insists on a key; an OpenAI-compatible server may work without one.
    if (m_backend->currentIndex() == kCloudRow && m_settings.cloudApiKey.isEmpty()) {
        if (error) *error = QStringLiteral("Для облачного синтеза нужен API-ключ");
        return std::nullopt;
    }
    // A local string is needed, since an empty setting is valid for the bundled server and the
    // caller's pointer may be null. Only the text tells success from failure.
    QString settingError;
    const QString setting = enteredSetting(&settingError);
    if (!settingError.isEmpty()) {
        if (error) *error = settingError;
        return std::nullopt;
    }
    return voice::speechBackendConfig(setting, m_settings, error);
}

// Speaks the test phrase with what is entered, without writing the file or changing the running
// program. A refused entry ends at once, with the same status and signal as a failed request.
void SpeechBackendPage::check() {
    QString error;
    const std::optional<voice::SpeechBackendConfig> config = enteredConfig(&error);
    if (!config) {
        setStatus(error, true);
        emit checkFinished(false, error);
        return;
    }
    int row = m_voices->currentRow();
    // Without a usable selection the first voice is taken. For an empty catalogue value() below
    // then returns a default entry and does not read out of range.
    if (row < 0 || row >= m_host.catalogue.size()) row = 0;
    const QString voiceId = m_host.catalogue.value(row).Voice;
    const voice::SpeechRequest request{
        voice::kTestPhrase, QStringLiteral("ru-RU"), voice::kVendorYandex, voiceId, voice::kTestGameTitle,
        m_host.token,       QStringLiteral("0")};
    // Shared ownership lets the detached thread keep the backend while it works, even if the page
    // is closed.
    std::shared_ptr<voice::SpeechBackend> backend = voice::makeSpeechBackend(*config);
    const QString title = backend->title();
    // Stays disabled until checkDone(), so the button cannot start a second check during the
    // first.
    m_check->setEnabled(false);
    setStatus(QStringLiteral("Проверка: %1 озвучивает пробную фразу…").arg(title), false);
    // The request may wait for the server: it runs off the UI thread, and a
    // report for a window that is gone is dropped.
    std::thread([backend, request, title, alive = m_alive, page = QPointer<SpeechBackendPage>(this)] {
        voice::DownloadOptions options;
        options.receiveTimeout = kCheckReceiveTimeout;
        const voice::SpeechOutcome outcome = voice::synthesise(*backend, request, options);
        // Posted to the application object and not to the page, which the UI thread may destroy
        // while this thread is still working. The page is looked at only inside the queued call,
        // on the same thread that destroys it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [outcome, title, alive, page] {
                if (*alive && page) page->checkDone(outcome, title);
            },
            Qt::QueuedConnection);
    }).detach();
}

// Runs on the UI thread. The button is enabled again before the outcome is examined, so a failed
// check can be repeated.
void SpeechBackendPage::checkDone(const voice::SpeechOutcome& outcome, const QString& title) {
    m_check->setEnabled(true);
    if (!outcome.ok()) {
        const QString text = QStringLiteral("Проверка не удалась: ") + outcome.reason;
        setStatus(text, true);
        emit checkFinished(false, text);
        return;
    }
    // The size is rounded up to whole kilobytes: 1 byte shows as 1, 1024 bytes as 1 and 1025 bytes
    // as 2.
    const QString text = QStringLiteral("Проверка: %1 ответил (%2 КБ звука) — фраза звучит")
                             .arg(title)
                             .arg((outcome.audio.size() + 1023) / 1024);
    setStatus(text, false);
    // Playing is optional: without a player the check still counts as passed.
    if (m_host.play) m_host.play(outcome.audio);
    emit checkFinished(true, text);
}

// Validates, writes the file, and only then hands the backend to the program. If either of the
// first two steps fails, the host keeps its former server setting and apply is not called.
bool SpeechBackendPage::save() {
    QString error;
    const std::optional<voice::SpeechBackendConfig> config = enteredConfig(&error);
    if (!config) {
        setStatus(error, true);
        return false;
    }
    const QString setting = voice::speechServerText(config->server);
    if (!core::saveSpeechSettings(m_host.settingsPath, setting, m_settings, &error)) {
        setStatus(QStringLiteral("Настройки не сохранены: ") + error, true);
        return false;
    }
    // Updated only after the file was written, so that it keeps naming the setting in force.
    m_host.speechServer = setting;
    if (m_host.apply) m_host.apply(setting, m_settings);
    setStatus(QStringLiteral("Сохранено: фразы озвучивает ") + voice::makeSpeechBackend(*config)->title(),
              false);
    return true;
}

QString SpeechBackendPage::statusText() const {
    return m_status->text();
}

// An empty style sheet takes the red of an earlier error away again.
void SpeechBackendPage::setStatus(const QString& text, bool error) {
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
}

} // namespace glx::ui
