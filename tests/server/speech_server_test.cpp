/*
 * Runs SpeechServer inside the test process and talks to it over real HTTP on a loopback port.
 * Spoken replies are parsed as WAV and their pitch is measured, which shows that the voices really
 * differ. Other tests compare refusals with the exact message texts, send requests in parallel,
 * and check the text filter directly. Throughout, size separates the two kinds of reply: audio has
 * at least 2000 bytes, a message fewer.
 */
#include "server/espeak_synth.h"
#include "server/speech_server.h"
#include "server/voice_profiles.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <vector>

namespace {

using glx::server::SpeechServer;

// Samples are scaled to the range from -1 up to just below 1.
struct Wav {
    int sampleRate = 0;
    std::vector<float> samples;
};

// Reads the 16-bit mono PCM WAV the server writes (44-byte header).
bool parseWav(const std::string& body, Wav& out) {
    // The length is tested first, so the reads at fixed offsets below stay inside the body.
    if (body.size() < 44 || body.compare(0, 4, "RIFF") != 0 || body.compare(8, 4, "WAVE") != 0) return false;
    std::uint32_t rate = 0;
    // The sample rate is the little-endian number at byte 24. It is copied with memcpy because the
    // string's bytes need not be aligned for an integer.
    std::memcpy(&rate, body.data() + 24, 4);
    out.sampleRate = static_cast<int>(rate);
    // Everything after the header counts as samples, two bytes each; the length fields in the
    // header are not consulted, and an odd last byte is dropped.
    const std::size_t n = (body.size() - 44) / 2;
    out.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::int16_t s = 0;
        std::memcpy(&s, body.data() + 44 + 2 * i, 2);
        out.samples[i] = static_cast<float>(s) / 32768.0f;
    }
    return true;
}

// Median fundamental frequency over voiced 40 ms frames, by normalised
// autocorrelation in 60..500 Hz.
double medianPitchHz(const Wav& w) {
    // At 22050 Hz a frame has 882 samples and the lags run from 44 (about 500 Hz) to 367 (about 60
    // Hz).
    const int frame = w.sampleRate * 40 / 1000;
    const int minLag = w.sampleRate / 500;
    const int maxLag = w.sampleRate / 60;
    std::vector<double> f0;
    // The bound leaves room for frame + maxLag samples, since the innermost loop reads up to x[i +
    // maxLag]. Frames overlap by half.
    for (std::size_t start = 0; start + static_cast<std::size_t>(frame + maxLag) < w.samples.size();
         start += static_cast<std::size_t>(frame / 2)) {
        const float* x = w.samples.data() + start;
        double energy = 0;
        for (int i = 0; i < frame; ++i)
            energy += x[i] * x[i];
        // Skips silence and very quiet frames, whose correlation says nothing about the voice. The
        // limit is a mean square, so it equals an RMS level of about 0.03.
        if (energy / frame < 1e-3) continue;
        double best = 0;
        int bestLag = 0;
        for (int lag = minLag; lag <= maxLag; ++lag) {
            double num = 0, e2 = 0;
            for (int i = 0; i < frame; ++i) {
                num += x[i] * x[i + lag];
                e2 += x[i + lag] * x[i + lag];
            }
            // Dividing by both energies keeps r at 1 or below whatever the loudness, so one
            // threshold fits all voices. The small constant avoids a division by zero when the
            // shifted part is silent.
            const double r = num / std::sqrt(energy * e2 + 1e-12);
            // The strict comparison keeps the shorter lag on a tie. A periodic signal also matches
            // at twice its period, which would halve the pitch.
            if (r > best) {
                best = r;
                bestLag = lag;
            }
        }
        // Weakly periodic frames, such as hissing consonants, are left out. A best lag of 100 at
        // 22050 Hz gives 220.5 Hz.
        if (best > 0.6 && bestLag > 0) f0.push_back(static_cast<double>(w.sampleRate) / bestLag);
    }
    // Zero stands for "no voiced frame" and fails the caller's check for more than 60 Hz.
    if (f0.empty()) return 0;
    std::nth_element(f0.begin(), f0.begin() + static_cast<std::ptrdiff_t>(f0.size() / 2), f0.end());
    return f0[f0.size() / 2];
}

// Each test gets a server of its own on a port the system picks. If the start fails, the ASSERT in
// SetUp keeps the test body from running.
class SpeechServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start("127.0.0.1", 0)); }

    // Every call makes its own client, so several threads can call this at once. The result is
    // false when no reply came, so tests check it before using "->".
    httplib::Result get(const std::string& query) {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(30, 0);
        client.set_url_encode(false); // send "+" as the program's client does

        return client.Get((std::string(glx::server::kSpeechPath) + "?" + query).c_str());
    }

    SpeechServer server;
};

// Already percent-encoded, because get() sends the query unchanged.
constexpr const char* kSentence =
    "text=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82%2C+%D1%81%D1%82%D1%80%D0%B0%D0%BD%D0%BD"
    "%D0%B8%D0%BA.+%D0%9A%D1%83%D0%B4%D0%B0+%D0%B8%D0%B4%D1%91%D1%88%D1%8C%3F";

std::string speechQuery(const std::string& voice, const std::string& token = "t0k") {
    return std::string(kSentence) + "&lang=ru-RU&vender=Yandex&voice=" + voice +
           "&game=Fallout+4&token=" + token + "&id_game=12";
}

