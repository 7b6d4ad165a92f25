#pragma once

#include "voice/audio/audio_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace glx::test::audio {

// An engine whose output is a folder of WAV files, one per sound.
class EngineWavFixture : public ::testing::Test {
protected:
    // paceRatio 0 renders as fast as it can; 1 in real time.
    void useWavSink(double paceRatio) {
        engine.setWavSink(dir.path() + "/", paceRatio);
        engine.initialiseDevice(-1);
    }
    void SetUp() override { useWavSink(0.0); }

    bool waitFinished(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!engine.isFinished()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    QStringList wavFiles() const { return QDir(dir.path()).entryList({"*.wav"}, QDir::Files, QDir::Name); }
    QString lastWav() const {
        const QStringList files = wavFiles();
        return files.isEmpty() ? QString() : dir.filePath(files.last());
    }

    QTemporaryDir dir;
    voice::audio::AudioEngine engine;
};

} // namespace glx::test::audio
