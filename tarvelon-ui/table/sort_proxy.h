// The sort proxy between a CTableViewModel and its view.
#pragma once

#include <QSortFilterProxyModel>

class MyQSortFilterProxyModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
};
