// The FAQ window: one embedded browser over the whole client area, so its
// layout is the two lines of the constructor.
#include "ui/faq_window.h"

#include "core/game_files.h"
#include "ui/main_window.h"
#include "ui/secondary_windows.h"

#include <QUrl>
#include <QWebEngineView>

namespace glx::ui {
namespace {

constexpr QSize kClient(474, 371);

} // namespace

TFormFAQ::TFormFAQ(TForm2& mainWindow)
    : QWidget(&mainWindow, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      m_chrm1(new QWebEngineView(this)) {
    setObjectName(QStringLiteral("FormFAQ"));
    setWindowTitle(QStringLiteral("Часто задаваемые вопросы"));
    closeOnEscape(*this);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    resize(kClient);
    m_chrm1->setObjectName(QStringLiteral("chrm1"));
    // Comes after resize(), so rect() is already 474 x 371 here; later sizes reach the browser
    // through resizeEvent().
    m_chrm1->setGeometry(rect());
    m_chrm1->setUrl(QUrl(QStringLiteral("about:blank")));
    loadPage();
}

void TFormFAQ::loadPage() {
    const QString page = core::faqPagePath();
    // An empty path leaves the blank page in place. Any other path goes through fromLocalFile(),
    // because a plain QUrl would take the drive letter of "C:/..." for a scheme.
    m_chrm1->setUrl(page.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromLocalFile(page));
}

void TFormFAQ::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No QLayout manages the browser, so without this line it would keep its old size when the
    // window is resized.
    m_chrm1->setGeometry(rect());
}

} // namespace glx::ui
