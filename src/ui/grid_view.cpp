/*
 * Shows a grid model as a table while keeping its looks apart from its data. A proxy over the
 * model answers for colours, font, alignment and pictures, and passes other roles through. The
 * view sits on the proxy, takes column widths and visibility from the model, and widens shown
 * columns whose captions would be cut; a delegate paints the icon cells. Row colours live in a
 * vector that must stay in step with the model's rows, which the proxy's own row signals take care
 * of. The free functions at the end mark the chosen row and bring the grid in line with the
 * application palette.
 */
#include "ui/grid_view.h"

#include "core/grid_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

namespace glx::ui {

GridPresentation::GridPresentation(core::GridModel* source, QObject* parent) : QIdentityProxyModel(parent) {
    setSourceModel(source);
    // Icon columns start with the common picture list; a later setColumnImageList() call replaces
    // the entry.
    for (int c = 0; c < source->columns().size(); ++c)
        if (source->columns()[c].kind == core::ColumnKind::Icon) m_imageLists.insert(c, ImageList::Common);
    // Sized by hand because the reset caused by setSourceModel() came before the modelReset
    // handler below was connected.
    m_backgrounds.resize(source->rows());
    // Connected before any view attaches, so the colours are in step with
    // the rows by the time a view asks for them.
    connect(this, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Both ends are inclusive: rows 2 to 4 put 3 entries at index 2. Without this the colours
        // of the rows below would slip onto other rows. An invalid QColor means no colour of its
        // own.
        m_backgrounds.insert(first, last - first + 1, QColor());
    });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        m_backgrounds.remove(first, last - first + 1);
    });
    // Rows after a reset cannot be matched with the old ones, so all colours are dropped and the
    // vector takes the new row count.
    connect(this, &QAbstractItemModel::modelReset, this,
            [this] { m_backgrounds.fill(QColor(), sourceModel()->rowCount()); });
}

QVariant GridPresentation::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::BackgroundRole: {
        const QColor c = rowBackground(index.row());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::FontRole:
        return m_hasFont ? QVariant(m_font) : QVariant();
    case Qt::ForegroundRole: {
        // A row with its own background (lime) gets text that reads on it,
        // whatever the visual style's text colour is.
        const QColor back = rowBackground(index.row());
        // lightness() runs from 0 to 255: white has 255 and gets black text, a dark blue of (0, 0,
        // 128) has 64 and gets white.
        if (back.isValid()) return QVariant(back.lightness() > 127 ? QColor(Qt::black) : QColor(Qt::white));
        return m_textColour.isValid() ? QVariant(m_textColour) : QVariant();
    }
    case Qt::DecorationRole: {
        const auto it = m_imageLists.constFind(index.column());
        if (it == m_imageLists.constEnd()) return {};
        bool ok = false;
        // The base class is asked for the cell's text, which holds the picture index. Empty or
        // non-numeric text fails the conversion and the cell stays without a picture.
        const int picture = QIdentityProxyModel::data(index, Qt::EditRole).toString().toInt(&ok);
        if (!ok) return {};
        const QPixmap pm = imageListPicture(*it, picture, m_imageSizePx);
        return pm.isNull() ? QVariant() : QVariant(pm);
    }
    case Qt::TextAlignmentRole:
        if (index.column() == 0) return QVariant(Qt::AlignCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QColor GridPresentation::rowBackground(int row) const {
    // A row out of range counts as uncoloured, so data() can ask without checking first.
    return (row >= 0 && row < m_backgrounds.size()) ? m_backgrounds[row] : QColor();
}

void GridPresentation::setRowBackground(int row, const QColor& colour) {
    if (row < 0 || row >= m_backgrounds.size()) return;
    m_backgrounds[row] = colour;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole});
}

void GridPresentation::setCellFont(const QFont& font) {
    m_font = font;
    m_hasFont = true;
    // An empty grid has no valid corner indexes to announce. Rows added later pick the font up
    // through data().
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
}

void GridPresentation::setTextColour(const QColor& colour) {
    m_textColour = colour;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

void GridPresentation::setColumnImageList(int column, ImageList list) {
    m_imageLists.insert(column, list);
}

void GridPresentation::setImageSize(int sizePx) {
    if (sizePx == m_imageSizePx) return;
    m_imageSizePx = sizePx;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DecorationRole});
}

// Works in two steps: the style draws the cell's background and selection with icon and text
// removed, then the picture is painted on top.
void IconCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // QIcon does not enlarge a pixmap, so the huge request returns the largest one it holds, and
    // pm.width() below is its real size.
    const QPixmap pm = opt.icon.pixmap(QSize(4096, 4096));
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    // The text of an icon cell is its picture index, which would otherwise be drawn as a number.
    opt.text.clear();
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    if (pm.isNull()) return;
    // Leaves 1 px on each side and never enlarges: a 30 x 20 cell shows a 24 px picture at 18 px,
    // and a 16 px one stays at 16. Cells of 2 px or less give no room and draw nothing.
    const int side = std::min({option.rect.height() - 2, option.rect.width() - 2, pm.width()});
    if (side <= 0) return;
    // center() rounds down, which the + 1 makes up for: in a 20 px high cell at y = 0 it is 9, so
    // an 18 px picture covers 1 to 18.
    const QRect target(option.rect.center().x() - side / 2 + 1, option.rect.center().y() - side / 2 + 1, side,
                       side);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, pm);
    painter->restore();
}

