#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <vector>

#include "app/batch/ListResults.h"
#include "app/batch/ListTable.h"
#include "app/query/MessageCatalogue.h"
#include "app/table/Table.h"

namespace idq {

// A list's rows below the header as read, with the result columns of idcard-lookup -o at the
// right. The number column stands out; a row that is not looked up is marked and its note
// says why.
class ListModel : public QAbstractTableModel {
 public:
  explicit ListModel(MessageLanguage language, QObject* parent = nullptr);

  // The table must outlive the model or the next show().
  void show(const Table* table, const NumberColumn& column, std::vector<RowResult> results);
  void clear();
  void setResult(std::size_t row, RowResult result);

  [[nodiscard]] const std::vector<RowResult>& results() const { return results_; }
  // Rows whose result is not "not looked up yet".
  [[nodiscard]] std::size_t rowsDone() const { return done_; }
  // The rows as idcard-lookup -o writes them: the header, then the rows below it whose indexes
  // are given, in order; every row when none is given.
  [[nodiscard]] std::vector<std::vector<Cell>> outputRows(const std::vector<int>& rows) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                    int role) const override;

 private:
  [[nodiscard]] const std::vector<Cell>* tableRow(int row) const;

  MessageCatalogue words_;
  const Table* table_ = nullptr;
  NumberColumn column_;
  std::vector<RowResult> results_;
  std::vector<Cell> headings_;
  int width_ = 0;
  std::size_t done_ = 0;
};

}  // namespace idq
