// CTableViewModel: rows, their indexes, lookups and the selection.
#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/table/sort_proxy.h"
#include "tarvelon-ui/table/table_model.h"

namespace {

// Both ends belong to the range: 0x70000 and 0x7FFFF count as string keys, 0x80000 does not.
constexpr HLV_CONTAINER_OID kFirstStringKey = 0x70000;
constexpr HLV_CONTAINER_OID kLastStringKey = 0x7FFFF;
// FindContainer() reads keys below this bound as unsigned integers and refuses this value and
// everything above it.
constexpr HLV_CONTAINER_OID kFirstNonIntegerKey = 0x20000;

bool isStringKey(HLV_CONTAINER_OID key) { return key >= kFirstStringKey && key <= kLastStringKey; }

}  // namespace

// ---------------------------------------------------------------------------
// Indexes

int CTableViewModel::rowOf(HLV_CONTAINER* container) const {
  if (!isRow(container)) return -1;
  // Row numbers are caught up lazily: entries below rowIndexValidUpTo_ are right, later ones may
  // be stale. After row 3 of 10 is removed the mark stands at 3, and the next lookup renumbers
  // rows 3 to 8 once, however many rows went in between.
  for (; rowIndexValidUpTo_ < rows_.size(); ++rowIndexValidUpTo_)
    rowIndex_[rows_[rowIndexValidUpTo_]] = static_cast<int>(rowIndexValidUpTo_);
  return rowIndex_.at(container);
}

// Looks a key up without trusting the index. An entry can outlive its container or the value it
// was filed under, so the pointer is first compared with the live rows, then the container's
// present key is checked against the one asked for. Null means that no usable row holds the key,
// even if an entry exists.
HLV_CONTAINER* CTableViewModel::indexedRow(const CRowKey& key,
                                           const std::unordered_set<HLV_CONTAINER*>* pending) const {
  auto found = keyIndex_.find(key);
  if (found == keyIndex_.end()) return nullptr;
  HLV_CONTAINER* candidate = found->second;
  // Only a live row (or a container of the batch being appended) may be read.
  if (!isRow(candidate) && !(pending && pending->count(candidate))) return nullptr;
  return viewRowKeyIs(candidate, uniqueKey_, key) ? candidate : nullptr;
}

// Returns true only when a different live row already holds the key; the index then keeps pointing
// at that row. A null container or a key that is not indexed gives false and records nothing. A
// stale entry under the same key is overwritten.
bool CTableViewModel::IndexContainer(HLV_CONTAINER* container) {
  if (!container || !viewKeyIsIndexed(uniqueKey_)) return false;
  CRowKey key = viewRowKey(container, uniqueKey_);
  HLV_CONTAINER* existing = indexedRow(key);
  if (existing && existing != container) return true;
  keyIndex_[std::move(key)] = container;
  return false;
}

// Drops what the model remembers about a row. It reads the key from the container, so it must run
// before the container is freed.
void CTableViewModel::unindexRow(HLV_CONTAINER* container) {
  openedEditors_.erase(container);
  cellWidgets_.erase(container);
  if (!viewKeyIsIndexed(uniqueKey_)) return;
  auto found = keyIndex_.find(viewRowKey(container, uniqueKey_));
  // The entry may belong to another row of equal key, so it goes only if it names this container.
  // An entry under an earlier value of this row stays behind, and indexedRow() rejects it.
  if (found != keyIndex_.end() && found->second == container) keyIndex_.erase(found);
}

// ---------------------------------------------------------------------------
// Appending and removing

