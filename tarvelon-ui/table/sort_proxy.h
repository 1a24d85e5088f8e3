// The sort proxy between a CTableViewModel and its view: numbers sort by
// their values (the model's sort-value role), texts of that role in their
// natural order (digits as numbers, letter case ignored), everything else by
// the display text.
#pragma once

#include <QSortFilterProxyModel>

class MyQSortFilterProxyModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  // The type of the left cell's sort value decides the comparison; cells
  // without one compare as the proxy does by default.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
