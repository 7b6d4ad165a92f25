// The speech backend window, opened from the settings window of a real main
// window: "Проверить" against stand-in servers (the phrase comes back, or one
// message naming the backend and the reason), and "Сохранить" sealing the
// keys into the settings file and handing the backend to the running program.
#include "main_window_fixture.h"

#include "core/speech_settings.h"
#include "support/speech_stand_ins.h"
#include "ui/settings_window.h"
#include "ui/speech_backend_page.h"
#include "voice/voice_pipeline.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace glx::ui::test {
namespace {

using glx::test::SpeechStandIn;

// Drives the page through the widgets a person uses, found by object name. Renaming a widget in
// the window therefore breaks these tests at run time, not when they are built.
struct SpeechPageTest : ::testing::Test {
    SpeechBackendPage& openPage() {
        f.writeSettings("[System]\r\nToken=t\r\n");
        TForm2& w = f.open();
        w.show();
        w.openSettingsWindow(true);
        auto* button = w.settingsWindow()->findChild<QPushButton*>("btn_SpeechBackend");
        // EXPECT and not ASSERT here and in the helpers below: a gtest ASSERT returns without a
        // value, which a function returning something does not allow.
        EXPECT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        auto* page = w.settingsWindow()->findChild<SpeechBackendPage*>("SpeechBackendPage");
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(MainWindowFixture::waitUntil([page] { return page->isVisible(); }));
        return *page;
    }
    // Puts the missing name into the test log before the caller uses the null pointer.
    template <typename T> static T* child(SpeechBackendPage& page, const char* name) {
        T* widget = page.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Enters the OpenAI-compatible stand-in with a key and a voice name for
    // the selected catalogue row (ermil), then presses "Проверить".
    QString checkAgainst(SpeechBackendPage& page, const SpeechStandIn& server) {
        child<QComboBox>(page, "cbb_SpeechBackend")->setCurrentIndex(2);
        QLineEdit* address = child<QLineEdit>(page, "edt_SpeechAddress");
        // Takes everything behind the first colon and so drops just the backend prefix: from
        // "a:b:c" it keeps "b:c", which leaves the colons inside the address alone.
        address->setText(server.setting().section(':', 1));
        child<QLineEdit>(page, "edt_OpenAiApiKey")->setText("sk-page-key");
        auto* table = child<QTableWidget>(page, "tbl_BackendVoices");
        table->selectRow(1);
        // Column 1 holds the backend's own voice name and column 3 the speed. The speed is typed
        // with a decimal comma and must reach the server as the number 1.2.
        table->item(1, 1)->setText("ru_dmitri");
        table->item(1, 3)->setText("1,2");
        // Created before the click, so a check that finishes at once is still counted.
        QSignalSpy done(&page, &SpeechBackendPage::checkFinished);
        QTest::mouseClick(child<QPushButton>(page, "btn_CheckVoice"), Qt::LeftButton);
        EXPECT_TRUE(MainWindowFixture::waitUntil([&] { return done.count() > 0; }, 20000));
        return child<QLabel>(page, "lbl_CheckResult")->text();
    }

    MainWindowFixture f;
};

// One page serves all the checks in turn, so it also shows that a later result replaces the
// earlier one.
TEST_F(SpeechPageTest, CheckSpeaksThroughTheEnteredServerOrNamesWhyNot) {
    SpeechBackendPage& page = openPage();
    SpeechStandIn good(SpeechStandIn::Protocol::OpenAi, SpeechStandIn::Answer::Mp3);
    const QString ok = checkAgainst(page, good);
    EXPECT_TRUE(ok.contains(
        QStringLiteral("OpenAI-совместимый сервер %1 ответил").arg(good.setting().section(':', 1))))
        << ok.toStdString();
    // Exactly one request: the check neither repeats itself nor asks the server for anything else.
    // The ASSERT also guards the index below.
    ASSERT_EQ(good.requests().size(), 1u);
    EXPECT_EQ(good.requests()[0].header("Authorization"), "Bearer sk-page-key");
    EXPECT_EQ(good.requests()[0].json().value("voice").toString(), "ru_dmitri");
    EXPECT_DOUBLE_EQ(good.requests()[0].json().value("speed").toDouble(), 1.2);
    EXPECT_EQ(good.requests()[0].json().value("input").toString(), voice::kTestPhrase);

    struct Case {
        SpeechStandIn::Answer answer;
        QString says;
    };
    for (const Case& c : {Case{SpeechStandIn::Answer::Error, "ключ API не принят (HTTP 401"},
                          Case{SpeechStandIn::Answer::Garbage, "не является звуком"}}) {
        // A fresh server for each answer; checkAgainst enters its address anew, as the previous
        // one ends with its round.
        SpeechStandIn bad(SpeechStandIn::Protocol::OpenAi, c.answer);
        const QString text = checkAgainst(page, bad);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Проверка не удалась: OpenAI-совместимый сервер")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        // The message is shown on screen, so the key must not appear in it even when the server
        // rejected that key.
        EXPECT_FALSE(text.contains("sk-page-key"));
    }

    // Nothing listens: the check still ends with one message.
    child<QLineEdit>(page, "edt_SpeechAddress")->setText("http://127.0.0.1:9/v1");
    QSignalSpy done(&page, &SpeechBackendPage::checkFinished);
    QTest::mouseClick(child<QPushButton>(page, "btn_CheckVoice"), Qt::LeftButton);
    ASSERT_TRUE(MainWindowFixture::waitUntil([&] { return done.count() > 0; }, 20000));
    EXPECT_TRUE(page.statusText().contains("не принимает соединения")) << page.statusText().toStdString();
}

// Runs into the refusals one after another, missing key first and bad speed second, then saves and
// looks at the result in the file, in a fresh read and in the running program.
TEST_F(SpeechPageTest, SaveSealsKeysAndTheProgramUsesTheBackendAtOnce) {
    SpeechBackendPage& page = openPage();
    child<QComboBox>(page, "cbb_SpeechBackend")->setCurrentIndex(3);
    // Choosing the backend has filled in the address by itself; the test never types it.
    EXPECT_EQ(child<QLineEdit>(page, "edt_SpeechAddress")->text(), "https://tts.api.cloud.yandex.net");
    auto* table = child<QTableWidget>(page, "tbl_BackendVoices");
    QTest::mouseClick(child<QPushButton>(page, "btn_SaveSpeech"), Qt::LeftButton);
    EXPECT_TRUE(page.statusText().contains("API-ключ")) << page.statusText().toStdString();
    // The keys are filled in along with the bad speed, so the speed is what stops the next save.
    table->item(0, 3)->setText("abc");
    child<QLineEdit>(page, "edt_CloudApiKey")->setText("AQVN-page");
    child<QLineEdit>(page, "edt_CloudFolderId")->setText("b1g-page");
    QTest::mouseClick(child<QPushButton>(page, "btn_SaveSpeech"), Qt::LeftButton);
    EXPECT_TRUE(page.statusText().contains("Скорость голоса «zahar»")) << page.statusText().toStdString();
    // Written with a decimal point, while the check test uses a comma: the page takes both.
    table->item(0, 3)->setText("0.9");
    table->item(0, 1)->setText("zahar");
    QTest::mouseClick(child<QPushButton>(page, "btn_SaveSpeech"), Qt::LeftButton);
    EXPECT_TRUE(page.statusText().startsWith("Сохранено")) << page.statusText().toStdString();

    const QByteArray file = f.folder.read("sys/system.ini");
    EXPECT_TRUE(file.contains("SpeechServer=yandex-cloud:https://tts.api.cloud.yandex.net"))
        << file.toStdString();
    // Neither key may stand in the file as typed. The read below goes through readSpeechSettings,
    // which must give back the plain values, so sealing is checked in both directions.
    EXPECT_FALSE(file.contains("AQVN-page"));
    EXPECT_FALSE(file.contains("b1g-page"));
    core::IniFile ini(f.folder.file("sys/system.ini"));
    ASSERT_TRUE(ini.load());
    core::SpeechSettings read;
    core::readSpeechSettings(ini, read);
    EXPECT_EQ(read.cloudApiKey, "AQVN-page");
    EXPECT_EQ(read.cloudFolderId, "b1g-page");
    // Saved under the backend and the catalogue voice, with the name from column 1 and the speed
    // from column 3 of row 0.
    EXPECT_EQ(read.voice("yandex-cloud", "zahar"), (core::BackendVoice{"zahar", "", 0.9}));

    TForm2& w = *f.window;
    EXPECT_EQ(w.sys().SpeechServer, "yandex-cloud:https://tts.api.cloud.yandex.net");
    // Asked from the pipeline that was already running when the page saved, with no restart in
    // between.
    const voice::SpeechRequestParams::Values values = w.voicePipeline()->request().values();
    EXPECT_EQ(values.backend.server.kind, voice::SpeechBackendKind::Cloud);
    EXPECT_EQ(values.backend.settings.cloudApiKey, "AQVN-page");

    // The shut-down keeps what was saved.
    const core::IniFile after = f.closeAndReadSettings();
    // Closing writes the settings again from the program's own record, so a stale record would
    // overwrite the saved server here.
    EXPECT_EQ(after.readString("System", "SpeechServer"), "yandex-cloud:https://tts.api.cloud.yandex.net");
}

} // namespace
} // namespace glx::ui::test
