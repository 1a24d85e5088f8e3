// CTableViewModel: merges of whole lists by the unique key, the results of
// the workers, and the filters.
#include <QTableView>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/table/sort_proxy.h"
#include "tarvelon-ui/table/table_model.h"

namespace {

// Whether the incoming record may replace the row: always without a newer
// key, else only when its version grew.
bool isNewer(HLV_CONTAINER* incoming, HLV_CONTAINER* row, HLV_CONTAINER_OID newerKey) {
  return !newerKey || hlvContainerGetUint64(incoming, newerKey) > hlvContainerGetUint64(row, newerKey);
}

}  // namespace

std::vector<CRowKeyEntry> CTableViewModel::rowSnapshot() const {
  std::vector<CRowKeyEntry> snapshot;
  snapshot.reserve(rows_.size());
  for (HLV_CONTAINER* row : rows_) snapshot.push_back({viewRowKey(row, uniqueKey_), row});
  return snapshot;
}

// ---------------------------------------------------------------------------
// Synchronous merge

void CTableViewModel::UpdateContainerList(HLV_LIST* list) {
  if (!view_) return;
  uint64_t generation = 0;
  if (!merging_) {
    if (!list || hlvListCount(list) == 0) {
      Clear();
      return;
    }
    merging_ = true;
    generation = rowsGeneration_;
    viewListRemoveDuplicates(list, uniqueKey_);
    CRowKeyMap byKey;
    byKey.reserve(rows_.size());
    for (HLV_CONTAINER* row : rows_) byKey[viewRowKey(row, uniqueKey_)] = row;
    for (CRowMatch& match : viewListTakeMatches(list, uniqueKey_, byKey)) {
      if (isNewer(match.incoming, match.row, newerKey_)) hlvContainerCopy(match.row, match.incoming);
      hlvContainerFree(match.incoming);
    }
    std::vector<HLV_CONTAINER*> gone;
    gone.reserve(byKey.size());
    for (auto& [key, row] : byKey) gone.push_back(row);
    removeRows(gone);
    std::vector<HLV_CONTAINER*> fresh;
    fresh.reserve(hlvListCount(list));
    while (void* item = hlvListPopHead(list)) fresh.push_back(static_cast<HLV_CONTAINER*>(item));
    appendRows(std::move(fresh));
    merging_ = false;
  }
  repaintUnlessLaidOut(generation);
  sizeColumnsOnce(false);
}

// ---------------------------------------------------------------------------
// Threaded merge

void CTableViewModel::UpdateContainerListThread(HLV_LIST* list) {
  if (!view_ || threadedMergePending_) {
    freeWorker_.PostList(list);
    return;
  }
  threadedMergePending_ = true;
  snapshotGeneration_ = rowsGeneration_;
  mergeWorker_.StartMerge(rowSnapshot(), list, uniqueKey_);
}

void CTableViewModel::applyMerge(CMergeResult& result) {
  // Rows that went, or took another value, since the snapshot are skipped;
  // while no row came or went since, every row of the snapshot still is one.
  // The incoming containers, once copied, go to the free worker with the
  // matches that hold them.
  const bool rowsAsSnapshot = rowsGeneration_ == snapshotGeneration_;
  for (CRowMatch& match : result.updates)
    if ((rowsAsSnapshot || isRow(match.row)) && viewRowKeyIs(match.row, uniqueKey_, match.key))
      hlvContainerCopy(match.row, match.incoming);
  freeWorker_.PostMatches(std::exchange(result.updates, {}));
  std::vector<HLV_CONTAINER*> gone;
  gone.reserve(result.gone.size());
  for (CRowKeyEntry& entry : result.gone)
    if (isRow(entry.row) && viewRowKeyIs(entry.row, uniqueKey_, entry.key)) gone.push_back(entry.row);
  for (HLV_CONTAINER* row : gone) emit mergeWorker_.RemoveContainerSignal(row);
  removeRows(gone);
  if (result.added) emit mergeWorker_.AddContainerListSignal(result.added);
  _addContainerList(std::exchange(result.added, nullptr));
}

void CTableViewModel::DrainMergeResults() {
  std::vector<CMergeResult> results = mergeResults_.takeAll();
  if (results.empty()) return;
  // The worker signalled as its last act: it is ending, if not ended.
  mergeWorker_.Join();
  const uint64_t generation = rowsGeneration_;
  merging_ = true;
  for (CMergeResult& result : results) applyMerge(result);
  merging_ = false;
  threadedMergePending_ = false;
  emit mergeWorker_.RefreshViewportSignal();
  repaintUnlessLaidOut(generation);
  sizeColumnsOnce(false);
  UpdateCompleteSlot();
}

// ---------------------------------------------------------------------------
// Filters

void CTableViewModel::SetFilterTerm(HLV_CONTAINER_OID key, const QVariant& value, bool enabled) {
  CViewFilterTerm*& term = filterTerms_[key];
  if (!term) term = new CViewFilterTerm;
  term->key = key;
  term->value = value;
  term->enabled = enabled;

  auto* pass = new CFilterPass;
  for (auto& [termKey, kept] : filterTerms_) pass->terms.push_back(*kept);
  pass->rows.reserve(rows_.size());
  for (HLV_CONTAINER* row : rows_) pass->rows.emplace_back(row, _hlvContainerDup(row));
  filterWorker_.PostPass(pass);
}

void CTableViewModel::DrainFilterResults() {
  for (const CFilterResult& result : filterResults_.takeAll()) FilterModelSlot(result.row, result.shown);
}

int CTableViewModel::viewRowOf(int sourceRow) const {
  if (!proxy_) return sourceRow;
  return proxy_->mapFromSource(index(sourceRow, 0)).row();
}

void CTableViewModel::FilterModelSlot(HLV_CONTAINER* container, bool visible) {
  if (!view_) return;
  int row = rowOf(container);
  if (row < 0) return;
  int viewRow = viewRowOf(row);
  if (viewRow >= 0) view_->setRowHidden(viewRow, !visible);
}

void CTableViewModel::SetDisplayFilter(HLV_CONTAINER_OID key, const QString& text) {
  if (!view_ || hlvContainerOidType(key) != HLV_TYPE_STRING) return;
  for (size_t row = 0; row < rows_.size(); ++row) {
    int viewRow = viewRowOf(static_cast<int>(row));
    if (viewRow < 0) continue;
    bool shown = QString::fromUtf8(hlvContainerInternalGetStr(rows_[row], key)).contains(text);
    view_->setRowHidden(viewRow, !shown);
  }
}

void CTableViewModel::SetDisplayFilterClear() {
  if (!view_) return;
  for (size_t row = 0; row < rows_.size(); ++row) {
    int viewRow = viewRowOf(static_cast<int>(row));
    if (viewRow >= 0) view_->setRowHidden(viewRow, false);
  }
}
