/*
 * Moves the table's slow work off the GUI thread: freeing containers, relaying cell requests,
 * filtering copies of rows and matching a merge. Three workers share one loop that waits on a
 * queue, empties it into a batch and passes that to HandleBatch(), while the merge worker makes a
 * single pass per start. Workers with results push them to a shared results queue before they emit
 * their signal, so a slot that drains on the signal finds them. Batches, passes and merge results
 * free the containers they own when destroyed.
 */
#include "tarvelon-ui/table/table_workers.h"

#include "halvex/container/container_list.h"

namespace {

// Queue items travel as void*, and each deleter restores the type so that the destructor runs and
// frees the containers held inside.
void deleteFreeBatch(void* batch) { delete static_cast<CFreeBatch*>(batch); }
void deleteCellRequest(void* request) { delete static_cast<ViewCellRequest*>(request); }
void deleteFilterPass(void* pass) { delete static_cast<CFilterPass*>(pass); }

}  // namespace

// ---------------------------------------------------------------------------
// Queue workers

CQueueThread::CQueueThread(HLV_LIST_FREE itemFree, bool finishQueued)
    : queue_(hlvListCreateQueue(itemFree)), itemFree_(itemFree), finishQueued_(finishQueued) {}

// A derived class must call Stop() in its own destructor: once this one runs, the derived
// HandleBatch() no longer exists.
CQueueThread::~CQueueThread() {
  // The derived destructor has stopped the thread; the leftovers go with the queue.
  hlvListDestroy(queue_);
}

void CQueueThread::Post(void* item) {
  // The pop loop in run() takes null as the end of the queue, so a null item must never enter it.
  if (!item) return;
  if (!queue_) {
    itemFree_(item);
    return;
  }
  hlvListAdd(queue_, item);
}

void CQueueThread::Stop() {
  // The flag is set before the wake-up. In the other order the worker could wake, see no stop and
  // wait again while Join() waits for it.
  stop_.store(true);
  hlvListPost(queue_);
  Join();
}

void CQueueThread::run() {
  // Marks the end on every way out of run(), including the early return without a queue.
  struct EndMark {
    CQueueThread* thread;
    ~EndMark() { thread->MarkEnded(); }
  } endMark{this};
  if (!queue_) return;
  std::vector<void*> batch;
  while (true) {
    // Each post raises the semaphore, but one wake-up takes all items. After three posts handled
    // in one batch, two more waits return at once and find nothing, hence the check for an empty
    // batch.
    hlvListWait(queue_);
    // Read before taking the queue: once the stop is seen, everything posted
    // before it is in the queue.
    bool stopping = stop_.load();
    // Items not taken are left to itemFree_, which the destructor applies through the queue.
    if (stopping && !finishQueued_) return;
    while (void* item = hlvListPopHead(queue_)) batch.push_back(item);
    if (!batch.empty()) HandleBatch(batch);
    batch.clear();
    if (stopping) return;
  }
}

CFreeBatch::~CFreeBatch() {
  hlvContainerListDestroy(list);
  // Only the incoming container is freed; the row of a match belongs to the model.
  for (CRowMatch& match : matches) hlvContainerFree(match.incoming);
}

UpdateModelFreeThread::UpdateModelFreeThread() : CQueueThread(deleteFreeBatch, true) {}

void UpdateModelFreeThread::PostList(HLV_LIST* list) {
  if (list) Post(new CFreeBatch{list, {}});
}

void UpdateModelFreeThread::PostMatches(std::vector<CRowMatch>&& matches) {
  if (!matches.empty()) Post(new CFreeBatch{nullptr, std::move(matches)});
}

void UpdateModelFreeThread::HandleBatch(std::vector<void*>& items) {
  for (void* batch : items) deleteFreeBatch(batch);
}

UpdateViewWidgetThread::UpdateViewWidgetThread(CWorkerResults<ViewCellRequest>& results)
    : CQueueThread(deleteCellRequest, true), results_(results) {}

