#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

namespace glx::core {

enum class ColumnKind { Number, Text, Icon, TrackBar };

struct GridColumn {
    QString name;    // e.g. "GG_Game"; the logic reads cells by this name
    QString caption; // header text
    ColumnKind kind = ColumnKind::Text;
    int width = 0; // at 96 DPI; 0 = the view's default
    bool visible = true;
};

// A grid that doubles as a data holder: every cell is text (numbers and
// icon indexes included), columns carry names. Views in the UI only show it;
// the logic reads and writes cells by column name. Lives on the UI thread.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QVector<GridColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QVector<GridColumn>& columns() const { return m_columns; }
    int columnIndex(const QString& name) const; // -1 when absent
    int rows() const { return static_cast<int>(m_cells.size()); }

    QString cell(int row, int column) const;            // empty when out of range
    QString cell(int row, const QString& column) const; // empty when out of range
    void setCell(int row, int column, const QString& value);
    void setCell(int row, const QString& column, const QString& value);
    QStringList rowCells(int row) const;

    int addRow(); // returns the new row's index
    void removeRowAt(int row);
    void clear();
    // Writes 1..n into column 0.
    void renumber();
    void setEditableColumns(const QStringList& names);

private:
    QVector<GridColumn> m_columns;
    QVector<QStringList> m_cells;
    QVector<bool> m_editable;
};

// Column sets of the three data-holding grids.
QVector<GridColumn> gridGamesColumns();
QVector<GridColumn> gridVoiceColumns();
// The preset grid: columns 0..13 as in the preset file; the main window's
// hidden copy adds GSV_APIGolos as column 14.
QVector<GridColumn> gridSetVoiceColumns(bool withApiColumn);

} // namespace glx::core