TEST_F(SpeechServerTest, EachCatalogueVoiceSpeaksWithItsOwnPitch) {
    std::map<std::string, double> pitch;
    for (const auto& profile : glx::server::kVoiceProfiles) {
        const std::string id(profile.id);
        auto res = get(speechQuery(id));
        ASSERT_TRUE(res) << id;
        ASSERT_EQ(res->status, 200) << id << ": " << res->body;
        EXPECT_GE(res->body.size(), 2000u) << id;
        Wav wav;
        ASSERT_TRUE(parseWav(res->body, wav)) << id;
        EXPECT_GT(wav.samples.size(), static_cast<std::size_t>(wav.sampleRate / 2))
            << id; // at least half a second
        pitch[id] = medianPitchHz(wav);
        EXPECT_GT(pitch[id], 60.0) << id;
    }
    // Female voices above male ones; all six apart from each other.
    for (const char* male : {"zahar", "ermil", "filipp"})
        for (const char* female : {"jane", "omazh", "alena"})
            EXPECT_GT(pitch[female], pitch[male] * 1.15) << female << " vs " << male;
    // Compares each pair once, 15 pairs for six voices. The distance is relative to the lower
    // pitch: 100 and 105 Hz give 0.05 and pass, 100 and 103 Hz give 0.03 and fail.
    for (auto a = pitch.begin(); a != pitch.end(); ++a)
        for (auto b = std::next(a); b != pitch.end(); ++b)
            EXPECT_GT(std::abs(a->second - b->second) / std::min(a->second, b->second), 0.04)
                << a->first << " " << a->second << " Hz vs " << b->first << " " << b->second << " Hz";
}

// Bodies are compared whole, while the HTTP status is not checked here. A text of only "+" signs
// decodes to blanks and must be refused like a missing one.
TEST_F(SpeechServerTest, BadRequestsGetShortUtf8Messages) {
    struct Case {
        const char* name;
        std::string query;
        const char* message;
    };
    const Case cases[] = {
        {"no text", "lang=ru-RU&vender=Yandex&voice=zahar&game=none&token=x&id_game=1",
         glx::server::kMsgNoText},
        {"blank text", "text=+++&lang=ru-RU&vender=Yandex&voice=zahar&game=none&token=x&id_game=1",
         glx::server::kMsgNoText},
        {"unknown voice", speechQuery("oksana"), glx::server::kMsgUnknownVoice},
        {"too long", "text=" + std::string(5000, 'a') + "&voice=zahar", glx::server::kMsgTooLong},
    };
    for (const Case& c : cases) {
        auto res = get(c.query);
        ASSERT_TRUE(res) << c.name;
        ASSERT_LT(res->body.size(), 2000u) << c.name;
        EXPECT_EQ(res->body, c.message) << c.name;
    }
}

// Needs its own server because the fixture's has no token check. The two requests differ only in
// the token.
TEST(SpeechServerToken, RefusedTokenGetsMessage) {
    SpeechServer server([](const std::string& token) { return token == "good"; });
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    httplib::Client client("127.0.0.1", server.port());
    client.set_url_encode(false);
    auto refused =
        client.Get((std::string(glx::server::kSpeechPath) + "?" + speechQuery("jane", "bad")).c_str());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body, glx::server::kMsgTokenRefused);
    EXPECT_LT(refused->body.size(), 2000u);
    auto accepted =
        client.Get((std::string(glx::server::kSpeechPath) + "?" + speechQuery("jane", "good")).c_str());
    ASSERT_TRUE(accepted);
    EXPECT_GE(accepted->body.size(), 2000u);
}

TEST_F(SpeechServerTest, ServesSeveralRequestsAtOnce) {
    std::vector<std::future<std::size_t>> replies;
    for (int i = 0; i < 6; ++i) {
        // Takes the first six catalogue entries, so the catalogue must not become shorter than
        // that.
        const std::string voice(glx::server::kVoiceProfiles[i].id);
        // The async policy forces a thread per request; with the default one they might run one
        // after another inside r.get(). A failed connection counts as size 0 and fails the check
        // below.
        replies.push_back(std::async(std::launch::async, [this, voice] {
            auto res = get(speechQuery(voice));
            return res ? res->body.size() : std::size_t{0};
        }));
    }
    for (auto& r : replies)
        EXPECT_GE(r.get(), 2000u);
}

// Characters the voices do not speak never reach the synthesiser: an
// Armenian letter before a Cyrillic one made espeak-ng read freed memory.
TEST(SpeechText, OnlyTheVoicesScriptsReachTheSynthesiser) {
    using glx::server::speakableText;
    // An unsupported character becomes one blank however many bytes it has, while bytes that are
    // not UTF-8 give a blank each: \xC0\x80 turns into two. The CJK case is split into two
    // literals because a "b" directly after \xAD would be read as part of the hex escape.
    const std::pair<std::string, std::string> cases[] = {
        {"Привет, Артур! 5 км… «да»", "Привет, Артур! 5 км… «да»"},
        {"\xD5\xB4\xD0\xB0", " \xD0\xB0"}, // Armenian men + Cyrillic a
        {"a\xE4\xB8\xAD"
         "b",
         "a b"},                       // a CJK letter
        {"x\xFFy\xC0\x80z", "x y  z"}, // not UTF-8, an overlong form
        {"\xF0\x9F\x98\x80!", " !"},   // an emoji
        {"\xD0", " "},                 // cut in the middle
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(speakableText(in), out) << in;
}

TEST_F(SpeechServerTest, MixedScriptsStillGetAnAnswer) {
    auto res =
        get("text=%D5%B4%D0%B0%D5%B4%D0%B0&lang=ru-RU&vender=Yandex&voice=zahar&game=none&token=x&id_game=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // An ordinary request afterwards shows that the server survived the mixed text.
    auto again = get(speechQuery("zahar"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

} // namespace
