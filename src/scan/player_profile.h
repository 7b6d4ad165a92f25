#pragma once

#include "recognition/ocr_engine.h"
#include "recognition/player_colour_filter.h"
#include "scan/game_identity.h"
#include "scan/profile.h"

#include <QString>

#include <optional>

namespace glx::scan {

// A game profile the player made by pointing at a screenshot of the game:
// where the subtitles are, in which colours, how speaker and line are told
// apart and which OCR language reads them. Saved as one plain text file a
// game (format in docs/player-profiles.md) and run by the same cycle runner
// as the built-in games; it has no code of its own.

enum class PlayerParse {
    Colon, // "Имя: реплика"
    Above, // the speaker on the line above the words
    None,  // no names: one voice for everything
};

enum class PlayerLanguage { Rus, Eng, RusEng };

// The subtitle area as shares of the client area (0..1), so that it follows
// the window when its size changes.
struct AreaShare {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    friend bool operator==(const AreaShare&, const AreaShare&) = default;
};

inline constexpr int kDefaultTolerance = 40;
inline constexpr int kMaxTolerance = 120;
// The confidence a recognition must exceed before its line is voiced.
inline constexpr int kPlayerProfileGate = 70;
inline constexpr int kPlayerProfileFormat = 1;

struct PlayerProfileData {
    QString title;       // the game's name in the games list and in its file names
    QString windowTitle; // part of the window caption the window search looks for
    QString processName; // the game's executable; empty: any process
    AreaShare area;
    recognition::PickedColour textColour;
    std::optional<recognition::PickedColour> speakerColour;
    int tolerance = kDefaultTolerance;
    int frames = 1; // 1: a still scene; 3: a moving one, three captures 50 ms apart
    PlayerParse parse = PlayerParse::Colon;
    PlayerLanguage language = PlayerLanguage::Rus;
    friend bool operator==(const PlayerProfileData&, const PlayerProfileData&) = default;
};

// Why a profile text was refused: the field ("area", "text-colour", or
// "line 7" for a line that is no field at all) and what is wrong with it.
struct PlayerProfileError {
    QString field;
    QString message;
};

// The file's text: "key=value" lines after a comment header, UTF-8.
QString formatPlayerProfile(const PlayerProfileData& data);
// Parses a profile text; the first fault found is returned in `error`.
std::optional<PlayerProfileData> parsePlayerProfile(const QString& text, PlayerProfileError* error = nullptr);
// Checks what a profile must hold whatever its source (the window, the
// command line, a file); the first fault in `error`.
bool validatePlayerProfile(const PlayerProfileData& data, PlayerProfileError* error = nullptr);

// Reads a profile file. On failure `logLine` is the one line the log shows:
// it names the file and the field.
bool readPlayerProfile(const QString& path, PlayerProfileData& data, QString* logLine = nullptr);
// Writes the file atomically: a failure leaves the previous file intact.
bool writePlayerProfile(const QString& path, const PlayerProfileData& data, QString* error = nullptr);

// The shares of a rectangle given in the pixels of a client of W x H.
// "R,G,B" with each value 0..255; nothing for anything else.
std::optional<recognition::PickedColour> colourFromText(const QString& text);

AreaShare areaFromPixels(int x, int y, int w, int h, int clientWidth, int clientHeight);
// The capture rectangle of the shares in a client of W x H (at least one
// pixel wide and high, inside the client).
SubtitleRect areaInClient(const AreaShare& area, int clientWidth, int clientHeight);

QString languageCode(PlayerLanguage language); // "RUS", "ENG", "RUS+ENG" (GameLangText)
QString parseName(PlayerParse parse);          // "colon", "above", "none"
QString languageName(PlayerLanguage language); // "rus", "eng", "rus+eng"
std::optional<PlayerParse> parseFromName(const QString& name);
std::optional<PlayerLanguage> languageFromName(const QString& name);

// The profile data the cycle runner runs, and the identity the window search uses.
Profile buildPlayerProfile(const PlayerProfileData& data);
ProfileIdentity playerIdentity(const PlayerProfileData& data);

// The prepared black-on-white image of one capture (or three), exactly as
// the cycle runner prepares it for this profile.
void preparePlayerImage(const PlayerProfileData& data, std::span<const cv::Mat> frames, cv::Mat& out);

// What the cycle would make of one recognition with this profile: the
// speaker, the line text it would voice, the confidence, and whether the
// confidence passes the gate. For the profile-maker window's live preview.
struct PlayerPreviewText {
    QString speaker;
    QString text;
    int confidence = 0;
    bool passesGate = false;
};
PlayerPreviewText interpretPlayerRecognition(const PlayerProfileData& data,
                                             const recognition::OcrResult& ocr);

} // namespace glx::scan
