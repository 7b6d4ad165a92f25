#pragma once

#include "recognition/ocr.h"

#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <optional>

namespace glx::recognition {

// The developer button's recogniser: the engine's command-line program run on
// a PNG of the image, its word table read back with a confidence threshold.
struct ExternalOcrRequest {
    // Program to start, found on PATH unless it is a path; started directly,
    // never through a shell.
    QString program = QStringLiteral("tesseract");
    // Words whose confidence is below this count as low (the last in-process
    // recognition's confidence).
    int wordThreshold = 0;
    // More low words than this and the result is empty.
    int allowedLowWords = 2;
};

// The words of a "tsv" table (first line: column header), each followed by a
// blank, leaving out words below wordThreshold; empty when more than
// allowedLowWords words were low. Fields are split at runs of tabs and blanks,
// so a row without text has 11 fields and is skipped.
QString readTsvWords(const QString& tsv, int wordThreshold, int allowedLowWords);

// Saves the image as "temp/temp.png" below the program folder, runs the
// program with it, the output base "temp/out", "-l", "rus", "tsv" while the
// host keeps pumping events, and reads "temp/out.tsv". An out.tsv left from an
// earlier run is removed first, so a program that cannot start or writes
// nothing gives an empty result rather than an old one.
// nullopt when the image has no pixels; otherwise the recognised-lines list:
// one line of words, or no line when nothing was accepted. Not lower-cased.
std::optional<QStringList> recogniseExternally(const cv::Mat& image, const ExternalOcrRequest& request,
                                               OcrHost& host);

} // namespace glx::recognition
