#pragma once

#include <QWidget>

class QWebEngineView;

namespace glx::ui {

class TForm2;

// The FAQ window: the local page "\sys\htm\FAQ.htm" in an embedded browser
// that fills the client area; Qt lays the page out at the screen's scale. A
// sizeable top-level window owned by the main window; UI thread only.
class TFormFAQ : public QWidget {
    Q_OBJECT
public:
    explicit TFormFAQ(TForm2& mainWindow);

    QWebEngineView* browser() const { return m_chrm1; }

    // Loads the FAQ page (again).
    void loadPage();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWebEngineView* m_chrm1;
};

} // namespace glx::ui
