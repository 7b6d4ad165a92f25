/*
 * Takes a spoken line from voice choice to queued sentences. assignVoice picks the voice, rewrites
 * the text, splits it and puts each non-empty sentence into a play slot through queueSentence.
 * Test phrases take the same last step after the sound and queues are cleared.
 */
#include "voice/voice_pipeline.h"

#include "core/dictionary.h"
#include "core/log_sink.h"
#include "voice/sentence_split.h"

namespace glx::voice {

VoicePipeline::VoicePipeline(core::LogSink* log) : m_log(log), m_catalogue(buildVoiceCatalogue()) {}

QVector<int> VoicePipeline::assignVoice(const QString& speaker, QString& lineText,
                                        const AssignmentGrids& grids, const QStringList& gameDictionary,
                                        const QStringList& commonDictionary,
                                        const std::function<void()>& pump) {
    m_matchedNpcType.clear();
    const VoiceChoice choice = chooseVoice(speaker, grids, m_log);
    m_matchedNpcType = choice.npcType;
    m_chosenVoiceIndex = choice.voiceIndex;

    lineText = rewritePunctuation(lineText);
    lineText = core::dictionaryPass(lineText, gameDictionary, pump);
    // Another vendor ends the work here: nothing is queued, but the caller's line already carries
    // the punctuation and game dictionary changes.
    if (choice.vendor != kVendorYandex) return {};
    lineText = core::dictionaryPass(lineText, commonDictionary, pump);

    QVector<int> queued;
    for (const QString& sentence : splitSentences(lineText)) {
        if (sentence.isEmpty()) continue;
        const int n = queueSentence(sentence, choice.voice, choice.vendor, choice.settings);
        // A sentence that finds no free slot is left out and the loop goes on, so the result can
        // be shorter than the list of sentences.
        if (n >= 0) queued.push_back(n);
    }
    return queued;
}

int VoicePipeline::queueSentence(const QString& text, const QString& voice, const QString& vendor,
                                 const SoundSettings& settings) {
    const int n = m_slots.queueSentence(text, voice, vendor, settings);
    if (n < 0 && m_log)
        m_log->append(QStringLiteral("♫ все %1 ячеек очереди заняты, фраза пропущена: ").arg(kPlaySlotCount) +
                      text);
    return n;
}

void VoicePipeline::stopAndClear() {
    // The stop callback is optional; without one only the queues are cleared.
    if (m_stopSound) m_stopSound();
    m_slots.clearQueues();
}

int VoicePipeline::queueTestPhrase(const QString& voice, const QString& vendor,
                                   const SoundSettings& settings) {
    stopAndClear();
    // Set before queueing, because a worker may build the request as soon as the phrase has a
    // slot. The title stays until the next setGameTitle call.
    m_request.setGameTitle(kTestGameTitle);
    return queueSentence(kTestPhrase, voice, vendor, settings);
}

} // namespace glx::voice
