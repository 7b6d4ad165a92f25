/*
 * Pins down how TSysRecord travels between memory and the settings file. readSettingsAtStartup
 * fills the record from an IniFile and puts defaults where a key is missing or its value does not
 * fit; saveSettingsAtShutdown merges the record into the file at a path and keeps the lines it
 * does not own. Account data goes another way: writeAccountKeys stores password and token
 * protected, and the startup read turns the token back into plain text. Tests that protect a
 * secret create a SecretKeyEnv before doing so. Reading is tested on text in memory, saving on
 * files in a ProgramFolder.
 */
#include "core/sys_record.h"

#include "core/secrets.h"

#include "secret_key_env.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

using namespace glx::core;

namespace {

// Parses settings from memory, so the reading tests need no file on disk.
IniFile fromText(const QByteArray& text) {
    IniFile ini;
    ini.setBytes(text);
    return ini;
}

} // namespace

TEST(SysRecord, DefaultsFromFileWithOnlyToken) {
    TSysRecord rec;
    // Both fields get a value other than their default, so the checks for 1 and 100 prove that the
    // read overwrites what the record held.
    rec.TipScanaOkna = 0;
    rec.MaxSpeedProcess = 0;
    readSettingsAtStartup(fromText("[System]\r\nToken=plain\r\n"), rec);
    // A token stored without protection is passed through unchanged.
    EXPECT_EQ(rec.Token, "plain");
    EXPECT_EQ(rec.Login, "");
    EXPECT_EQ(rec.LangVoice, "RUS");
    EXPECT_EQ(rec.LangSub, "RUS");
    EXPECT_EQ(rec.LangInterface, "RUS");
    EXPECT_EQ(rec.GameLangText, "RUS");
    EXPECT_EQ(rec.Select_Games, 0);
    EXPECT_EQ(rec.Select_Voice, 0);
    EXPECT_EQ(rec.LoadGamePreset, 0);
    EXPECT_EQ(rec.TipScanaOkna, 1);
    EXPECT_EQ(rec.MaxSpeedProcess, 100);
    EXPECT_EQ(rec.chk_SkorostSrabativaniya, 0);
    EXPECT_EQ(rec.Theme_name, "Lavender Classico");
    EXPECT_EQ(rec.AudioOut_name, "");
    EXPECT_EQ(rec.Key, 0);
    EXPECT_EQ(rec.cbb_key, "1");
    EXPECT_EQ(rec.SpeechServer, "");
}

TEST(SysRecord, ReadsStoredValuesAndUnprotectsToken) {
    glx::test::SecretKeyEnv env;
    const QString sealed = protectSecret("the-token");
    ASSERT_FALSE(sealed.isEmpty());
    // The file mixes notations on purpose. Select_Voice=0x2 must read as 2 and key=0x51 as 81, so
    // hexadecimal is accepted next to decimal. The section and key are spelled [hotkeys] and key
    // here but [HotKeys] and Key when written at shutdown, so lookup has to ignore case.
    const QByteArray file =
        "[System]\r\nToken=" + sealed.toLatin1() +
        "\r\nLogin=ivan\r\nSelect_Games=4\r\nSelect_Voice=0x2\r\nTipScanaOkna=7\r\n"
        "MaxSpeedProcess=250\r\nchk_SkorostSrabativaniya=1\r\nSpeechServer=http://127.0.0.1:8080\r\n"
        "[AudioOut]\r\nAudioOut_name=Наушники\r\n[hotkeys]\r\nkey=0x51\r\ncbb_key=Q\r\n";
    TSysRecord rec;
    readSettingsAtStartup(fromText(file), rec);
    EXPECT_EQ(rec.Token, "the-token");
    EXPECT_EQ(rec.Login, "ivan");
    EXPECT_EQ(rec.Select_Games, 4);
    EXPECT_EQ(rec.Select_Voice, 2);
    EXPECT_EQ(rec.TipScanaOkna, 7) << "an unknown scan type is kept, not replaced";
    EXPECT_EQ(rec.MaxSpeedProcess, 250);
    EXPECT_EQ(rec.chk_SkorostSrabativaniya, 1);
    EXPECT_EQ(rec.AudioOut_name, QString::fromUtf8("Наушники"));
    EXPECT_EQ(rec.Key, 0x51);
    EXPECT_EQ(rec.cbb_key, "Q");
    EXPECT_EQ(rec.SpeechServer, "http://127.0.0.1:8080");

    // Byte fields: values that do not fit fall back to the default.
    TSysRecord big;
    // The range is 0 to 255. Cutting the values down to a byte would turn 300 into 44 and -1 into
    // 255; the expected 1 and 0 show that they are rejected instead of wrapped.
    readSettingsAtStartup(fromText("[System]\r\nTipScanaOkna=300\r\nchk_SkorostSrabativaniya=-1\r\n"), big);
    EXPECT_EQ(big.TipScanaOkna, 1);
    EXPECT_EQ(big.chk_SkorostSrabativaniya, 0);
}

