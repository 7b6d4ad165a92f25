#pragma once

#include <QWidget>

class QScreen;
class QWebEngineView;

namespace glx::ui {

class TForm2;

// The FAQ window: the local page "\sys\htm\FAQ.htm" in an embedded browser
// that fills the client area, zoomed for the screen scale. A sizeable
// top-level window owned by the main window; UI thread only.
class TFormFAQ : public QWidget {
    Q_OBJECT
public:
    explicit TFormFAQ(TForm2& mainWindow);

    QWebEngineView* browser() const { return m_chrm1; }

    // Loads the FAQ page (again).
    void loadPage();
    // Browser zoom for a window that started at the main window's start
    // scale and now stands on a screen of `dpi`.
    void applyDpiZoom(int dpi);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followScreen(QScreen* screen);

    bool m_followsScreen = false;
    QMetaObject::Connection m_screenScale;
    TForm2& m_main;
    QWebEngineView* m_chrm1;
};

} // namespace glx::ui
