/*
 * Runs text recognition on one worker thread while the calling thread stays responsive. The caller
 * prepares the mask, language code and data folder, queues them as a shared job, then alternates
 * between host events and short waits until the job is done. The worker takes jobs from the front
 * and finds or creates the matching engine. One mutex guards the queue and each queued job's
 * result and done flag.
 */
#include "recognition/ocr.h"

#include "core/paths.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace glx::recognition {
namespace {

// Between two event pumps the caller waits at most this long for the result.
constexpr auto kPumpInterval = std::chrono::milliseconds(10);

OcrResult initFailedResult() {
    OcrResult result;
    result.status = OcrStatus::InitFailed;
    return result;
}

// One recognition handed to the worker: values only, nothing shared with the
// caller but the completion below.
struct OcrJob {
    cv::Mat mask;
    QString dataFolder;
    QString language; // empty: the language code was not valid
    TextLayout text = TextLayout::Block;
    OcrResult result; // written by the worker before done is set
    bool done = false;
};

} // namespace

OcrHost::~OcrHost() = default;

// "RUS+ENG" becomes "rus+eng"; "RUS+" splits into "RUS" and an empty part, which fails the pattern
// and makes the whole result empty.
QString tesseractLanguage(const QString& gameLangText) {
    static const QRegularExpression kPart(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]+")));
    const QStringList parts = gameLangText.split(QLatin1Char('+'));
    QStringList codes;
    for (const QString& part : parts) {
        if (!kPart.match(part).hasMatch()) return {};
        codes << part.toLower();
    }
    return codes.join(QLatin1Char('+'));
}

// One missing file rejects the folder for the whole combination: "rus+eng" with only the "rus"
// file present gives an empty string.
QString tessdataFolderFor(const QString& language) {
    if (language.isEmpty()) return {};
    const QString folder = core::programPath(QStringLiteral("/tessdata"));
    for (const QString& part : language.split(QLatin1Char('+')))
        if (!QFileInfo(folder + QLatin1Char('/') + part + QStringLiteral(".traineddata")).isFile()) return {};
    return folder;
}

struct OcrRecogniser::Worker {
    std::mutex mutex;
    std::condition_variable jobQueued;
    std::condition_variable jobDone;
    std::deque<std::shared_ptr<OcrJob>> queue;
    // Atomic because a running recognition polls it without holding the mutex.
    std::atomic_bool stop{false};
    std::atomic_int keptEngines{0};
    // Owned and touched by the worker thread only.
    std::map<std::pair<QString, QString>, std::unique_ptr<TessEngine>> engines;
    // Declared last so that every member run() uses is constructed before the thread starts.
    std::thread thread;

    Worker() : thread([this] { run(); }) {}

    void run() {
        for (;;) {
            std::shared_ptr<OcrJob> job;
            {
                std::unique_lock lock(mutex);
                jobQueued.wait(lock, [this] { return stop.load() || !queue.empty(); });
                if (stop) break;
                job = queue.front();
                queue.pop_front();
            }
            // Runs unlocked, so callers can queue jobs and check their own while the engine works.
            OcrResult result = process(*job);
            {
                std::lock_guard lock(mutex);
                job->result = std::move(result);
                job->done = true;
            }
            jobDone.notify_all();
        }
        // The engines end on the thread that used them.
        engines.clear();
        keptEngines = 0;
        std::lock_guard lock(mutex);
        // Jobs never started keep their default status, RecognitionFailed, so no language error is
        // shown for them.
        for (const auto& job : queue)
            job->done = true;
        queue.clear();
        jobDone.notify_all();
    }

    OcrResult process(const OcrJob& job) {
        if (job.language.isEmpty()) return initFailedResult();
        const auto key = std::make_pair(job.dataFolder, job.language);
        auto found = engines.find(key);
        if (found == engines.end()) {
            auto engine = std::make_unique<TessEngine>();
            // A language that fails is not kept: the next call tries again.
            if (!engine->init(job.dataFolder, job.language)) return initFailedResult();
            found = engines.emplace(key, std::move(engine)).first;
            keptEngines = int(engines.size());
        }
        return found->second->recognise(job.mask, &stop, job.text);
    }
};

OcrRecogniser::OcrRecogniser() : m_worker(std::make_unique<Worker>()) {}

OcrRecogniser::~OcrRecogniser() {
    {
        // Without the lock, stop could be set between the worker's check of its wait condition and
        // its sleep; the notification would be lost and join() would hang.
        std::lock_guard lock(m_worker->mutex);
        m_worker->stop = true;
    }
    m_worker->jobQueued.notify_all();
    m_worker->thread.join();
}

int OcrRecogniser::keptEngineCount() const {
    return m_worker->keptEngines;
}

OcrResult OcrRecogniser::recognise(const cv::Mat& image, const QString& gameLangText, OcrHost& host,
                                   TextLayout text) {
    auto job = std::make_shared<OcrJob>();
    job->text = text;
    job->mask = toGreyMask(image);
    job->language = tesseractLanguage(gameLangText);
    job->dataFolder = tessdataFolderFor(job->language);
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->queue.push_back(job);
    }
    m_worker->jobQueued.notify_one();

    for (;;) {
        // Must run without the mutex: a pumped event may call recognise() again on this thread,
        // and that call locks the same mutex.
        host.processEvents();
        std::unique_lock lock(m_worker->mutex);
        // Each caller tests its own job, since jobDone is shared. An outer call's job finishes
        // before a nested one's, but the outer call returns only after the nested call has.
        if (m_worker->jobDone.wait_for(lock, kPumpInterval, [&] { return job->done; })) break;
    }

    // Needs no lock: the worker does not touch a job again once done is set.
    OcrResult result = std::move(job->result);
    if (result.status == OcrStatus::InitFailed) {
        host.showMessage(kOcrInitFailedMessage);
        host.clickStartStop();
    }
    return result;
}

} // namespace glx::recognition
