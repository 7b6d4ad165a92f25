/*
 * Stores rows of text cells and serves them both to Qt views and to code that names its columns.
 * Edits from views through setData() and from code through setCell() meet in one indexed setter,
 * which checks the range and announces the change. Rows are inserted, removed and reset between
 * Qt's begin and end calls, so attached views stay in step. Each row is created with one cell per
 * column and the column set is fixed at construction, so a column index that passes the range
 * check fits every row.
 */
#include "core/grid_model.h"

namespace glx::core {

// m_editable takes its size from the member, because the parameter has been moved from by then.
// This relies on the class declaring m_columns before m_editable.
GridModel::GridModel(QVector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_editable(m_columns.size(), false) {}

int GridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children; returning the row count
    // here would make the model look like a tree.
    return parent.isValid() ? 0 : rows();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Icon columns show a picture, not their index text; views draw it.
        if (role == Qt::DisplayRole && m_columns[index.column()].kind == ColumnKind::Icon) return {};
        return cell(index.row(), index.column());
    }
    // Gives the raw text for every kind of column, so the index behind an icon can be read here
    // although DisplayRole hides it.
    if (role == Qt::UserRole) return cell(index.row(), index.column());
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size())
        return m_columns[section].caption;
    // Row headers and sections out of range get Qt's default, which for DisplayRole is the section
    // number counted from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // setCell() emits dataChanged itself, so no signal is sent here. Writing the text a cell
    // already holds still returns true, but without a signal.
    setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The flag only governs editing through views; setCell() writes to a column whether or not it
    // is editable.
    if (index.isValid() && m_editable.value(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

int GridModel::columnIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == name) return i;
    return -1;
}

QString GridModel::cell(int row, int column) const {
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_columns.size()) return {};
    return m_cells[row][column];
}

QString GridModel::cell(int row, const QString& column) const {
    // An unknown name becomes column -1, which the indexed overload answers with an empty string.
    return cell(row, columnIndex(column));
}

void GridModel::setCell(int row, int column, const QString& value) {
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_columns.size()) return;
    // Equal text sends no signal, so renumber() notifies views only about the rows whose number
    // changed.
    if (m_cells[row][column] == value) return;
    m_cells[row][column] = value;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}

void GridModel::setCell(int row, const QString& column, const QString& value) {
    // An unknown name becomes column -1 and the write is silently dropped, so a misspelt column
    // name shows up only as missing data.
    setCell(row, columnIndex(column), value);
}

QStringList GridModel::rowCells(int row) const {
    return (row >= 0 && row < m_cells.size()) ? m_cells[row] : QStringList();
}

int GridModel::addRow() {
    const int r = rows();
    // Must come before m_cells grows, since rowCount() reads it. With three rows present, r is 3
    // and the announced range is 3 to 3.
    beginInsertRows({}, r, r);
    QStringList empty;
    for (int i = 0; i < m_columns.size(); ++i)
        empty << QString();
    m_cells.push_back(empty);
    endInsertRows();
    return r;
}

void GridModel::removeRowAt(int row) {
    // Returns before beginRemoveRows(), which must not be called for a row that does not exist.
    // After a removal the other rows keep their old numbers until renumber() runs: removing the
    // second of three leaves "1" and "3".
    if (row < 0 || row >= m_cells.size()) return;
    beginRemoveRows({}, row, row);
    m_cells.remove(row);
    endRemoveRows();
}

void GridModel::clear() {
    // A reset makes views drop their selection, so an empty grid skips it. loadGamesTable()
    // followed by fillGamesGrid() clears twice, and the second call ends here.
    if (m_cells.isEmpty()) return;
    beginResetModel();
    m_cells.clear();
    endResetModel();
}

void GridModel::renumber() {
    for (int r = 0; r < rows(); ++r)
        setCell(r, 0, QString::number(r + 1));
}

void GridModel::setEditableColumns(const QStringList& names) {
    // Each call replaces the earlier choice: columns not in the list become read-only again.
    for (int i = 0; i < m_columns.size(); ++i)
        m_editable[i] = names.contains(m_columns[i].name);
}

