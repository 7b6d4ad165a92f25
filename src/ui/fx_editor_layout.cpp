// The sound effect editor's controls and their places; behaviour is in
// fx_editor.cpp.
#include "ui/fx_editor_ui.h"

#include "ui/main_window_ui.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <algorithm>

namespace glx::ui {
namespace {

constexpr QSize kClient(234, 370);
constexpr int kRowTop = 10;
constexpr int kRowStep = 52;

// One slider row: three object names, the visible text and the caption's first value. Only text
// holds non-ASCII characters, so it is decoded as UTF-8 and the others as Latin-1.
struct RowLayout {
    const char* label;
    const char* slider;
    const char* caption;
    const char* text;
    const char* initial;
};

// In the order of kFxSliderOrder.
constexpr RowLayout kRows[] = {
    {"lblVol", "tbVol", "capVol", "Громкость", "100"},
    {"lblTemp", "tbTemp", "capTemp", "Скорость", "1.00"},
    {"lblPitch", "tbPitch", "capPitch", "Высота", "0"},
    {"lblFX125hz", "tbFX125hz", "capFX125hz", "Эквалайзер: 125 Hz", "0"},
    {"lblFX1khz", "tbFX1khz", "capFX1khz", "Эквалайзер: 1 kHz", "0"},
    {"lblFX8khz", "tbFX8khz", "capFX8khz", "Эквалайзер: 8 kHz", "0"},
};

} // namespace

void FxEditorUi::setupUi(QWidget* window) {
    using voice::audio::kFxSliderOrder;
    window->setObjectName(QStringLiteral("fFX"));
    window->setFont(QFont(QStringLiteral("Tahoma"), 8));
    window->setFixedSize(kClient);

    // The arrays are filled by position in kFxSliderOrder, but FxEditorUi::at() indexes them by
    // the enum's numeric value. The enum, kFxSliderOrder and kRows must therefore all keep one
    // order.
    for (std::size_t i = 0; i < kFxSliderOrder.size(); ++i) {
        const RowLayout& row = kRows[i];
        const int top = kRowTop + static_cast<int>(i) * kRowStep;
        auto* label = new QLabel(QString::fromUtf8(row.text), window);
        label->setObjectName(QLatin1String(row.label));
        label->setGeometry(12, top, 160, 16);

        QLabel* caption = nullptr;
        // This caption alone reacts to clicks. Its typed pointer is stored here because captions[]
        // holds plain QLabel pointers, which is why the assignments after the loop leave
        // capFX125hz out.
        if (kFxSliderOrder[i] == voice::audio::FxSlider::FX125Hz) {
            capFX125hz = new ClickableLabel(window);
            caption = capFX125hz;
        } else {
            caption = new QLabel(window);
        }
        caption->setObjectName(QLatin1String(row.caption));
        caption->setText(QLatin1String(row.initial));
        caption->setGeometry(172, top, 50, 16);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

        auto* slider = new QSlider(Qt::Horizontal, window);
        slider->setObjectName(QLatin1String(row.slider));
        slider->setGeometry(8, top + 18, 218, 28);
        const voice::audio::SliderRange r = voice::audio::sliderRange(kFxSliderOrder[i]);
        // The range goes in before the value, which would otherwise be clamped to the slider's
        // default range of 0 to 99.
        slider->setRange(r.min, r.max);
        slider->setSingleStep(1);
        slider->setPageStep(2);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
        slider->setValue(kFxSliderOrder[i] == voice::audio::FxSlider::Volum ? r.max : 0);

        labels[i] = label;
        sliders[i] = slider;
        captions[i] = caption;
    }
    // Second names for the same widgets, not copies; the parent window owns and deletes them.
    lblVol = labels[0];
    tbVol = sliders[0];
    capVol = captions[0];
    lblTemp = labels[1];
    tbTemp = sliders[1];
    capTemp = captions[1];
    lblPitch = labels[2];
    tbPitch = sliders[2];
    capPitch = captions[2];
    lblFX125hz = labels[3];
    tbFX125hz = sliders[3];
    lblFX1khz = labels[4];
    tbFX1khz = sliders[4];
    capFX1khz = captions[4];
    lblFX8khz = labels[5];
    tbFX8khz = sliders[5];
    capFX8khz = captions[5];

    // Six rows end at 10 + 6 x 52 = 322, so the buttons start at 328 and end at 362, leaving 8 px
    // of the 370 px client height.
    const int buttonsTop = kRowTop + 6 * kRowStep + 6;
    btn_PlayTest = new QPushButton(QStringLiteral("Проиграть звук"), window);
    btn_PlayTest->setObjectName(QStringLiteral("btn_PlayTest"));
    btn_PlayTest->setGeometry(8, buttonsTop, 107, 34);
    Button2 = new QPushButton(QStringLiteral("Сохранить"), window);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(121, buttonsTop, 105, 34);
}

void FxEditorUi::setWidth(QWidget* window, int widthPx) {
    const int w = std::max(widthPx, kClient.width());
    window->setFixedSize(w, kClient.height());
    // Sizes are worked out from the 234 px layout, not from the current one, so repeated calls do
    // not add up. A width of 261 gives extra = 27: sliders become 245 wide and captions move to x
    // = 199.
    const int extra = w - kClient.width();
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        sliders[i]->resize(218 + extra, sliders[i]->height());
        captions[i]->move(172 + extra, captions[i]->y());
    }
    btn_PlayTest->resize(107 + extra / 2, btn_PlayTest->height());
    // Button2 takes the odd pixel. With extra = 27 the left button grows by 13 and this one by 14,
    // from x = 134 to 253, which keeps the 8 px right margin.
    Button2->setGeometry(121 + extra / 2, Button2->y(), 105 + extra - extra / 2, Button2->height());
}

} // namespace glx::ui
