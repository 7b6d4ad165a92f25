// The FAQ window: one embedded browser over the whole client area, so its
// layout is the two lines of the constructor.
#include "ui/faq_window.h"

#include "core/game_files.h"
#include "ui/main_window.h"
#include "ui/secondary_windows.h"
#include "ui/scale_tables.h"

#include <QScreen>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>

namespace glx::ui {
namespace {

constexpr QSize kClient(474, 371);

} // namespace

TFormFAQ::TFormFAQ(TForm2& mainWindow)
    : QWidget(&mainWindow, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      m_main(mainWindow), m_chrm1(new QWebEngineView(this)) {
    setObjectName(QStringLiteral("FormFAQ"));
    setWindowTitle(QStringLiteral("Часто задаваемые вопросы"));
    closeOnEscape(*this);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    resize(kClient);
    m_chrm1->setObjectName(QStringLiteral("chrm1"));
    m_chrm1->setGeometry(rect());
    m_chrm1->setUrl(QUrl(QStringLiteral("about:blank")));
    loadPage();
}

void TFormFAQ::loadPage() {
    const QString page = core::faqPagePath();
    m_chrm1->setUrl(page.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromLocalFile(page));
}

void TFormFAQ::applyDpiZoom(int dpi) {
    m_chrm1->setZoomFactor(browserZoomFactor(m_main.sys().DPI_in_start, dpi));
}

void TFormFAQ::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_followsScreen || !windowHandle()) return;
    m_followsScreen = true;
    // Moved to a screen of another scale, or the scale of this screen
    // changed: the zoom follows.
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* s) { followScreen(s); });
    followScreen(windowHandle()->screen());
}

void TFormFAQ::followScreen(QScreen* screen) {
    disconnect(m_screenScale);
    if (!screen) return;
    m_screenScale = connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                            [this, screen] { applyDpiZoom(qRound(96.0 * screen->devicePixelRatio())); });
    applyDpiZoom(qRound(96.0 * screen->devicePixelRatio()));
}

void TFormFAQ::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_chrm1->setGeometry(rect());
}

} // namespace glx::ui
