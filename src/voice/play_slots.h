#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace glx::voice {

inline constexpr int kPlaySlotCount = 1000;

// Slot states as texts; an empty status is a free slot.
inline const QString kStatusFree;
inline const QString kStatusQueued = QStringLiteral("не скачан");
inline const QString kStatusDownloaded = QStringLiteral("скачан");
inline const QString kStatusFailed = QStringLiteral("ошибка");

inline const QString kVendorYandex = QStringLiteral("Yandex");
inline const QString kSlotLang = QStringLiteral("ru-RU");

// The six sound settings as texts, as voices, preset rows and slots carry
// them: volume "10".."100", tempo "0.50".."1.50", pitch and the three gains
// "-10".."10". Converted to engine values only by the audio engine.
struct SoundSettings {
    QString volume = QStringLiteral("100");
    QString tempo = QStringLiteral("1");
    QString pitch = QStringLiteral("0");
    QString fx125Hz = QStringLiteral("0");
    QString fx1kHz = QStringLiteral("0");
    QString fx8kHz = QStringLiteral("0");

    static SoundSettings neutral() { return {}; }
    bool operator==(const SoundSettings&) const = default;
};

// One play slot.
struct TPlayRecord {
    QString Text;     // the sentence to speak
    QString Put;      // declared; not used
    QByteArray Files; // downloaded audio; owned by the slot until playback ends
    QString Lang;     // always "ru-RU"
    QString Voice;    // vendor voice identifier, e.g. "zahar"
    QString Vendor;   // only "Yandex" slots are fetched and played
    QString Status;   // kStatusFree / kStatusQueued / kStatusDownloaded / kStatusFailed
    QString sVolum;
    QString sTemp;
    QString sPitch;
    QString sFX125Hz;
    QString sFX1kHz;
    QString sFX8kHz;

    SoundSettings soundSettings() const { return {sVolum, sTemp, sPitch, sFX125Hz, sFX1kHz, sFX8kHz}; }
    void setSoundSettings(const SoundSettings& s);
};

// A list of slot numbers (kept as decimal text) shared between the UI
// thread and a worker. Every access holds the list's own lock; a worker
// takes the first number out in one locked step. append() wakes a worker
// waiting in waitTakeFirst(), so a new number is noticed at once instead of
// at the next poll.
class SlotList {
public:
    void append(int slot);
    std::optional<int> takeFirst();
    // Takes the first number, waiting up to `poll` for one to arrive (the
    // workers' 100 ms poll). Returns nothing on time-out or after wake().
    std::optional<int> waitTakeFirst(std::chrono::milliseconds poll);
    int count() const;
    // Empties the list and returns the numbers it held, in order.
    std::vector<int> takeAll();
    // Wakes every waiter without a number (used when a worker is asked to stop).
    void wake();
    QStringList snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    QStringList m_items;
    unsigned m_wakeups = 0;
};

// The 1000 play slots with the download list and the play list.
//
// Ownership: one PlaySlots object per program, held by the VoicePipeline
// (voice/voice_pipeline.h) that the main window creates (the front end in
// the CLI, the fixture in tests) before the workers start and destroys
// after they were joined. Workers hold a reference only.
//
// Threads: queueing, stop and clear and the release after playback run on
// the UI thread; the workers read a slot only while they hold its number.
// Slot fields are additionally guarded by one mutex, because stop and clear
// clears the Text of every slot (also of a slot that a worker is fetching):
// all access goes through the accessors below, which copy (QByteArray and
// QString copies share their data, so copying audio is cheap).
class PlaySlots {
public:
    PlaySlots();

    SlotList& downloadList() { return m_download; }
    SlotList& playList() { return m_play; }

    TPlayRecord slot(int n) const; // copy; empty record when out of range
    void updateSlot(int n, const std::function<void(TPlayRecord&)>& fn);
    QString status(int n) const;

    // Queue sentence: fills the first free slot (from 0 upward) and appends
    // its number to the download list. Returns the slot number, or -1 when
    // all slots are taken (nothing is queued then).
    int queueSentence(const QString& text, const QString& voice, const QString& vendor,
                      const SoundSettings& settings);

    // Frees the slot's audio and marks it free (after playback or discard).
    void release(int n);

    // The list part of stop and clear: empties both lists, releases every
    // slot they named and clears the Text of all slots. Returns how many
    // slots were released. The sound itself is stopped by the caller.
    int clearQueues();

    int freeCount() const;

private:
    mutable std::mutex m_slotsMutex;
    std::vector<TPlayRecord> m_slots;
    SlotList m_download;
    SlotList m_play;
};

} // namespace glx::voice
