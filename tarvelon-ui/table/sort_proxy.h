// The sort proxy between a CTableViewModel and its view: numbers sort by
// their values (the model's sort-value role), texts of that role in their
// natural order (digits as numbers, letter case ignored), everything else by
// the display text.
#pragma once

#include <QSortFilterProxyModel>
#include <cstdint>
#include <vector>

class MyQSortFilterProxyModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void setSourceModel(QAbstractItemModel* source) override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 protected:
  // The type of the left cell's sort value decides the comparison; cells
  // without one compare their display texts as the proxy does by default.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  // What a sort compares for one source row of the sorted column, read from
  // the model once per row instead of twice per comparison. Any change of
  // the source, and every new sort, drops them.
  struct SortKey {
    QVariant value;  // the sort-value role
    QVariant text;   // the sort role, read when there is no sort value
    bool read = false;
  };
  const SortKey& sortKey(const QModelIndex& index) const;
  void dropSortKeys() const;
  mutable std::vector<SortKey> keys_;
  mutable int keysColumn_ = -1;
  // While the table gathers its leaving rows behind the others, the sort of
  // that layout change keeps the order shown before instead of comparing
  // values: each source row's place in this proxy before the change (by the
  // source row before), then, once the rows are reordered, each source row's
  // key (leaving rows last, then that place, then the row before).
  void keepPlacesForGather();
  void makeGatherKeys();
  mutable std::vector<int> placesBeforeGather_;
  mutable std::vector<int64_t> gatherKeys_;
  std::vector<QMetaObject::Connection> keyDrops_;
  const class CTableViewModel* table_ = nullptr;  // the source, when it is one
};