void CTableViewModel::appendRows(std::vector<HLV_CONTAINER*> incoming) {
  std::vector<HLV_CONTAINER*> kept;
  kept.reserve(incoming.size());
  // Containers of this batch are not rows yet, so indexedRow() would refuse them without this set.
  // For new keys 5, 7, 5 the third container is found to repeat the first and is freed.
  std::unordered_set<HLV_CONTAINER*> pending;
  bool indexed = viewKeyIsIndexed(uniqueKey_);
  for (HLV_CONTAINER* container : incoming) {
    if (!container) continue;
    if (indexed) {
      CRowKey key = viewRowKey(container, uniqueKey_);
      if (indexedRow(key, &pending)) {
        hlvContainerFree(container);
        continue;
      }
      keyIndex_[std::move(key)] = container;
      pending.insert(container);
    }
    kept.push_back(container);
  }
  // Qt must not be told of an empty insertion, whose last row would lie before its first.
  if (kept.empty()) return;
  int first = static_cast<int>(rows_.size());
  // The range is inclusive: 3 containers added to 10 rows announce rows 10 to 12.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(kept.size()) - 1);
  rows_.reserve(rows_.size() + kept.size());
  // Must be read before rows_ grows. If the numbering was complete it stays complete, as the loop
  // numbers the new rows itself; if not, the mark stays put and rowOf() renumbers from there.
  bool indexCurrent = rowIndexValidUpTo_ == rows_.size();
  for (HLV_CONTAINER* container : kept) {
    rowIndex_[container] = static_cast<int>(rows_.size());
    rows_.push_back(container);
  }
  if (indexCurrent) rowIndexValidUpTo_ = rows_.size();
  ++rowsGeneration_;
  endInsertRows();
}

// The rows going as one run at the end, in one layout change: the rows that
// stay keep their order and every index held on a row follows it. The sort
// proxy keeps the order it showed and puts the leaving rows last too (no new
// sort: a kept row keeps its place, as in a merge that removes nothing), so
// that it and the view take one removal instead of one per run, each of which
// costs them a pass over every row.
bool CTableViewModel::gatherRowsAtEnd(const std::unordered_set<HLV_CONTAINER*>& gone) {
  std::vector<char> goes(rows_.size());
  size_t firstGoing = rows_.size();
  for (HLV_CONTAINER* container : gone) {
    const int row = rowOf(container);
    if (row < 0) continue;
    goes[row] = 1;
    firstGoing = std::min(firstGoing, static_cast<size_t>(row));
  }
  size_t runs = 0;
  // Counts the starts of runs: a row that goes and whose predecessor stays. Rows 1, 2 and 5 going
  // make two runs.
  for (size_t row = firstGoing; row < rows_.size(); ++row)
    if (goes[row] && (row == firstGoing || !goes[row - 1])) ++runs;
  if (runs < kRunsGatheredAtEnd || (runs == 1 && goes.back())) return false;
  gathering_ = true;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<HLV_CONTAINER*> ordered;
  ordered.reserve(rows_.size());
  std::vector<int> newRowOf(rows_.size());
  rowBeforeGather_.resize(rows_.size());
  // Two passes, first the rows that stay, then those that go, each in their old order. With rows A
  // B C D E losing B and D, the order becomes A C E B D, newRowOf is 0 3 1 4 2 and
  // rowBeforeGather_ is 0 2 4 1 3.
  for (char leaving : {0, 1})
    for (size_t row = 0; row < rows_.size(); ++row)
      if (goes[row] == leaving) {
        newRowOf[row] = static_cast<int>(ordered.size());
        rowBeforeGather_[ordered.size()] = static_cast<int>(row);
        ordered.push_back(rows_[row]);
      }
  // Taken after layoutAboutToBeChanged, because views and proxies may create persistent indexes
  // while handling that signal. They must be moved before layoutChanged, when their holders read
  // them again.
  QModelIndexList held = persistentIndexList();
  QModelIndexList moved;
  moved.reserve(held.size());
  for (const QModelIndex& index : held) moved.append(this->index(newRowOf[index.row()], index.column()));
  changePersistentIndexList(held, moved);
  rows_.swap(ordered);
  // The rows before the first that goes kept their places.
  for (size_t row = firstGoing; row < rows_.size(); ++row) rowIndex_[rows_[row]] = static_cast<int>(row);
  rowIndexValidUpTo_ = rows_.size();
  // In the example of five rows losing two this is 3, the first row of the leaving block.
  leavingFrom_ = static_cast<int>(rows_.size() - gone.size());
  ++rowsGeneration_;
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  // gathering_ and rowBeforeGather_ describe the change only while its signals are being handled;
  // the mapping is released right after.
  gathering_ = false;
  rowBeforeGather_.clear();
  rowBeforeGather_.shrink_to_fit();
  return true;
}

