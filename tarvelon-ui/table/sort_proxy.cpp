#include "tarvelon-ui/table/sort_proxy.h"

#include "tarvelon-ui/table/table_model.h"

bool MyQSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant a = left.data(CTableViewModel::kSortValueRole);
  const QVariant b = right.data(CTableViewModel::kSortValueRole);
  switch (a.userType()) {
    case QMetaType::UInt:
      return a.toUInt() < b.toUInt();
    case QMetaType::Int:
      return a.toInt() < b.toInt();
    case QMetaType::Double:
      return a.toDouble() < b.toDouble();
    case QMetaType::ULongLong:
      return a.toULongLong() < b.toULongLong();
    default:
      return QSortFilterProxyModel::lessThan(left, right);
  }
}
