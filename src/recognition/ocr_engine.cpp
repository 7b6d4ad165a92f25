#include "recognition/ocr_engine.h"

#include <opencv2/imgproc.hpp>
#include <tesseract/capi.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>

namespace glx::recognition {
namespace {

// Page layout as the end of a recognition reports it; zeros until the engine
// has read a layout, which is what a failed or empty recognition shows.
struct PageLayout {
    int orientation = 0;
    int writingDirection = 0;
    int meanConfidence = 0;
};

QString orientationName(int value) {
    static const std::array<const char*, 4> kNames = {"Up", "Right", "Down", "Left"};
    return value >= 0 && value < int(kNames.size()) ? QString::fromLatin1(kNames[size_t(value)]) : QString();
}

QString writingDirectionName(int value) {
    static const std::array<const char*, 3> kNames = {"LTR", "RTL", "TTB"};
    return value >= 0 && value < int(kNames.size()) ? QString::fromLatin1(kNames[size_t(value)]) : QString();
}

void fillLayoutTexts(OcrResult& result, const PageLayout& layout) {
    result.confidence = layout.meanConfidence;
    result.confidenceText = QString::number(layout.meanConfidence);
    result.meanWordConfText = result.confidenceText;
    result.orientationText = QStringLiteral("Ориентация: ") + orientationName(layout.orientation);
    result.writingDirectionText =
        QStringLiteral("Направление письма: ") + writingDirectionName(layout.writingDirection);
}

// Called by the engine on the thread that runs the recognition.
bool cancelRequested(void* cancelThis, int /*words*/) {
    const auto* flag = static_cast<const std::atomic_bool*>(cancelThis);
    return flag != nullptr && flag->load(std::memory_order_relaxed);
}

// The engine parallelises with OpenMP; on two-core machines its threads make a
// recognition several times slower. The OpenMP controls are looked up at run
// time in the runtime the engine library brought in, so nothing here links
// OpenMP itself; without that runtime there is nothing to limit. Both settings
// act on the calling thread only, so every recognition sets them again.
void limitOpenMpToOneThread() {
    using SetInt = void (*)(int);
    static const auto setLevels = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    static const auto setThreads = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setLevels != nullptr) setLevels(0);
    if (setThreads != nullptr) setThreads(1);
}

} // namespace

cv::Mat toGreyMask(const cv::Mat& image) {
    if (image.empty() || image.depth() != CV_8U) return {};
    cv::Mat grey;
    switch (image.channels()) {
    case 1:
        // A copy, so the caller may reuse its image while the engine works.
        grey = image.clone();
        break;
    case 3:
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        break;
    case 4:
        cv::cvtColor(image, grey, cv::COLOR_BGRA2GRAY);
        break;
    default:
        return {};
    }
    return grey;
}

namespace {

// Whether a full stop at `stop` was read for a comma: a blank and a small
// letter follow it, and a word of four or more letters with a vowel, small
// but for the first, precedes it. A sentence starts with a capital;
// abbreviations before a small letter ("т. е.", "см.", "тыс.", "млрд.") are
// shorter or have no vowel.
bool stopReadForComma(const QString& text, qsizetype stop) {
    if (stop + 2 >= text.size() || text[stop + 1] != u' ') return false;
    const QChar next = text[stop + 2];
    if (!next.isLetter() || !next.isLower()) return false;
    static const QString kVowels = QStringLiteral("аеёиоуыэюяaeiouy");
    qsizetype start = stop;
    while (start > 0 && text[start - 1].isLetter())
        --start;
    bool vowel = false;
    for (qsizetype k = start; k < stop; ++k) {
        // Small letters, the first may be a capital.
        if (k > start && !text[k].isLower()) return false;
        vowel = vowel || kVowels.contains(text[k].toLower());
    }
    return stop - start >= 4 && vowel && (start == 0 || text[start - 1] != u'.');
}

// Where the colon after a speaker's name was read as a semicolon ("Нора;
// Пойдём…"): the text's first word, capitalised and all letters, is followed
// by the semicolon, a blank and a capital. A semicolon is followed by a
// small letter; after a name's colon the line starts with a capital.
qsizetype semicolonAfterName(const QString& text) {
    if (text.contains(u':')) return -1;
    qsizetype begin = 0;
    while (begin < text.size() && text[begin].isSpace())
        ++begin;
    qsizetype end = begin;
    while (end < text.size() && text[end].isLetter())
        ++end;
    if (end - begin < 2 || !text[begin].isUpper()) return -1;
    if (end + 2 >= text.size() || text[end] != u';' || text[end + 1] != u' ') return -1;
    return text[end + 2].isUpper() ? end : -1;
}

// A letter of a word in capitals read twice, once as a small letter beside
// its capital ("ОМИНиИС"): the small one is left out. A word in capitals
// holds no small letter.
void dropSmallTwins(QString& text) {
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        int capitals = 0;
        int small = 0;
        while (end < text.size() && text[end].isLetter()) {
            (text[end].isUpper() ? capitals : small) += 1;
            ++end;
        }
        if (small == 1 && capitals >= 3) {
            for (qsizetype k = i; k < end; ++k) {
                if (!text[k].isLower()) continue;
                const QChar twin = text[k].toUpper();
                if ((k > i && text[k - 1] == twin) || (k + 1 < end && text[k + 1] == twin)) {
                    text.remove(k, 1);
                    --end;
                }
                break;
            }
        }
        i = end;
    }
}

