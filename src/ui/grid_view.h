#pragma once

#include "ui/image_lists.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QIdentityProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>

namespace glx::core {
class GridModel;
}

namespace glx::ui {

// What a grid shows on top of its data model: cell backgrounds (the chosen
// row is lime), the cells' font and text colour, and pictures for the icon
// columns (their cells hold picture indexes as text). Backgrounds belong to
// rows and go away with them, as the data holder's rows do.
class GridPresentation : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit GridPresentation(core::GridModel* source, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QColor rowBackground(int row) const; // invalid colour: the view's own
    void setRowBackground(int row, const QColor& colour);

    void setCellFont(const QFont& font);
    QFont cellFont() const { return m_font; }
    void setTextColour(const QColor& colour);

    void setColumnImageList(int column, ImageList list);
    void setImageSize(int sizePx);
    int imageSize() const { return m_imageSizePx; }

private:
    QVector<QColor> m_backgrounds;
    QFont m_font;
    bool m_hasFont = false;
    QColor m_textColour;
    QHash<int, ImageList> m_imageLists;
    int m_imageSizePx = kImageSize100;
};

// Draws an icon cell's picture centred and shrunk to fit the row.
class IconCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// A read-only report view over one data-holding grid model. Column widths
// and visibility come from the model's column set. UI thread only; the model
// is owned by the caller and must outlive the view.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(core::GridModel* model, QWidget* parent = nullptr);

    core::GridModel* source() const { return m_source; }
    GridPresentation* presentation() const { return m_presentation; }

    void setHeaderHeight(int px);
    void setRowHeight(int px);
    int rowHeightPx() const { return m_rowHeightPx; }

    // Narrowest width at which column `column`'s caption shows whole in the
    // header's current font.
    int captionWidthPx(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widens every shown column whose caption does not fit; the widths the
    // model or a rescale asked for hold whenever they are wide enough.
    void fitCaptions();
    void fitCaption(int column);

    core::GridModel* m_source;
    GridPresentation* m_presentation;
    int m_rowHeightPx = 0;
};

// Marks `row` as the chosen row: its cells turn lime; a previously lime row
// goes back to the grid's own background; any other row keeps its colours.
void rowHighlight(GridView& grid, int row);

// The grid's colours (lime selection with black text; cells, text, lines,
// header and corner in the active visual style's colours), column 0
// renumbered 1..n, every cell in Tahoma 8 pt.
void gridStyling(GridView& grid);
// Only the colours part of gridStyling; a change of visual style calls it
// for every grid.
void applyGridColours(GridView& grid);

inline const QColor kLime(0x00, 0xff, 0x00);
inline const QColor kWhite(0xff, 0xff, 0xff);

} // namespace glx::ui