GridView::GridView(core::GridModel* model, QWidget* parent)
    : QTableView(parent), m_source(model), m_presentation(new GridPresentation(model, this)) {
    setModel(m_presentation);
    auto* iconDelegate = new IconCellDelegate(this);
    const auto& cols = model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        if (cols[c].kind == core::ColumnKind::Icon) setItemDelegateForColumn(c, iconDelegate);
        // A width of 0 or less in the model leaves the header's default width.
        if (cols[c].width > 0) setColumnWidth(c, cols[c].width);
        setColumnHidden(c, !cols[c].visible);
    }
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A low floor, so that the style's own minimum does not override a small setRowHeight().
    verticalHeader()->setMinimumSectionSize(8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Whoever sets a width (the model, a rescale pass), a caption stays whole;
    // a new header font or style sheet is measured again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int newSize) {
        // Widening a section emits sectionResized again, but by then the caption fits and the
        // chain ends. Size 0 comes from hiding a column and is left alone.
        if (newSize > 0) fitCaption(column);
    });
    horizontalHeader()->installEventFilter(this);
    // The widths set in the loop above came before the connection, so they are checked here once.
    fitCaptions();
}

int GridView::captionWidthPx(int column) const {
    const QHeaderView* header = horizontalHeader();
    const QString caption = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (caption.isEmpty()) return 0;
    // The style's margins on both sides, and room for the sheet's padding
    // and the section's border.
    constexpr int kSheetPaddingPx = 8;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // A 40 px caption with a style margin of 4 needs 40 + 8 + 8 = 56 px.
    return header->fontMetrics().horizontalAdvance(caption) + 2 * margin + kSheetPaddingPx;
}

void GridView::fitCaption(int column) {
    QHeaderView* header = horizontalHeader();
    // A hidden section reports size 0 and would always look too narrow.
    if (header->isSectionHidden(column)) return;
    const int needed = captionWidthPx(column);
    if (header->sectionSize(column) < needed) header->resizeSection(column, needed);
}

void GridView::fitCaptions() {
    for (int c = 0; c < model()->columnCount(); ++c)
        fitCaption(c);
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()) {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
            fitCaptions();
            break;
        default:
            break;
        }
    }
    // The event is only observed; it still goes on to the base class and the header.
    return QTableView::eventFilter(watched, event);
}

void GridView::setHeaderHeight(int px) {
    horizontalHeader()->setFixedHeight(px);
}

void GridView::setRowHeight(int px) {
    m_rowHeightPx = px;
    verticalHeader()->setDefaultSectionSize(px);
    // The default height serves rows inserted later; the loop sets the rows that already exist.
    for (int r = 0; r < model()->rowCount(); ++r)
        verticalHeader()->resizeSection(r, px);
}

// The lime colour itself is the mark, so no previous row is remembered and one pass clears the old
// row and sets the new. A row of -1 matches nothing and just removes the highlight.
void rowHighlight(GridView& grid, int row) {
    GridPresentation* p = grid.presentation();
    for (int r = 0; r < p->rowCount(); ++r) {
        if (r == row)
            p->setRowBackground(r, kLime);
        else if (p->rowBackground(r) == kLime)
            p->setRowBackground(r, QColor());
    }
}

void gridStyling(GridView& grid) {
    applyGridColours(grid);
    grid.source()->renumber();
    grid.presentation()->setCellFont(QFont(QStringLiteral("Tahoma"), 8));
}

void applyGridColours(GridView& grid) {
    // The cells follow the visual style; only the chosen row keeps its lime
    // with black text, which reads on light and dark styles alike.
    const QPalette app = QApplication::palette();
    const QColor base = app.color(QPalette::Base);
    const QColor text = app.color(QPalette::Text);
    const QColor lines = app.color(QPalette::Mid);
    // Starts from the grid's present palette, so roles not set below keep their colours.
    // AlternateBase equals Base, which rules out striped rows.
    QPalette pal = grid.palette();
    pal.setColor(QPalette::Highlight, kLime);
    pal.setColor(QPalette::HighlightedText, QColor(Qt::black));
    pal.setColor(QPalette::Base, base);
    pal.setColor(QPalette::AlternateBase, base);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Window, base);
    grid.setPalette(pal);
    // Also as the grid's own style sheet, so that the application's sheet
    // cannot leave the cells, the viewport or the corner in other colours.
    grid.setStyleSheet(QStringLiteral("QTableView { background-color: %1; color: %2; gridline-color: %3;"
                                      " selection-background-color: #00ff00; selection-color: #000000; }"
                                      "QTableView QTableCornerButton::section { background-color: %1;"
                                      " border: 0; }")
                           .arg(base.name(), text.name(), lines.name()));
    // The proxy hands this colour to rows without their own background, so it has to be renewed
    // with the palette; otherwise the cells would keep the previous style's text colour.
    grid.presentation()->setTextColour(text);
}

} // namespace glx::ui