// Removes and frees the given rows. Building a set first drops repeats and containers that are not
// rows, which the later steps rely on for their counts.
void CTableViewModel::removeRows(const std::vector<HLV_CONTAINER*>& gone) {
  std::unordered_set<HLV_CONTAINER*> remaining;
  for (HLV_CONTAINER* container : gone)
    if (isRow(container)) remaining.insert(container);
  // A slot told of the removal may remove rows itself; saving the value lets the nested call put
  // back what the outer one had set.
  const int outer = leavingFrom_;
  gatherRowsAtEnd(remaining);
  removeRowRuns(remaining);
  leavingFrom_ = outer;
}

void CTableViewModel::removeRowRuns(std::unordered_set<HLV_CONTAINER*>& remaining) {
  std::vector<int> positions;
  std::vector<HLV_CONTAINER*> removed;
  while (!remaining.empty()) {
    positions.clear();
    for (HLV_CONTAINER* container : remaining) {
      // A slot may already have removed some of these rows. They yield -1 here and are passed
      // over, and when none is left the work is done.
      int position = rowOf(container);
      if (position >= 0) positions.push_back(position);
    }
    if (positions.empty()) return;
    std::sort(positions.begin(), positions.end());
    // From the last run of neighbouring rows backwards, so that the
    // positions still to come hold; unless a slot changed the rows while it
    // was told of a removal, then they are found again.
    size_t end = positions.size();
    uint64_t generation = rowsGeneration_;
    // For sorted positions 2, 3, 7 the first turn removes row 7 and the second rows 2 to 3, so the
    // lower positions stay valid.
    while (end > 0 && generation == rowsGeneration_) {
      size_t start = end - 1;
      while (start > 0 && positions[start - 1] == positions[start] - 1) --start;
      int first = positions[start];
      int last = positions[end - 1];
      removed.assign(rows_.begin() + first, rows_.begin() + last + 1);
      for (HLV_CONTAINER* container : removed) {
        // Done while the container is still a row and readable, ahead of the signals that let
        // other code run.
        unindexRow(container);
        remaining.erase(container);
      }
      beginRemoveRows(QModelIndex(), first, last);
      for (HLV_CONTAINER* container : removed) rowIndex_.erase(container);
      rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
      // Rows from first on have moved up, so their stored numbers are stale until rowOf()
      // renumbers them.
      rowIndexValidUpTo_ = std::min(rowIndexValidUpTo_, static_cast<size_t>(first));
      // The local copy follows this function's own change, so that only a change made by a slot
      // during endRemoveRows() ends the inner loop.
      generation = ++rowsGeneration_;
      endRemoveRows();
      // Freed only now: a view may read a row while it is being removed.
      for (HLV_CONTAINER* container : removed) hlvContainerFree(container);
      end = start;
    }
    if (end == 0) return;
  }
}

void CTableViewModel::_addContainer(HLV_CONTAINER* container) {
  if (container) appendRows({container});
}

void CTableViewModel::AddContainer(HLV_CONTAINER* container) { _addContainer(container); }

// Takes ownership of the list as well as its containers. The list is emptied before appendRows()
// gets them, so destroying it afterwards does not free any that became rows.
void CTableViewModel::_addContainerList(HLV_LIST* list) {
  if (!list) return;
  std::vector<HLV_CONTAINER*> incoming;
  incoming.reserve(hlvListCount(list));
  while (void* item = hlvListPopHead(list)) incoming.push_back(static_cast<HLV_CONTAINER*>(item));
  appendRows(std::move(incoming));
  hlvContainerListDestroy(list);
}