void UpdateViewWidgetThread::PostCell(int row, int column) { Post(new ViewCellRequest{row, column}); }

void UpdateViewWidgetThread::HandleBatch(std::vector<void*>& items) {
  std::vector<ViewCellRequest> cells;
  cells.reserve(items.size());
  for (void* item : items) {
    cells.push_back(*static_cast<ViewCellRequest*>(item));
    deleteCellRequest(item);
  }
  // The whole batch is pushed under one lock and announced by one signal, so the receiving slot
  // must take everything that waits, not one cell.
  results_.pushAll(std::move(cells));
  emit UpdateViewWidgetSignal();
}

CFilterPass::~CFilterPass() {
  for (auto& [row, copy] : rows) hlvContainerFree(copy);
}

FilterModelThread::FilterModelThread(CWorkerResults<CFilterResult>& results)
    : CQueueThread(deleteFilterPass, false), results_(results) {}

void FilterModelThread::HandleBatch(std::vector<void*>& items) {
  for (void* item : items) {
    auto* pass = static_cast<CFilterPass*>(item);
    std::vector<CFilterResult> shown;
    shown.reserve(pass->rows.size());
    // Nothing in the client gives a table its own term comparison.
    for (auto& [row, copy] : pass->rows)
      shown.push_back({row, viewFilterRowShown(copy, pass->terms, nullptr, nullptr)});
    // The results hold only row pointers and flags, so the copies can be freed before the results
    // are handed over.
    deleteFilterPass(pass);
    results_.pushAll(std::move(shown));
    emit FilterModelSignal();
  }
}

// ---------------------------------------------------------------------------
// Merge worker

CMergeResult::CMergeResult(CMergeResult&& other) noexcept
    : updates(std::move(other.updates)), gone(std::move(other.gone)), added(std::exchange(other.added, nullptr)) {}

// What this result held goes with `other`, which frees it.
CMergeResult& CMergeResult::operator=(CMergeResult&& other) noexcept {
  std::swap(updates, other.updates);
  std::swap(gone, other.gone);
  std::swap(added, other.added);
  return *this;
}

CMergeResult::~CMergeResult() {
  for (CRowMatch& match : updates) hlvContainerFree(match.incoming);
  hlvContainerListDestroy(added);
}

UpdateModelThread::UpdateModelThread(CWorkerResults<CMergeResult>& results) : results_(results) {}

void UpdateModelThread::StartMerge(std::vector<CRowKeyEntry> rows, HLV_LIST* list,
                                   HLV_CONTAINER_OID uniqueKey) {
  // These fields have no lock. They are written before start() and then belong to run(), so a call
  // during a run would race with it.
  rows_ = std::move(rows);
  list_ = list;
  uniqueKey_ = uniqueKey;
  start();
}

// A null list still yields an empty result and the signal, and it reports no rows as gone.
void UpdateModelThread::run() {
  CMergeResult result;
  if (list_) {
    viewListRemoveDuplicates(list_, uniqueKey_);
    CRowKeyMap byKey;
    byKey.reserve(rows_.size());
    // A later row of an equal value takes the earlier one's place.
    for (CRowKeyEntry& entry : rows_) byKey[std::move(entry.key)] = entry.row;
    // Matched keys leave both sides, so what stays in byKey is gone and what stays in the list is
    // new. Rows 1, 2, 3 against records 2, 3, 4 give updates for 2 and 3, 1 as gone and 4 as
    // added.
    result.updates = viewListTakeMatches(list_, uniqueKey_, byKey);
    result.gone.reserve(byKey.size());
    for (auto& [key, row] : byKey) result.gone.push_back({key, row});
    if (hlvListCount(list_))
      result.added = list_;
    else
      hlvContainerListDestroy(list_);
    list_ = nullptr;
  }
  rows_.clear();
  results_.push(std::move(result));
  // The thread is still running when this reaches the GUI thread, so Join() must come before the
  // next StartMerge().
  emit UpdateCompleteSignal();
  MarkEnded();
}