// The runs of letters of a word as read: "кто-то," is "кто" and "то".
QStringList letterRuns(const QString& word) {
    QStringList runs;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= word.size(); ++i) {
        const bool letter = i < word.size() && word[i].isLetter();
        if (letter && start < 0) start = i;
        if (!letter && start >= 0) {
            runs << word.mid(start, i - start);
            start = -1;
        }
    }
    return runs;
}

} // namespace

QStringList splitRecognisedText(const QString& text) {
    if (text.isEmpty()) return {};
    QString body = text;
    // The tail of a comma is lost at small sizes, and the lower dot of a
    // colon may grow one: a full stop inside a sentence, a semicolon after
    // the speaker's name and a capital read twice are mended while the
    // letters' case still tells.
    for (qsizetype i = body.indexOf(u'.'); i >= 0; i = body.indexOf(u'.', i + 1))
        if (stopReadForComma(body, i)) body[i] = u',';
    if (const qsizetype semicolon = semicolonAfterName(body); semicolon >= 0) body[semicolon] = u':';
    dropSmallTwins(body);
    body.remove(QLatin1Char('\r'));
    if (body.endsWith(QLatin1Char('\n'))) body.chop(1);
    return body.toLower().split(QLatin1Char('\n'));
}

TessEngine::TessEngine() : m_api(TessBaseAPICreate()) {}

TessEngine::~TessEngine() {
    if (m_api == nullptr) return;
    TessBaseAPIEnd(m_api);
    TessBaseAPIDelete(m_api);
}

bool TessEngine::init(const QString& dataFolder, const QString& language) {
    if (m_api == nullptr || language.isEmpty()) return false;
    const QByteArray path = dataFolder.toUtf8();
    const QByteArray lang = language.toUtf8();
    if (TessBaseAPIInit2(m_api, path.isEmpty() ? nullptr : path.constData(), lang.constData(),
                         tesseract::OEM_DEFAULT) != 0)
        return false;
    // The engine reports success once its first language loads and skips the
    // others it cannot find; a combination counts only when all of it loaded.
    QStringList loaded;
    if (char** names = TessBaseAPIGetLoadedLanguagesAsVector(m_api)) {
        for (char** name = names; *name != nullptr; ++name)
            loaded << QString::fromUtf8(*name);
        TessDeleteTextArray(names);
    }
    const QStringList wanted = language.split(QLatin1Char('+'));
    m_initialised =
        std::all_of(wanted.begin(), wanted.end(), [&](const QString& part) { return loaded.contains(part); });
    return m_initialised;
}

OcrResult TessEngine::recognise(const cv::Mat& greyMask, const std::atomic_bool* cancel, TextLayout text) {
    OcrResult result;
    PageLayout layout;
    if (!m_initialised || greyMask.empty() || greyMask.type() != CV_8UC1) {
        fillLayoutTexts(result, layout);
        return result;
    }

    limitOpenMpToOneThread();
    TessBaseAPISetPageSegMode(m_api, text == TextLayout::Line ? tesseract::PSM_SINGLE_LINE
                                                              : tesseract::PSM_SINGLE_BLOCK);
    // The engine copies the pixels into its own image here.
    TessBaseAPISetImage(m_api, greyMask.data, greyMask.cols, greyMask.rows, 1, int(greyMask.step[0]));

    ETEXT_DESC* monitor = TessMonitorCreate();
    TessMonitorSetCancelFunc(monitor, &cancelRequested);
    TessMonitorSetCancelThis(monitor, const_cast<std::atomic_bool*>(cancel));
    const bool ok = TessBaseAPIRecognize(m_api, monitor) == 0;
    TessMonitorDelete(monitor);

    if (ok) {
        result.status = OcrStatus::Recognised;
        if (char* utf8 = TessBaseAPIGetUTF8Text(m_api)) {
            result.lines = splitRecognisedText(QString::fromUtf8(utf8));
            TessDeleteText(utf8);
        }
        if (TessResultIterator* it = TessBaseAPIGetIterator(m_api)) {
            TessOrientation orientation = tesseract::ORIENTATION_PAGE_UP;
            TessWritingDirection direction = tesseract::WRITING_DIRECTION_LEFT_TO_RIGHT;
            TessTextlineOrder order = tesseract::TEXTLINE_ORDER_TOP_TO_BOTTOM;
            float deskewAngle = 0.0F;
            TessPageIteratorOrientation(TessResultIteratorGetPageIterator(it), &orientation, &direction,
                                        &order, &deskewAngle);
            layout.orientation = int(orientation);
            layout.writingDirection = int(direction);
            do {
                char* word = TessResultIteratorGetUTF8Text(it, tesseract::RIL_WORD);
                if (word == nullptr) continue;
                const float confidence = TessResultIteratorConfidence(it, tesseract::RIL_WORD);
                if (confidence < kSureWordConfidence)
                    result.unsureWords << letterRuns(QString::fromUtf8(word).toLower());
                TessDeleteText(word);
            } while (TessResultIteratorNext(it, tesseract::RIL_WORD));
            TessResultIteratorDelete(it);
        }
        layout.meanConfidence = TessBaseAPIMeanTextConf(m_api);
    }
    fillLayoutTexts(result, layout);

    // Forget the image, its results and whatever the engine learnt from it,
    // keeping only the language data.
    TessBaseAPIClear(m_api);
    TessBaseAPIClearAdaptiveClassifier(m_api);
    return result;
}

} // namespace glx::recognition
