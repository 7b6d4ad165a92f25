/*
 * Checks how a speaker's name becomes a voice and how a line of dialogue becomes queued sentences.
 * The tests of the catalogue, of chooseVoice() and of sentence splitting call these steps alone;
 * the pipeline tests then run them together through assignVoice(), which rewrites the line,
 * chooses a voice and fills play slots whose numbers go into the download list. No test here
 * starts a download worker, so where its effect is needed the test moves the slot itself.
 */
#include "voice_fixture.h"

#include "voice/sentence_split.h"

#include <gtest/gtest.h>

namespace glx::voice {
namespace {

using test::AssignmentFixture;

// These labels have to equal the catalogue's names, since a preset row refers to a voice by its
// label and not by its id; the first test checks both.
const QString kErmil = QStringLiteral("Муж. 50лет - Ermil");
const QString kAlena = QStringLiteral("Жен. 35лет - Alena");
// In the order of SoundSettings: the first value is logged as Vol and the second as Temp, and the
// last ends up in sFX8kHz.
const QStringList kGuardSettings = {"90", "1.10", "2", "-3", "0", "5"};
const QStringList kDefaultSettings = {"80", "0.90", "0", "0", "0", "0"};

TEST(VoiceCatalogue, FillsGridVoiceInCatalogueOrder) {
    const QVector<TArrVoices> voices = buildVoiceCatalogue();
    ASSERT_EQ(voices.size(), 6);
    core::GridModel grid(core::gridVoiceColumns());
    grid.addRow(); // left over from before: cleared
    fillVoiceGrid(grid, voices);
    ASSERT_EQ(grid.rows(), 6);
    const QStringList ids = {"zahar", "ermil", "filipp", "jane", "omazh", "alena"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(voices[i].Id, i);
        EXPECT_EQ(voices[i].Vendor, "Yandex");
        EXPECT_EQ(voices[i].Lang, "RUS");
        EXPECT_EQ(voices[i].soundSettings(), SoundSettings::neutral());
        EXPECT_EQ(grid.cell(i, "GV_Num"), QString::number(i + 1));
        EXPECT_EQ(grid.cell(i, "GV_Lang"), QString::number(i));
        EXPECT_EQ(grid.cell(i, "GV_APIGolos"), ids[i]);
        EXPECT_EQ(grid.cell(i, "GV_Golos"), voices[i].Name);
        EXPECT_EQ(grid.cell(i, "GV_Slovari"), "11");
        EXPECT_EQ(grid.cell(i, "GV_Test"), "10");
        EXPECT_EQ(grid.cell(i, "GV_Vol"), "100");
        EXPECT_EQ(grid.cell(i, "GV_Temp"), "1");
    }
    EXPECT_EQ(grid.cell(1, "GV_Golos"), kErmil);
    EXPECT_EQ(grid.cell(5, "GV_Golos"), kAlena);
}

TEST(VoiceAssignment, SpeakerMatchesPresetRowOrDefaultRow) {
    AssignmentFixture f;
    // The row added after this one, with - as its type and its list, is the default, used when no
    // other row lists the speaker.
    f.addPresetRow(QStringLiteral("Стражник"), kErmil, QStringLiteral("Стражник,Капитан"), kGuardSettings);
    f.addPresetRow("-", kAlena, "-", kDefaultSettings);

    struct Case {
        QString speaker;
        QString voice;
        QStringList settings;
        QString npcType;
        int voiceIndex;
        // A row that names the speaker is logged; taking the default row is silent.
        bool logged;
    };
    const Case cases[] = {
        {QStringLiteral("капитан"), "ermil", kGuardSettings, QStringLiteral("Стражник"), 1, true},
        {QStringLiteral("торговец"), "alena", kDefaultSettings, "-", 5, false},
        // Lists are lower-cased, the speaker is not: an upper-case name never matches.
        {QStringLiteral("Капитан"), "alena", kDefaultSettings, "-", 5, false},
    };
    for (const Case& c : cases) {
        f.log.lines.clear();
        const VoiceChoice v = chooseVoice(c.speaker, f.grids(), &f.log);
        EXPECT_EQ(v.voice, c.voice) << c.speaker.toStdString();
        EXPECT_EQ(v.vendor, "Yandex");
        EXPECT_EQ(v.voiceIndex, c.voiceIndex);
        EXPECT_EQ(v.npcType, c.npcType);
        EXPECT_EQ(v.settings, SoundSettings({c.settings[0], c.settings[1], c.settings[2], c.settings[3],
                                             c.settings[4], c.settings[5]}));
        if (c.logged)
            EXPECT_EQ(f.log.lines, QStringList({"", "----- Vol=90", "----- Temp=1.10"}));
        else
            EXPECT_TRUE(f.log.lines.isEmpty());
    }
}

TEST(VoiceAssignment, LastOfSeveralMatchingRowsWinsAndEachLogs) {
    AssignmentFixture f;
    // Both lists hold капитан. The search doesn't stop at the first hit: the row for Ermil is
    // logged and then replaced by the one for Alena, so six lines are expected.
    f.addPresetRow(QStringLiteral("Стражник"), kErmil, QStringLiteral("капитан"), kGuardSettings);
    f.addPresetRow(QStringLiteral("Офицер"), kAlena, QStringLiteral("солдат,капитан"),
                   {"70", "1.20", "-1", "1", "1", "1"});
    const VoiceChoice v = chooseVoice(QStringLiteral("капитан"), f.grids(), &f.log);
    EXPECT_EQ(v.voice, "alena");
    EXPECT_EQ(v.npcType, QStringLiteral("Офицер"));
    EXPECT_EQ(v.settings.volume, "70");
    EXPECT_EQ(f.log.lines,
              QStringList({"", "----- Vol=90", "----- Temp=1.10", "", "----- Vol=70", "----- Temp=1.20"}));
}

TEST(VoiceAssignment, UnusedPresetOrUnknownVoiceGivesTheDefaultVoiceWithNeutralSettings) {
    AssignmentFixture f;
    f.addPresetRow(QStringLiteral("Стражник"), kErmil, QStringLiteral("капитан"), kGuardSettings);
    f.setPresetInUse(false);
    // grids(3) makes row 3 of the voice grid the default, which is jane. With the preset off, the
    // row that lists капитан isn't used, npcType stays empty and nothing is logged.
    VoiceChoice v = chooseVoice(QStringLiteral("капитан"), f.grids(3), &f.log);
    EXPECT_EQ(v.voice, "jane");
    EXPECT_EQ(v.voiceIndex, 3);
    EXPECT_EQ(v.settings, SoundSettings::neutral());
    EXPECT_TRUE(v.npcType.isEmpty());
    EXPECT_TRUE(f.log.lines.isEmpty());

    // In use, but the row names a voice that GridVoice does not hold.
    AssignmentFixture g;
    // The label matches no voice in the grid, so the hit is dropped without a log line and row 2,
    // filipp, answers with neutral settings.
    g.addPresetRow(QStringLiteral("Стражник"), QStringLiteral("Выберите голос.."), QStringLiteral("капитан"),
                   kGuardSettings);
    v = chooseVoice(QStringLiteral("капитан"), g.grids(2), &g.log);
    EXPECT_EQ(v.voice, "filipp");
    EXPECT_EQ(v.settings, SoundSettings::neutral());
    EXPECT_TRUE(g.log.lines.isEmpty());

    // A saved default row beyond the catalogue falls back to the first voice.
    v = chooseVoice(QStringLiteral("никто"), g.grids(42), nullptr);
    // Row 42 doesn't exist among the six voices, so row 0 is used; the call also shows that a null
    // log is accepted.
    EXPECT_EQ(v.voice, "zahar");
}

TEST(SentenceSplit, CutsOnlyAtFullStopAndBlank) {
    struct Case {
        QString line;
        QString rewritten;
        QStringList sentences;
    };
    // The first line becomes Стой. Кто идёт? Назад! and splits once, since a question mark ends
    // nothing by itself. A stop without a blank after it, as in Конец .x, doesn't split either,
    // and pieces holding nothing but punctuation are dropped.
    const Case cases[] = {
        {QStringLiteral("Стой... Кто идёт?. Назад!"),
         QStringLiteral("Стой. Кто идёт? Назад!"),
         {QStringLiteral("Стой."), QStringLiteral("Кто идёт? Назад!")}},
        {"...", ".", {}},
        {QStringLiteral("Да!. Нет… Может.."),
         QStringLiteral("Да! Нет. Может."),
         {QStringLiteral("Да! Нет."), QStringLiteral("Может.")}},
        {QStringLiteral(" . , Ага. ; "), QStringLiteral(" . , Ага. ; "), {QStringLiteral(", Ага.")}},
        {QStringLiteral("a. .b. c"), QStringLiteral("a. .b. c"), {"a.", "b.", "c"}},
        {QStringLiteral("Конец .x"), QStringLiteral("Конец .x"), {QStringLiteral("Конец .x")}},
    };
    for (const Case& c : cases) {
        const QString rewritten = rewritePunctuation(c.line);
        EXPECT_EQ(rewritten, c.rewritten) << c.line.toStdString();
        EXPECT_EQ(splitSentences(rewritten), c.sentences) << c.line.toStdString();
    }
}

TEST(VoicePipeline, AssignmentQueuesEverySentenceWithTheChosenVoice) {
    AssignmentFixture f;
    f.addPresetRow(QStringLiteral("Стражник"), kErmil, QStringLiteral("капитан"), kGuardSettings);
    // Not const, because assignVoice() takes the line by reference and rewrites it in place.
    QString line = QStringLiteral("Стой... Кто идёт?. Назад!");
    const QVector<int> queued = f.pipeline.assignVoice(QStringLiteral("капитан"), line, f.grids(), {}, {});
    // Slots are handed out from 0, and the returned numbers are the ones the download list holds
    // as text.
    ASSERT_EQ(queued, QVector<int>({0, 1}));
    EXPECT_EQ(f.pipeline.matchedNpcType(), QStringLiteral("Стражник"));
    EXPECT_EQ(f.pipeline.chosenVoiceIndex(), 1);
    EXPECT_EQ(f.pipeline.playSlots().downloadList().snapshot(), QStringList({"0", "1"}));
    const TPlayRecord first = f.pipeline.playSlots().slot(0);
    EXPECT_EQ(first.Text, QStringLiteral("Стой."));
    EXPECT_EQ(first.Lang, "ru-RU");
    EXPECT_EQ(first.Voice, "ermil");
    EXPECT_EQ(first.Vendor, "Yandex");
    EXPECT_EQ(first.Status, QStringLiteral("не скачан"));
    EXPECT_EQ(first.sVolum, "90");
    EXPECT_EQ(first.sFX8kHz, "5");
    EXPECT_EQ(f.pipeline.playSlots().slot(1).Text, QStringLiteral("Кто идёт? Назад!"));

    // The line shrinks to a lone stop, which yields no sentence, so the list keeps its two
    // entries.
    QString dots = "...";
    EXPECT_TRUE(f.pipeline.assignVoice(QStringLiteral("капитан"), dots, f.grids(), {}, {}).isEmpty());
    EXPECT_EQ(f.pipeline.playSlots().downloadList().count(), 2);
}

TEST(VoicePipeline, DictionariesRewriteAndOtherVendorsAreDropped) {
    AssignmentFixture f;
    QString line = QStringLiteral("Привет, Гаррош!");
    // An entry reads from^^to. The match ignores case, and the replacement goes in as written:
    // Привет turns into a lower-case здравствуй.
    const QStringList game = {QStringLiteral("гаррош^^Тралл Громовой")};
    const QStringList common = {QStringLiteral("привет^^здравствуй")};
    ASSERT_EQ(f.pipeline.assignVoice(QStringLiteral("орк"), line, f.grids(), game, common).size(), 1);
    EXPECT_EQ(f.pipeline.playSlots().slot(0).Text, QStringLiteral("здравствуй, Тралл Громовой!"));

    // A voice of another vendor: the game dictionary still rewrites, nothing is queued.
    f.gridVoice.setCell(0, "GV_Pro", "Other");
    // Both places are changed, the grid cell and the catalogue entry, so that they agree on the
    // vendor of voice 0.
    f.pipeline.catalogue()[0].Vendor = "Other";
    QString other = QStringLiteral("Привет, Гаррош!");
    EXPECT_TRUE(f.pipeline.assignVoice(QStringLiteral("орк"), other, f.grids(), game, common).isEmpty());
    EXPECT_TRUE(other.contains(QStringLiteral("Тралл")));
    // The common dictionary has not been applied: its word still stands in the line.
    EXPECT_TRUE(other.contains(QStringLiteral("Привет")));
    EXPECT_EQ(f.pipeline.playSlots().downloadList().count(), 1);
}

TEST(VoicePipeline, StopAndClearReleasesWaitingSlotsAndStopsTheSound) {
    AssignmentFixture f;
    int stops = 0;
    f.pipeline.setStopSound([&] { ++stops; });
    QString line = QStringLiteral("Раз. Два. Три.");
    ASSERT_EQ(f.pipeline.assignVoice(QStringLiteral("кто"), line, f.grids(), {}, {}).size(), 3);
    // A fourth, already downloaded, waits in the play list.
    PlaySlots& s = f.pipeline.playSlots();
    const int played = s.queueSentence(QStringLiteral("Четыре."), "zahar", "Yandex", {});
    ASSERT_EQ(s.downloadList().snapshot(), QStringList({"0", "1", "2", "3"}));
    // Takes slot 3 out of the download list by emptying it and putting 0 to 2 back; the steps
    // after this give the slot its audio and move it to the play list, as a finished download
    // would.
    s.downloadList().takeAll();
    for (int n : {0, 1, 2})
        s.downloadList().append(n);
    s.updateSlot(played, [](TPlayRecord& r) {
        r.Files = QByteArray(3000, 'x');
        r.Status = kStatusDownloaded;
    });
    s.playList().append(played);

    f.pipeline.stopAndClear();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(s.downloadList().count(), 0);
    EXPECT_EQ(s.playList().count(), 0);
    for (int n = 0; n < kPlaySlotCount; ++n)
        EXPECT_TRUE(s.slot(n).Text.isEmpty()) << n;
    EXPECT_TRUE(s.slot(played).Files.isEmpty());
    EXPECT_EQ(s.freeCount(), kPlaySlotCount);
}

TEST(VoicePipeline, HeldSlotSurvivesStopAndClear) {
    AssignmentFixture f;
    PlaySlots& s = f.pipeline.playSlots();
    const int n = f.pipeline.queueSentence(QStringLiteral("Идёт загрузка."), "zahar", "Yandex", {});
    ASSERT_EQ(s.downloadList().takeFirst(), n); // the download worker holds it
    // stopAndClear() frees the slots it finds in the two lists. This one is in neither, so it
    // stays queued and occupied, and the next sentence gets n + 1 rather than a slot still in use.
    f.pipeline.stopAndClear();
    EXPECT_EQ(s.status(n), kStatusQueued);
    EXPECT_EQ(s.freeCount(), kPlaySlotCount - 1);
    EXPECT_EQ(f.pipeline.queueSentence("x", "zahar", "Yandex", {}), n + 1);
}

TEST(VoicePipeline, TestPhraseClearsQueuesAndSetsGameNone) {
    AssignmentFixture f;
    int stops = 0;
    f.pipeline.setStopSound([&] { ++stops; });
    f.pipeline.request().setGameTitle(QStringLiteral("Fallout 4"));
    // Occupies slot 0, so the 0 expected below proves that the queue was cleared before the phrase
    // got its slot.
    f.pipeline.queueSentence(QStringLiteral("Старое."), "zahar", "Yandex", {});
    const SoundSettings s{"50", "1.5", "3", "0", "0", "0"};
    const int n = f.pipeline.queueTestPhrase("omazh", "Yandex", s);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(f.pipeline.request().values().gameTitle, "none");
    EXPECT_EQ(f.pipeline.playSlots().downloadList().snapshot(), QStringList({"0"}));
    const TPlayRecord r = f.pipeline.playSlots().slot(0);
    EXPECT_EQ(r.Text, QStringLiteral("Этим голосом я буду озвучивать диалоги в играх"));
    EXPECT_EQ(r.Voice, "omazh");
    EXPECT_EQ(r.soundSettings(), s);
}

TEST(VoicePipeline, FullSlotsDropTheSentenceWithOneLogLine) {
    AssignmentFixture f;
    for (int i = 0; i < kPlaySlotCount; ++i)
        ASSERT_EQ(f.pipeline.queueSentence("x", "zahar", "Yandex", {}), i);
    // Drops what the filling may have logged, so that the one message about the lost sentence is
    // counted alone.
    f.log.lines.clear();
    QString line = QStringLiteral("Лишняя фраза");
    EXPECT_TRUE(f.pipeline.assignVoice(QStringLiteral("кто"), line, f.grids(), {}, {}).isEmpty());
    ASSERT_EQ(f.log.lines.size(), 1);
    EXPECT_TRUE(f.log.lines[0].contains(QStringLiteral("Лишняя фраза")));
    EXPECT_EQ(f.pipeline.playSlots().downloadList().count(), kPlaySlotCount);
    // Slot 500 is now the one free slot, so the next sentence has to land there.
    f.pipeline.playSlots().release(500);
    EXPECT_EQ(f.pipeline.queueSentence("y", "zahar", "Yandex", {}), 500);
}

} // namespace
} // namespace glx::voice