void CTableViewModel::RemoveContainer(HLV_CONTAINER* container) {
  if (container && isRow(container)) removeRows({container});
}

int CTableViewModel::RemoveSelection() {
  // Containers are collected before the first removal because each removal shifts the row numbers.
  // The result is the number that was selected.
  QList<HLV_CONTAINER*> selected = GetSelectedContainers();
  for (HLV_CONTAINER* container : selected) RemoveContainer(container);
  return selected.size();
}

void CTableViewModel::Clear() {
  if (!rows_.empty()) {
    std::vector<HLV_CONTAINER*> removed;
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(rows_.size()) - 1);
    // The pointers are moved aside so that rows_ is empty when endRemoveRows() tells the views,
    // and the containers are freed only after that.
    removed.swap(rows_);
    rowIndex_.clear();
    rowIndexValidUpTo_ = 0;
    ++rowsGeneration_;
    endRemoveRows();
    for (HLV_CONTAINER* container : removed) hlvContainerFree(container);
  }
  openedEditors_.clear();
  cellWidgets_.clear();
  keyIndex_.clear();
  // Lets sizeColumnsOnce() fit the columns again to the next rows.
  firstResizeDone_ = false;
}

// Call this after changing a row's values in place. A container that is not a row is ignored.
void CTableViewModel::UpdateContainer(HLV_CONTAINER* container) {
  int row = rowOf(container);
  if (row < 0) return;
  if (viewKeyIsIndexed(uniqueKey_)) {
    CRowKey key = viewRowKey(container, uniqueKey_);
    // Files the row under its new key unless a live row already holds that key. The entry for the
    // old key is left, as indexedRow() checks the present value.
    if (!indexedRow(key)) keyIndex_[std::move(key)] = container;
  }
  emit dataChanged(index(row, 0), index(row, columns_.size() - 1), {Qt::DisplayRole});
}

// The rows are cleared before the file is read, so a failed load with clear set leaves the table
// empty and returns false.
bool CTableViewModel::LoadContainerFile(const QString& path, bool clear) {
  if (clear) Clear();
  HLV_LIST* list = hlvContainerListCreateFromFile(path.toUtf8().constData());
  if (list) _addContainerList(list);
  if (view_) {
    view_->viewport()->update();
    view_->resizeColumnsToContents();
  }
  return list != nullptr;
}

// ---------------------------------------------------------------------------
// Repaints

void CTableViewModel::repaint() {
  if (!view_) return;
  view_->viewport()->update();
  view_->horizontalHeader()->viewport()->update();
}

void CTableViewModel::sizeColumnsOnce(bool rowsToo) {
  // With no rows the flag stays unset, so the one sizing waits for the first rows to arrive. Later
  // calls leave widths the user has changed alone until Clear().
  if (!view_ || rows_.empty() || firstResizeDone_) return;
  view_->resizeColumnsToContents();
  if (rowsToo) view_->resizeRowsToContents();
  firstResizeDone_ = true;
}

// Rows that came or went make the view lay itself out and repaint all of
// it; only values changed in place need a repaint of their own. Asking for
// both would paint the rows twice.
void CTableViewModel::repaintUnlessLaidOut(uint64_t generationBefore) {
  if (rowsGeneration_ == generationBefore)
    repaint();
  else if (view_)
    view_->horizontalHeader()->viewport()->update();
}

void CTableViewModel::Refresh() {
  repaint();
  sizeColumnsOnce(false);
}

void CTableViewModel::UpdateCompleteSlot() {
  emit UpdateCompletePatentSignal();
  sizeColumnsOnce(true);
}

// ---------------------------------------------------------------------------
// Lookups

HLV_CONTAINER* CTableViewModel::GetRowContainer(unsigned row) const {
  // The argument is unsigned, so a negative row cast by a caller becomes a huge number and yields
  // null.
  return row < rows_.size() ? rows_[row] : nullptr;
}