// Hidden columns are still filled and read like the others. The number column has to stay first,
// because renumber() writes to column 0.
QVector<GridColumn> gridGamesColumns() {
    using K = ColumnKind;
    return {
        {"GG_Num", QStringLiteral("№"), K::Number, 40, true},
        {"GG_Game", QStringLiteral("Игра"), K::Text, 200, true},
        {"GG_Status", QStringLiteral("Вкл. Настр."), K::Icon, 100, false},
        {"GG_Setting", QStringLiteral("Настройки"), K::Icon, 100, true},
        {"GG_SlovarGame", QStringLiteral("Словарь"), K::Icon, 100, true},
        {"GG_Text", QStringLiteral("Описание"), K::Text, 0, false},
        {"GG_idGame", QString(), K::Text, 0, false},
    };
}

QVector<GridColumn> gridVoiceColumns() {
    using K = ColumnKind;
    return {
        {"GV_Num", QStringLiteral("№"), K::Number, 0, true},
        {"GV_Lang", QStringLiteral("Язык"), K::Text, 0, false},
        {"GV_Golos", QStringLiteral("Голос"), K::Text, 0, true},
        {"GV_Pro", QStringLiteral("Произв-ть"), K::Text, 0, true},
        {"GV_Volume", QString(), K::TrackBar, 0, false},
        {"GV_Speed", QString(), K::TrackBar, 0, false},
        {"GV_Slovari", QStringLiteral("Словари"), K::Icon, 0, true},
        {"GV_Test", QStringLiteral("Прослушать"), K::Icon, 0, true},
        {"GV_APIGolos", QStringLiteral("Голос для API"), K::Text, 0, false},
        {"GV_Vol", QStringLiteral("Громкость"), K::Text, 0, true},
        {"GV_Temp", QStringLiteral("Скорость"), K::Text, 0, true},
        {"GV_Pitch", QStringLiteral("Высота"), K::Text, 0, true},
        {"GV_FX125hz", QStringLiteral("FX 125 Hz"), K::Text, 0, true},
        {"GV_FX1khz", QStringLiteral("FX 1 kHz"), K::Text, 0, true},
        {"GV_FX8khz", QStringLiteral("FX 8 kHz"), K::Text, 0, true},
    };
}

QVector<GridColumn> gridSetVoiceColumns(bool withApiColumn) {
    using K = ColumnKind;
    QVector<GridColumn> c = {
        {"GSV_Num", QStringLiteral("№"), K::Number, 25, true},
        {"GSV_Type", QStringLiteral("Тип NPC"), K::Text, 80, true},
        {"GSV_NPCs", QStringLiteral("Список NPC"), K::Icon, 73, true},
        {"GSV_Voice", QStringLiteral("Голос"), K::Text, 140, true},
        {"GSV_Volume", QStringLiteral("Громкость"), K::TrackBar, 5, false},
        {"GSV_Speed", QStringLiteral("Скорость"), K::TrackBar, 5, false},
        {"GSV_Test", QStringLiteral("Прослушать"), K::Icon, 70, true},
        {"GSV_SpisokNPC", QStringLiteral("Сам списко NPC"), K::Text, 190, false},
        {"GSV_Vol", QStringLiteral("Громкость"), K::Text, 55, true},
        {"GSV_Temp", QStringLiteral("Скорость"), K::Text, 55, true},
        {"GSV_Pitch", QStringLiteral("Высота"), K::Text, 50, true},
        {"GSV_FX125hz", QStringLiteral("FX 125 Hz"), K::Text, 55, true},
        {"GSV_FX1khz", QStringLiteral("FX 1 kHz"), K::Text, 45, true},
        {"GSV_FX8khz", QStringLiteral("FX 8 kHz"), K::Text, 45, true},
    };
    // Added last so that the indexes 0 to 13 mean the same column in both variants.
    if (withApiColumn) c.push_back({"GSV_APIGolos", QString(), K::Text, 0, false});
    return c;
}

} // namespace glx::core
