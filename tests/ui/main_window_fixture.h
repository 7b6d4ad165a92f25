#pragma once

#include "core/ini_file.h"
#include "support/program_folder.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <memory>

namespace glx::ui::test {

// A program folder with the shipped data, a settings file of the test's
// choosing, and a main window built over it. Message boxes are recorded.
// The row of the games grid that holds `title`, -1 when none does.
inline int gameRow(TForm2& w, const QString& title) {
    for (int r = 0; r < w.gamesModel().rows(); ++r)
        if (w.gamesModel().cell(r, "GG_Game") == title) return r;
    return -1;
}

class MainWindowFixture {
public:
    explicit MainWindowFixture(bool copyData = true) : folder(copyData) {}

    void writeSettings(const QString& text) { folder.write("sys/system.ini", text.toUtf8()); }
    void removeSettings() { QFile::remove(folder.file("sys/system.ini")); }

    TForm2& open() {
        MainWindowOptions options;
        options.showMessage = [this](MessageKind kind, const QString& text) {
            (kind == MessageKind::Error ? errors : messages) << text;
        };
        // Questions are recorded and answered from `answers` in order (No,
        // or Cancel where offered, once they run out).
        options.ask = [this](const QString& text, QMessageBox::StandardButtons buttons) {
            questions << text;
            if (!answers.isEmpty()) return answers.takeFirst();
            return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
        };
        options.choose = [this](const QString& text, const QStringList& items) {
            return choose ? choose(text, items) : -1;
        };
        window = std::make_unique<TForm2>(options);
        return *window;
    }

    // Closes the window (the shut-down order) and reads the settings back.
    core::IniFile closeAndReadSettings() {
        window->close();
        window.reset();
        core::IniFile ini(folder.file("sys/system.ini"));
        ini.load();
        return ini;
    }

    static void processEventsFor(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    glx::test::ProgramFolder folder;
    std::unique_ptr<TForm2> window;
    QStringList messages;
    QStringList errors;
    QStringList questions;
    QList<QMessageBox::StandardButton> answers;
    // Answers a choice among items (cancelled when unset).
    std::function<int(const QString&, const QStringList&)> choose;
};

} // namespace glx::ui::test
