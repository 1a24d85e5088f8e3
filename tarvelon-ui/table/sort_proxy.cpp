/*
 * Orders the rows of a table model for its view by comparing keys cached per source row.
 * lessThan() fills the cache through sortKey() as a sort asks for rows, and dropSortKeys() empties
 * it on the source's change signals and on a new sort. A second path serves the layout change that
 * moves leaving rows to the end: places are kept before the move, turned into integer keys after
 * it, and these decide the order instead of the cell values. The order in which setSourceModel()
 * makes its connections matters, since Qt calls slots in that order.
 */
#include "tarvelon-ui/table/sort_proxy.h"

#include "tarvelon-ui/table/table_model.h"

namespace {

// Texts in their natural order: runs of digits compare as numbers, the rest
// letter by letter without letter case ("2.50 GHz" before "10.00 GHz").
int naturalCompare(const QString& a, const QString& b) {
  int i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      // Leading zeros are skipped, so "007" and "7" count as the same number, and a run of zeros
      // alone has no digits left.
      int si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      int ei = si, ej = sj;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      // Without leading zeros the longer run is the larger number, so no conversion is needed and
      // long runs cannot overflow: "9" against "10" is 1 digit against 2.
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
  // One text is used up here, so a text that begins the other sorts first: "abc" against "abc 1"
  // gives 0 - 2 = -2.
  return (a.size() - i) - (b.size() - j);
}

}  // namespace

void MyQSortFilterProxyModel::setSourceModel(QAbstractItemModel* source) {
  // Otherwise an earlier source would go on dropping the keys, and setting the same source twice
  // would run each handler twice.
  for (const QMetaObject::Connection& connection : keyDrops_) disconnect(connection);
  keyDrops_.clear();
  dropSortKeys();
  // Connected before the proxy's own handlers, so that a change of the
  // source drops the keys before the proxy sorts again.
  if (source) {
    auto drop = [this] { dropSortKeys(); };
    keyDrops_ = {
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { keepPlacesForGather(); }),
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
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
          // While the table gathers, this drop spares the kept places, which makeGatherKeys()
          // needs next.
          dropSortKeys();
          makeGatherKeys();
        }),
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, drop),
        connect(source, &QAbstractItemModel::modelReset, this, drop),
    };
  }
  table_ = qobject_cast<CTableViewModel*>(source);
  QSortFilterProxyModel::setSourceModel(source);
  // After the proxy's own handler: the order is made while the kept places
  // hold, even when nothing held an index that would have made it at once.
  if (table_)
    keyDrops_.push_back(connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
      // rowCount() is called for its effect: it makes the proxy build its row mapping, and so
      // sort, while gatherKeys_ is still filled.
      if (table_->IsGathering()) rowCount();
      gatherKeys_.clear();
    }));
}

void MyQSortFilterProxyModel::sort(int column, Qt::SortOrder order) {
  dropSortKeys();
  QSortFilterProxyModel::sort(column, order);
}

void MyQSortFilterProxyModel::dropSortKeys() const {
  keys_.clear();
  keysColumn_ = -1;
  // During a gather both vectors must outlive a drop, because one comes between keeping the places
  // and using them.
  if (!table_ || !table_->IsGathering()) {
    placesBeforeGather_.clear();
    gatherKeys_.clear();
  }
}

// Must run before the rows move, while the mapping still tells the old order. If the proxy shows
// source rows 2, 0, 3 out of four, the places become 1, 3, 0, 2, row 1 being hidden.
void MyQSortFilterProxyModel::keepPlacesForGather() {
  placesBeforeGather_.clear();
  dropSortKeys();
  if (!table_ || !table_->IsGathering()) return;
  // Rows the proxy does not show come after the others.
  const int shown = rowCount();
  std::vector<int> places(static_cast<size_t>(table_->rowCount()), shown);
  for (int place = 0; place < shown; ++place) {
    const int row = mapToSource(index(place, 0)).row();
    if (row >= 0 && static_cast<size_t>(row) < places.size()) places[row] = place;
  }
  placesBeforeGather_ = std::move(places);
}

void MyQSortFilterProxyModel::makeGatherKeys() {
  gatherKeys_.clear();
  if (!table_ || !table_->IsGathering() || placesBeforeGather_.empty()) return;
  const int rows = table_->rowCount();
  gatherKeys_.resize(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    const int before = table_->RowBeforeGather(row);
    const bool known = before >= 0 && static_cast<size_t>(before) < placesBeforeGather_.size();
    const int64_t place = known ? placesBeforeGather_[before] : rows;
    // Bit 62 marks a leaving row, bits 31 to 61 hold the place and the low 31 bits the former row,
    // which orders hidden rows sharing one place. A staying row at place 3, formerly row 5, gets 3
    // * 2^31 + 5. The mask keeps a negative row out of the upper bits.
    gatherKeys_[row] = (int64_t{table_->IsRowLeaving(row)} << 62) | (place << 31) | (before & 0x7FFFFFFF);
  }
  placesBeforeGather_.clear();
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
  const size_t gathered = gatherKeys_.size();
  if (gathered && static_cast<size_t>(left.row()) < gathered && static_cast<size_t>(right.row()) < gathered) {
    const int64_t a = gatherKeys_[left.row()], b = gatherKeys_[right.row()];
    // For a descending sort the proxy calls lessThan() with the two rows swapped; turning the
    // comparison round as well keeps the gather keys ascending in both orders.
    return sortOrder() == Qt::AscendingOrder ? a < b : b < a;
  }
  const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
  if (left.row() < 0 || right.row() < 0 || left.row() >= rows || right.row() >= rows)
    return QSortFilterProxyModel::lessThan(left, right);
  // The cache serves one column and one row count; another of either starts it afresh with unread
  // keys.
  if (left.column() != keysColumn_ || keys_.size() != static_cast<size_t>(rows)) {
    keys_.assign(static_cast<size_t>(rows), SortKey());
    keysColumn_ = left.column();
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
      // A side that has a sort value never read its text, so a mixed pair goes on to the base
      // comparison below.
      break;
  }
  // Texts as the proxy compares them by default.
  if (l.text.userType() != QMetaType::QString || r.text.userType() != QMetaType::QString)
    return QSortFilterProxyModel::lessThan(left, right);
  const QString x = l.text.toString(), y = r.text.toString();
  if (isSortLocaleAware()) return x.localeAwareCompare(y) < 0;
  return x.compare(y, sortCaseSensitivity()) < 0;
}
