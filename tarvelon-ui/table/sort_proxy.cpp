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

void MyQSortFilterProxyModel::setSourceModel(QAbstractItemModel* source) {
  for (const QMetaObject::Connection& connection : keyDrops_) disconnect(connection);
  keyDrops_.clear();
  dropSortKeys();
  // Connected before the proxy's own handlers, so that a change of the
  // source drops the keys before the proxy sorts again.
  if (source) {
    auto drop = [this] { dropSortKeys(); };
    keyDrops_ = {
        connect(source, &QAbstractItemModel::dataChanged, this, drop),
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, drop),
        connect(source, &QAbstractItemModel::rowsInserted, this, drop),
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, drop),
        connect(source, &QAbstractItemModel::rowsRemoved, this, drop),
        connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, drop),
        connect(source, &QAbstractItemModel::rowsMoved, this, drop),
        connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, drop),
        connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, drop),
        connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, drop),
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, drop),
        connect(source, &QAbstractItemModel::layoutChanged, this, drop),
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, drop),
        connect(source, &QAbstractItemModel::modelReset, this, drop),
    };
  }
  table_ = qobject_cast<CTableViewModel*>(source);
  QSortFilterProxyModel::setSourceModel(source);
}

void MyQSortFilterProxyModel::sort(int column, Qt::SortOrder order) {
  dropSortKeys();
  QSortFilterProxyModel::sort(column, order);
}

void MyQSortFilterProxyModel::dropSortKeys() const {
  keys_.clear();
  keysColumn_ = -1;
}

const MyQSortFilterProxyModel::SortKey& MyQSortFilterProxyModel::sortKey(const QModelIndex& index) const {
  SortKey& key = keys_[static_cast<size_t>(index.row())];
  if (!key.read) {
    key.value = index.data(CTableViewModel::kSortValueRole);
    if (!key.value.isValid()) key.text = index.data(sortRole());
    key.read = true;
  }
  return key;
}

bool MyQSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
  if (left.column() != keysColumn_ || keys_.size() != static_cast<size_t>(rows)) {
    keys_.assign(static_cast<size_t>(rows), SortKey());
    keysColumn_ = left.column();
  }
  if (left.row() < 0 || right.row() < 0 || left.row() >= rows || right.row() >= rows)
    return QSortFilterProxyModel::lessThan(left, right);
  // Rows about to be removed go after the others, in either order.
  if (const CTableViewModel* table = table_) {
    bool leftLeaving = table->IsRowLeaving(left.row()), rightLeaving = table->IsRowLeaving(right.row());
    if (leftLeaving != rightLeaving) return sortOrder() == Qt::AscendingOrder ? rightLeaving : leftLeaving;
  }
  const SortKey& l = sortKey(left);
  const SortKey& r = sortKey(right);
  const QVariant& a = l.value;
  const QVariant& b = r.value;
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
      break;
  }
  // Texts as the proxy compares them by default.
  if (l.text.userType() != QMetaType::QString || r.text.userType() != QMetaType::QString)
    return QSortFilterProxyModel::lessThan(left, right);
  const QString x = l.text.toString(), y = r.text.toString();
  if (isSortLocaleAware()) return x.localeAwareCompare(y) < 0;
  return x.compare(y, sortCaseSensitivity()) < 0;
}
