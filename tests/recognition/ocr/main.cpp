#include "ocr_test_images.h"

#include <QGuiApplication>
#include <QString>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <cstring>

// Runs the OCR tests with a QGuiApplication so they can render text. With
// --write-fixtures=DIR it instead writes the rendered fixtures (the
// benchmark's strip) into DIR and exits.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);

    constexpr const char* kWriteFixtures = "--write-fixtures=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kWriteFixtures, std::strlen(kWriteFixtures)) != 0) continue;
        const std::string dir = argv[i] + std::strlen(kWriteFixtures);
        const cv::Mat strip = glx::test::renderSubtitle(glx::test::stripLines(), glx::test::stripLayout());
        return cv::imwrite(dir + "/strip_1920x1080.png", strip) ? 0 : 1;
    }
    return RUN_ALL_TESTS();
}