// Accepts an index of this model or of the proxy the view shows at present; an index of another
// model yields null.
HLV_CONTAINER* CTableViewModel::GetContainer(const QModelIndex& viewIndex) const {
  if (!view_ || !view_->model() || viewIndex.row() < 0 || static_cast<size_t>(viewIndex.row()) >= rows_.size())
    return nullptr;
  QModelIndex source;
  if (viewIndex.model() == this)
    source = viewIndex;
  else if (auto* proxy = qobject_cast<const QAbstractProxyModel*>(viewIndex.model()); proxy && proxy == view_->model())
    source = proxy->mapToSource(viewIndex);
  return source.isValid() ? GetRowContainer(static_cast<unsigned>(source.row())) : nullptr;
}

HLV_CONTAINER* CTableViewModel::FindContainer(HLV_CONTAINER_OID key, int value) const {
  if (key >= kFirstNonIntegerKey) return nullptr;
  for (HLV_CONTAINER* row : rows_)
    if (hlvContainerInternalGetUint(row, key) == static_cast<uint32_t>(value)) return row;
  return nullptr;
}

HLV_CONTAINER* CTableViewModel::FindContainerStr(HLV_CONTAINER_OID key, const QString& text) const {
  if (!isStringKey(key)) return nullptr;
  QByteArray wanted = text.toUtf8();
  for (HLV_CONTAINER* row : rows_) {
    const char* value = hlvContainerInternalGetStr(row, key);
    if (wanted == QByteArray(value ? value : "")) return row;
  }
  return nullptr;
}

// The pointers remain the model's property and are valid only until their rows are removed.
// Without a view the result is empty even if there are rows.
QList<HLV_CONTAINER*> CTableViewModel::GetContainers() const {
  QList<HLV_CONTAINER*> containers;
  if (!view_) return containers;
  containers.reserve(static_cast<int>(rows_.size()));
  for (HLV_CONTAINER* row : rows_) containers.append(row);
  return containers;
}

HLV_LIST* CTableViewModel::GetContainerList() const {
  if (!view_) return nullptr;
  HLV_LIST* list = hlvContainerListShallowCopy(nullptr);
  // The list receives the rows themselves, not duplicates, so it must not be used after the model
  // has freed them.
  for (HLV_CONTAINER* row : rows_) hlvListAdd(list, row);
  return list;
}

HLV_LIST* CTableViewModel::GetContainerListCopy() const {
  if (!view_) return nullptr;
  HLV_LIST* list = hlvContainerListCreate();
  if (!list) return nullptr;
  // Each row is duplicated, so the list does not depend on the model's rows and the caller has to
  // destroy it.
  for (HLV_CONTAINER* row : rows_) hlvListAdd(list, _hlvContainerDup(row));
  return list;
}

QModelIndexList CTableViewModel::GetSelectedRows() const {
  if (!view_ || !view_->selectionModel()) return QModelIndexList();
  // Qt reports only rows selected across all their columns. The indexes belong to the view's
  // model, so they need GetContainer() to reach the source row.
  return view_->selectionModel()->selectedRows(0);
}

QList<HLV_CONTAINER*> CTableViewModel::GetSelectedContainers() const {
  QList<HLV_CONTAINER*> containers;
  for (const QModelIndex& index : GetSelectedRows())
    if (HLV_CONTAINER* container = GetContainer(index)) containers.append(container);
  return containers;
}

// Null both for no selection and for several selected rows.
HLV_CONTAINER* CTableViewModel::GetSelectedContainer() const {
  QList<HLV_CONTAINER*> selected = GetSelectedContainers();
  return selected.size() == 1 ? selected.first() : nullptr;
}

QStringList CTableViewModel::GetSelectedStrings(HLV_CONTAINER_OID key) const {
  QStringList texts;
  if (!isStringKey(key) || !view_) return texts;
  for (HLV_CONTAINER* container : GetSelectedContainers())
    texts.append(QString::fromUtf8(hlvContainerInternalGetStr(container, key)));
  return texts;
}
