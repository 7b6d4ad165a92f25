/*
 * Checks that the engine reads a grey mask exactly as it reads the same image passed through a BMP
 * file. recogniseThroughBmp() drives Tesseract's C interface directly as the reference; the test
 * compares its lines and mean confidence with those of TessEngine on toGreyMask().
 */
#include "recognition/ocr_engine.h"

#include "ocr_test_images.h"

#include <opencv2/imgcodecs.hpp>
#include <leptonica/allheaders.h>
#include <tesseract/capi.h>

#include <gtest/gtest.h>

namespace glx::recognition {
namespace {

// A failed step leaves no lines and a confidence of -1, which is outside Tesseract's range of 0 to
// 100.
struct PlainResult {
    QStringList lines;
    int confidence = -1;
};

// The classic hand-over: the image encoded as a complete BMP file in memory,
// read by Leptonica and set on a freshly initialised engine.
PlainResult recogniseThroughBmp(const cv::Mat& bgr) {
    std::vector<uchar> bmp;
    EXPECT_TRUE(cv::imencode(".bmp", bgr, bmp));
    PlainResult out;
    TessBaseAPI* api = TessBaseAPICreate();
    Pix* pix = pixReadMem(bmp.data(), bmp.size());
    // TessBaseAPIInit2() returns 0 on success; the null path leaves the search for the data to
    // Tesseract.
    if (TessBaseAPIInit2(api, nullptr, "rus", tesseract::OEM_DEFAULT) == 0 && pix != nullptr) {
        TessBaseAPISetImage2(api, pix);
        if (TessBaseAPIRecognize(api, nullptr) == 0) {
            char* text = TessBaseAPIGetUTF8Text(api);
            out.lines = splitRecognisedText(QString::fromUtf8(text));
            // The text belongs to the caller and has to be released by Tesseract's own function.
            TessDeleteText(text);
            out.confidence = TessBaseAPIMeanTextConf(api);
        }
    }
    // Reached after a failed step as well; pixDestroy() accepts a pointer to a null Pix.
    TessBaseAPIEnd(api);
    TessBaseAPIDelete(api);
    pixDestroy(&pix);
    return out;
}

TEST(OcrHandOver, GreyMaskReadsAsTheBmpRoundTrip) {
    TessEngine engine;
    ASSERT_TRUE(engine.init(QString(), "rus"));
    const std::vector<cv::Mat> images = {
        test::renderSubtitle(test::stripLines(), test::stripLayout()),
        test::renderSubtitle({QStringLiteral("Геральт: Зараза.")}, {420, 70, 30, 40, 12}),
    };
    for (const cv::Mat& image : images) {
        const PlainResult viaBmp = recogniseThroughBmp(image);
        const OcrResult viaMask = engine.recognise(toGreyMask(image));
        // Two empty readings would agree, so the reference has to contain text.
        ASSERT_FALSE(viaBmp.lines.isEmpty());
        EXPECT_EQ(viaMask.lines, viaBmp.lines);
        EXPECT_EQ(viaMask.confidence, viaBmp.confidence);
    }
}

} // namespace
} // namespace glx::recognition
