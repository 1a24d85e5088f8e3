// The sort proxy between a CTableViewModel and its view: numbers sort by
// their values (the model's sort-value role), everything else by the
// display text.
#pragma once

#include <QSortFilterProxyModel>

class MyQSortFilterProxyModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  // The type of the left cell's sort value decides the comparison; cells
  // without one (texts) compare as the proxy does by default.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
