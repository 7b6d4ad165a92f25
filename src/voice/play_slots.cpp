/*
 * Passes sentences from the thread that queues them to the workers as slot numbers: the record
 * sits in a fixed table under one mutex, and a number in a list says whose turn it is.
 * queueSentence() fills a free record and appends its number to the download list; release() or
 * clearQueues() later sets the free status, which makes the record reusable. The list locks and
 * the table lock are taken one after the other here, not nested, so there is no lock order to
 * keep.
 */
#include "voice/play_slots.h"

namespace glx::voice {

void TPlayRecord::setSoundSettings(const SoundSettings& s) {
    sVolum = s.volume;
    sTemp = s.tempo;
    sPitch = s.pitch;
    sFX125Hz = s.fx125Hz;
    sFX1kHz = s.fx1kHz;
    sFX8kHz = s.fx8kHz;
}

void SlotList::append(int slot) {
    {
        std::lock_guard lk(m_mutex);
        m_items.append(QString::number(slot));
    }
    m_cv.notify_one();
}

// The caller holds the list's lock, or owns the list outright as takeAll() does. Entries that are
// not a number in 0..999 are dropped on the way, so callers may index the table with the result
// unchecked: "abc", "1000", "7" gives 7 and leaves nothing behind.
static std::optional<int> takeFrontLocked(QStringList& items) {
    while (!items.isEmpty()) {
        bool ok = false;
        const int n = items.takeFirst().toInt(&ok);
        if (ok && n >= 0 && n < kPlaySlotCount) return n;
    }
    return std::nullopt;
}

std::optional<int> SlotList::takeFirst() {
    std::lock_guard lk(m_mutex);
    return takeFrontLocked(m_items);
}

std::optional<int> SlotList::waitTakeFirst(std::chrono::milliseconds poll) {
    std::unique_lock lk(m_mutex);
    // Read under the lock, so a later wake() shows as a changed count even though the list is
    // still empty. A wake() made before this call does not shorten the wait.
    const unsigned wakeups = m_wakeups;
    m_cv.wait_for(lk, poll, [&] { return !m_items.isEmpty() || m_wakeups != wakeups; });
    return takeFrontLocked(m_items);
}

int SlotList::count() const {
    std::lock_guard lk(m_mutex);
    return static_cast<int>(m_items.size());
}

std::vector<int> SlotList::takeAll() {
    QStringList items;
    {
        std::lock_guard lk(m_mutex);
        // The swap keeps the lock short; the numbers are parsed from the private copy.
        items.swap(m_items);
    }
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(items.size()));
    while (auto n = takeFrontLocked(items))
        out.push_back(*n);
    return out;
}

void SlotList::wake() {
    {
        std::lock_guard lk(m_mutex);
        // Counted under the lock: otherwise a waiter could test the old count, miss the
        // notification and sleep out its poll.
        ++m_wakeups;
    }
    m_cv.notify_all();
}

QStringList SlotList::snapshot() const {
    std::lock_guard lk(m_mutex);
    return m_items;
}

PlaySlots::PlaySlots() : m_slots(kPlaySlotCount) {}

TPlayRecord PlaySlots::slot(int n) const {
    if (n < 0 || n >= kPlaySlotCount) return {};
    std::lock_guard lk(m_slotsMutex);
    return m_slots[static_cast<std::size_t>(n)];
}

// `fn` runs with the table locked. It must not call slot(), status() or release(), since
// std::mutex cannot be locked twice by one thread.
void PlaySlots::updateSlot(int n, const std::function<void(TPlayRecord&)>& fn) {
    if (n < 0 || n >= kPlaySlotCount) return;
    std::lock_guard lk(m_slotsMutex);
    fn(m_slots[static_cast<std::size_t>(n)]);
}

QString PlaySlots::status(int n) const {
    if (n < 0 || n >= kPlaySlotCount) return {};
    std::lock_guard lk(m_slotsMutex);
    return m_slots[static_cast<std::size_t>(n)].Status;
}

int PlaySlots::queueSentence(const QString& text, const QString& voice, const QString& vendor,
                             const SoundSettings& settings) {
    int found = -1;
    {
        std::lock_guard lk(m_slotsMutex);
        for (int i = 0; i < kPlaySlotCount; ++i) {
            TPlayRecord& r = m_slots[static_cast<std::size_t>(i)];
            if (!r.Status.isEmpty()) continue;
            r.Lang = kSlotLang;
            r.Voice = voice;
            r.Vendor = vendor;
            r.Text = text;
            r.Status = kStatusQueued;
            r.setSoundSettings(settings);
            found = i;
            break;
        }
    }
    // The slot is complete before its number becomes visible to the worker.
    if (found >= 0) m_download.append(found);
    return found;
}

void PlaySlots::release(int n) {
    updateSlot(n, [](TPlayRecord& r) {
        r.Files = QByteArray();
        r.Status = kStatusFree;
    });
}

int PlaySlots::clearQueues() {
    // Example: play list 3, download list 5 and 6, slot 4 in a worker's hands. Slots 3, 5 and 6
    // are freed and 3 is returned; slot 4 loses its Text but keeps its status and audio until it
    // is released.
    std::vector<int> numbers = m_play.takeAll();
    const std::vector<int> downloads = m_download.takeAll();
    numbers.insert(numbers.end(), downloads.begin(), downloads.end());
    std::lock_guard lk(m_slotsMutex);
    for (int n : numbers) {
        TPlayRecord& r = m_slots[static_cast<std::size_t>(n)];
        r.Files = QByteArray();
        r.Status = kStatusFree;
    }
    for (TPlayRecord& r : m_slots)
        r.Text.clear();
    return static_cast<int>(numbers.size());
}

int PlaySlots::freeCount() const {
    std::lock_guard lk(m_slotsMutex);
    int n = 0;
    for (const TPlayRecord& r : m_slots)
        if (r.Status.isEmpty()) ++n;
    return n;
}

} // namespace glx::voice
