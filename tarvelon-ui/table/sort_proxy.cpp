#include "tarvelon-ui/table/sort_proxy.h"

#include "tarvelon-ui/table/table_model.h"

namespace {

// Texts in their natural order: runs of digits compare as numbers, the rest
// letter by letter without letter case ("2.50 GHz" before "10.00 GHz").
int naturalCompare(const QString& a, const QString& b) {
  int i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      int si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      int ei = si, ej = sj;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      if (ei - si != ej - sj) return (ei - si) < (ej - sj) ? -1 : 1;
      int digits = QStringRef(&a, si, ei - si).compare(QStringRef(&b, sj, ej - sj));
      if (digits != 0) return digits;
      i = ei;
      j = ej;
      continue;
    }
    QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  return (a.size() - i) - (b.size() - j);
}

}  // namespace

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
    case QMetaType::QString:
      return naturalCompare(a.toString(), b.toString()) < 0;
    default:
      return QSortFilterProxyModel::lessThan(left, right);
  }
}
