#pragma once

#include "voice/play_slots.h"
#include "voice/speech_request.h"
#include "voice/voice_assignment.h"
#include "voice/voice_catalogue.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace glx::core {
class LogSink;
}

namespace glx::voice {

inline const QString kTestPhrase = QStringLiteral("Этим голосом я буду озвучивать диалоги в играх");
inline const QString kTestGameTitle = QStringLiteral("none");

// The voice pipeline's program-wide state: the voice catalogue, the 1000
// play slots with their two lists, the values the download worker sends,
// and the outputs of the last voice assignment.
//
// One object per program, created by the main window (the CLI front end, a
// test fixture) before the workers start and destroyed after they were
// joined; the workers receive references to playSlots() and request(). Every
// member function runs on the UI thread.
class VoicePipeline {
public:
    explicit VoicePipeline(core::LogSink* log = nullptr);

    PlaySlots& playSlots() { return m_slots; }
    const PlaySlots& playSlots() const { return m_slots; }
    SpeechRequestParams& request() { return m_request; }
    // The catalogue; the sound effect editor may change a voice's settings
    // (they serve only the voice test and are not saved).
    QVector<TArrVoices>& catalogue() { return m_catalogue; }
    const QVector<TArrVoices>& catalogue() const { return m_catalogue; }

    void setLog(core::LogSink* log) { m_log = log; }
    // Stops and releases the current sound; provided by the audio engine.
    void setStopSound(std::function<void()> stopSound) { m_stopSound = std::move(stopSound); }

    // The voice assignment for one accepted line. `lineText` is rewritten in
    // place (punctuation, game dictionary, common dictionary) as the scan
    // loop's line text is. Returns the queued slot numbers, in order.
    QVector<int> assignVoice(const QString& speaker, QString& lineText, const AssignmentGrids& grids,
                             const QStringList& gameDictionary, const QStringList& commonDictionary,
                             const std::function<void()>& pump = {});

    // Outputs of the last assignment, read by the scan loop for its log.
    const QString& matchedNpcType() const { return m_matchedNpcType; }
    int chosenVoiceIndex() const { return m_chosenVoiceIndex; }

    // Queues one sentence into the first free slot; -1 (and one log line)
    // when all slots are taken.
    int queueSentence(const QString& text, const QString& voice, const QString& vendor,
                      const SoundSettings& settings);

    // Stops the sound, empties both lists, releases their slots and clears
    // every slot's text. A slot that a worker holds at this moment is
    // finished by that worker as usual.
    void stopAndClear();

    // A test play: stop and clear, game title "none", the test phrase.
    int queueTestPhrase(const QString& voice, const QString& vendor, const SoundSettings& settings);

private:
    core::LogSink* m_log = nullptr;
    std::function<void()> m_stopSound;
    QVector<TArrVoices> m_catalogue;
    PlaySlots m_slots;
    SpeechRequestParams m_request;
    QString m_matchedNpcType;
    int m_chosenVoiceIndex = 0;
};

} // namespace glx::voice
