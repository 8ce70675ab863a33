/*
 * Shows a borrowed table and a vector of results side by side as one grid: columns below width_
 * come from the table, those from width_ on are made from the row's RowResult. show() sets both
 * sources and clear() drops them, each within a model reset, while setResult() replaces one result
 * and keeps the count of finished rows in step. Model rows leave out the header, so tableRow() and
 * outputRows() shift indexes between the model and the full table.
 */
#include "app/desktop/ListModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>
#include <algorithm>

namespace idq {
namespace {

// Where the result columns' cells stand among resultCells.
constexpr int kResultCell = 0;
constexpr int kNoteCell = 10;

}  // namespace

// headings_ is built from words_, so words_ must stay declared before it in the class.
ListModel::ListModel(MessageLanguage language, QObject* parent)
    : QAbstractTableModel(parent), words_(language), headings_(resultHeadings(words_)) {}

// The table is read at once and must not be null. width_ is the longest row, the header included:
// rows of 3 and 5 cells give 5, and the first result column is then column 5.
void ListModel::show(const Table* table, const NumberColumn& column,
                     std::vector<RowResult> results) {
  beginResetModel();
  table_ = table;
  column_ = column;
  results_ = std::move(results);
  width_ = 0;
  for (const auto& row : table_->rows) width_ = std::max(width_, static_cast<int>(row.size()));
  done_ = static_cast<std::size_t>(
      std::count_if(results_.begin(), results_.end(),
                    [](const RowResult& r) { return r.result != MessageId::ResultNotYet; }));
  endResetModel();
}

void ListModel::clear() {
  beginResetModel();
  table_ = nullptr;
  results_.clear();
  width_ = 0;
  done_ = 0;
  endResetModel();
}

// Adjusts done_ by the difference rather than counting again: a first answer adds 1, an answer
// replacing an answer adds 0. A row beyond the results is ignored.
void ListModel::setResult(std::size_t row, RowResult result) {
  if (row >= results_.size()) return;
  const bool wasDone = results_[row].result != MessageId::ResultNotYet;
  const bool isDone = result.result != MessageId::ResultNotYet;
  done_ = done_ + (isDone ? 1 : 0) - (wasDone ? 1 : 0);
  results_[row] = std::move(result);
  const int at = static_cast<int>(row);
  emit dataChanged(index(at, width_), index(at, columnCount() - 1));
}

std::vector<std::vector<Cell>> ListModel::outputRows(const std::vector<int>& rows) const {
  if (table_ == nullptr) return {};
  std::vector<std::vector<Cell>> all = resultRows(*table_, column_, results_, words_);
  if (rows.empty()) return all;
  // The heading row is first in `all`, so model row r is at r + 1: rows 0 and 2 give all[0],
  // all[1] and all[3]. Indexes out of range are skipped.
  std::vector<std::vector<Cell>> chosen{all.front()};
  for (const int row : rows) {
    if (row >= 0 && static_cast<std::size_t>(row) + 1 < all.size()) chosen.push_back(all[row + 1]);
  }
  return chosen;
}

int ListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || table_ == nullptr) return 0;
  return width_ + static_cast<int>(headings_.size());
}

// With a header, model row 0 is rows[1] of the table; without one it is rows[0]. Null when there
// is no such row.
const std::vector<Cell>* ListModel::tableRow(int row) const {
  const std::size_t at = static_cast<std::size_t>(row) + (column_.header ? 1 : 0);
  return table_ != nullptr && at < table_->rows.size() ? &table_->rows[at] : nullptr;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= results_.size()) return {};
  const RowResult& result = results_[static_cast<std::size_t>(index.row())];
  const bool refused = result.result == MessageId::ResultNotLookedUp;
  const bool numberColumn = index.column() == column_.column;
  switch (role) {
    case Qt::DisplayRole: {
      if (index.column() < width_) {
        const std::vector<Cell>* row = tableRow(index.row());
        // Rows may be shorter than width_; the cells they lack are shown empty.
        const auto column = static_cast<std::size_t>(index.column());
        return row != nullptr && column < row->size() ? QString::fromStdString((*row)[column].text)
                                                      : QString();
      }
      const std::vector<Cell> cells = resultCells(result, words_);
      const auto at = static_cast<std::size_t>(index.column() - width_);
      return at < cells.size() ? QString::fromStdString(cells[at].text) : QString();
    }
    case Qt::ToolTipRole:
      return result.note.empty() ? QVariant() : QString::fromStdString(result.note);
    case Qt::BackgroundRole:
      // A soft red for rows that cost nothing because they are not sent; a soft blue for the
      // numbers themselves.
      if (refused && (numberColumn || index.column() == width_ + kResultCell ||
                      index.column() == width_ + kNoteCell)) {
        return QBrush(QColor(0xfd, 0xe2, 0xe0));
      }
      // Tested after the red, so the number cell of a refused row is red and not blue.
      if (numberColumn) return QBrush(QColor(0xe6, 0xef, 0xfb));
      return {};
    case Qt::ForegroundRole:
      return refused && index.column() == width_ + kResultCell ? QBrush(QColor(0xa0, 0x1c, 0x10))
                                                               : QVariant();
    default:
      return {};
  }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role != Qt::DisplayRole) return {};
    // The row as the spreadsheet numbers it.
    return section + 1 + (column_.header ? 1 : 0);
  }
  if (role == Qt::FontRole && section == column_.column) {
    QFont font;
    font.setBold(true);
    return font;
  }
  if (role != Qt::DisplayRole) return {};
  if (section >= width_) {
    const auto at = static_cast<std::size_t>(section - width_);
    return at < headings_.size() ? QString::fromStdString(headings_[at].text) : QString();
  }
  // The column's letter, followed by the header cell's text when there is a header and that cell
  // is not empty.
  QString heading = QString::fromStdString(columnLetter(section));
  if (column_.header && table_ != nullptr && !table_->rows.empty() &&
      static_cast<std::size_t>(section) < table_->rows.front().size()) {
    const std::string& text = table_->rows.front()[static_cast<std::size_t>(section)].text;
    if (!text.empty()) heading += QStringLiteral(" ") + QString::fromStdString(text);
  }
  return heading;
}

}  // namespace idq