TEST(SysRecord, ShutdownWritesItsKeysInOrderAndKeepsEverythingElse) {
    glx::test::ProgramFolder folder(false);
    // The comment line, Pass, Autologin and Custom stand for content that a save must carry over
    // untouched, and GridVoice=old for a value that it must replace.
    const QByteArray before = "; user note\r\n"
                              "[System]\r\n"
                              "Token=glxs1:SEALED\r\n"
                              "Login=ivan\r\n"
                              "Pass=glxs1:PASS\r\n"
                              "Autologin=true\r\n"
                              "GameLangText=ENG\r\n"
                              "TipScanaOkna=7\r\n"
                              "Custom=keep me\r\n"
                              "[Voices]\r\n"
                              "GridVoice=old\r\n";
    folder.write("sys/system.ini", before);
    IniFile ini(folder.file("sys/system.ini"));
    ASSERT_TRUE(ini.load());
    TSysRecord rec;
    // Reading first puts the file's own values, such as GameLangText=ENG and TipScanaOkna=7, into
    // the record. A save from a fresh record would carry the defaults for them.
    readSettingsAtStartup(ini, rec);
    rec.Select_Games = 6;
    rec.Select_Voice = 2;
    rec.Theme_name = "Aqua Light Slate";
    rec.Key = 0x4B;
    rec.cbb_key = "K";
    // Takes the path and not the ini object, so the result has to be read back from disk. The last
    // two arguments end up as Top and Left under [Form].
    ASSERT_TRUE(saveSettingsAtShutdown(ini.path(), rec, 120, 340));

    // Compares the whole file, so order counts as well as values. Existing keys keep their place,
    // new keys go to the end of their section, and new sections follow the last existing one.
    // LoadGamePreset=6 repeats Select_Games, although the record's own LoadGamePreset was never
    // set to 6. Key is written in decimal: 0x4B becomes 75.
    EXPECT_EQ(folder.read("sys/system.ini"), QByteArray("; user note\r\n"
                                                        "[System]\r\n"
                                                        "Token=glxs1:SEALED\r\n"
                                                        "Login=ivan\r\n"
                                                        "Pass=glxs1:PASS\r\n"
                                                        "Autologin=true\r\n"
                                                        "GameLangText=ENG\r\n"
                                                        "TipScanaOkna=7\r\n"
                                                        "Custom=keep me\r\n"
                                                        "Select_Games=6\r\n"
                                                        "Select_Voice=2\r\n"
                                                        "LangVoice=RUS\r\n"
                                                        "LangSub=RUS\r\n"
                                                        "LangInterface=RUS\r\n"
                                                        "LoadGamePreset=6\r\n"
                                                        "MaxSpeedProcess=100\r\n"
                                                        "chk_SkorostSrabativaniya=0\r\n"
                                                        "[Voices]\r\n"
                                                        "GridVoice=\r\n"
                                                        "[Form]\r\n"
                                                        "Top=120\r\n"
                                                        "Left=340\r\n"
                                                        "[HotKeys]\r\n"
                                                        "Key=75\r\n"
                                                        "cbb_key=K\r\n"
                                                        "[AudioOut]\r\n"
                                                        "AudioOut_name=\r\n"
                                                        "[Theme]\r\n"
                                                        "Theme_name=Aqua Light Slate\r\n"));
}

TEST(SysRecord, ShutdownCreatesMissingFileButSparesUnreadableOne) {
    glx::test::ProgramFolder folder(false);
    TSysRecord rec;
    rec.LangVoice = "RUS";
    ASSERT_TRUE(saveSettingsAtShutdown(folder.file("sys/system.ini"), rec, 1, 2));
    IniFile ini(folder.file("sys/system.ini"));
    ASSERT_TRUE(ini.load());
    // The fallback of -1 differs from the saved 2, so a key that was not written cannot pass.
    EXPECT_EQ(ini.readInteger("Form", "Left", -1), 2);
    // Shutdown does not add Token or SpeechServer to a file that lacks them.
    EXPECT_FALSE(ini.keyExists("System", "Token"));
    EXPECT_FALSE(ini.keyExists("System", "SpeechServer"));

    // A folder standing where the file should be cannot be read: not replaced.
    folder.write("sys/dir.ini/inner", "x");
    // The save must report failure and leave the folder's content alone.
    EXPECT_FALSE(saveSettingsAtShutdown(folder.file("sys/dir.ini"), rec, 1, 2));
    EXPECT_EQ(folder.read("sys/dir.ini/inner"), QByteArray("x"));
}

TEST(SysRecord, AccountKeysAreStoredProtected) {
    glx::test::SecretKeyEnv env;
    IniFile ini;
    // The arguments after the ini are login, password, token and autologin. Only the password and
    // token are checked for protection; login and autologin read back as plain text.
    ASSERT_TRUE(writeAccountKeys(ini, "ivan", "p@ss", "tok", "true"));
    EXPECT_FALSE(ini.toBytes().contains("p@ss"));
    // The equals sign ties the check to the start of a value, so protected text that merely
    // contains these letters does not fail it.
    EXPECT_FALSE(ini.toBytes().contains("=tok"));
    // The password is unprotected by hand here, while the token below goes through
    // readSettingsAtStartup, which does it itself.
    EXPECT_EQ(unprotectSecret(ini.readString("System", "Pass")), "p@ss");
    TSysRecord rec;
    readSettingsAtStartup(ini, rec);
    EXPECT_EQ(rec.Token, "tok");
    EXPECT_EQ(rec.Login, "ivan");
    EXPECT_EQ(ini.readString("System", "Autologin"), "true");
}
