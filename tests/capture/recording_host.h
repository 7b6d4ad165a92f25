#pragma once

#include "capture/window_search.h"

#include <QStringList>

#include <vector>

namespace glx::test {

// Records what a window search asks of its caller instead of sleeping.
class RecordingHost : public capture::WindowSearchHost {
public:
    void log(const QString& line) override { logs.append(line); }
    void sleepMs(int ms) override { sleeps.push_back(ms); }
    void setStatusLabel(const capture::StatusLabel& label) override { labels.push_back(label); }

    QStringList logs;
    std::vector<int> sleeps;
    std::vector<capture::StatusLabel> labels;
};

} // namespace glx::test
