// The worker threads of CTableViewModel and the queues between them and the
// GUI thread.
//
// Ownership rule: a worker never touches a row container of the model. It is
// given what it needs on the GUI thread (a snapshot of (value, row pointer)
// pairs, copies of rows), uses row pointers only as names, and hands its
// results back through a CWorkerResults queue that a model slot drains on the
// GUI thread. Qt's queued signals carry no data here: Qt 5 is not built with
// ThreadSanitizer, so a result passed as a signal argument would look like a
// race; the std::mutex of the queue is what orders the hand-over.
#pragma once

#include <QThread>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "halvex/core/list.h"
#include "tarvelon-ui/table/row_keys.h"
#include "tarvelon-ui/table/view_filter.h"

// Results of a worker for the GUI thread. Any thread pushes; the slot that
// drains takes everything at once.
template <typename T>
class CWorkerResults {
 public:
  void push(T item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
  }
  void pushAll(std::vector<T>&& items) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (T& item : items) items_.push_back(std::move(item));
  }
  std::vector<T> takeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<T> taken;
    taken.swap(items_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<T> items_;
};

// A QThread whose end ThreadSanitizer sees: QThread::wait() synchronises
// inside Qt, which the sanitizer cannot see, so run() ends with a release
// that Join() acquires after waiting.
class CWorkerThread : public QThread {
 public:
  // GUI thread: waits for the end of the current run (none: returns at once).
  void Join() {
    wait();
    (void)ended_.load(std::memory_order_acquire);
  }

 protected:
  // The last act of each run.
  void MarkEnded() { ended_.fetch_add(1, std::memory_order_release); }

 private:
  std::atomic<unsigned> ended_{0};
};

// A worker that waits on an HLV_LIST queue (a locked list with a counting
// semaphore) and handles what was posted in batches. The queue is made with
// the object, before the thread starts, so nothing posted early is lost; a
// queue that cannot be made leaves a worker that ends at once and frees what
// is posted to it.
class CQueueThread : public CWorkerThread {
 public:
  ~CQueueThread() override;
  // Any thread. The worker owns the item from here on.
  void Post(void* item);
  // GUI thread: sets the stop flag, wakes the worker and waits for its end.
  void Stop();

 protected:
  // itemFree releases an item that no batch took (the queue's leftovers);
  // with finishQueued a stop still handles what was posted before it.
  CQueueThread(HLV_LIST_FREE itemFree, bool finishQueued);
  void run() final;
  // Worker thread: the items taken off the queue, in posting order; each
  // handler releases its items.
  virtual void HandleBatch(std::vector<void*>& items) = 0;

 private:
  HLV_LIST* queue_;
  HLV_LIST_FREE itemFree_;
  bool finishQueued_;
  std::atomic<bool> stop_{false};
};

// What the free worker drops in one go: a container list (destroyed with
// the containers still in it) and the incoming containers of matched rows.
struct CFreeBatch {
  HLV_LIST* list = nullptr;
  std::vector<CRowMatch> matches;
  ~CFreeBatch();
};

// Free worker: destroys what is handed to it, so that dropping a long list
// never stalls the GUI thread. A stop destroys what was queued before it.
class UpdateModelFreeThread final : public CQueueThread {
 public:
  UpdateModelFreeThread();
  ~UpdateModelFreeThread() override { Stop(); }
  void PostList(HLV_LIST* list);
  // The matches' incoming containers go, without a list to carry them.
  void PostMatches(std::vector<CRowMatch>&& matches);

 protected:
  void HandleBatch(std::vector<void*>& items) override;
};

// A cell (source row, column) whose persistent editor may need opening.
struct ViewCellRequest {
  int row;
  int column;
};

// Widget worker: relays the cells that data() posts, so that editors are
// opened from the event loop and never inside data().
class UpdateViewWidgetThread final : public CQueueThread {
  Q_OBJECT
 public:
  explicit UpdateViewWidgetThread(CWorkerResults<ViewCellRequest>& results);
  ~UpdateViewWidgetThread() override { Stop(); }
  void PostCell(int row, int column);

 signals:
  // Emitted on the worker thread: cell requests wait in the results.
  void UpdateViewWidgetSignal();

 protected:
  void HandleBatch(std::vector<void*>& items) override;

 private:
  CWorkerResults<ViewCellRequest>& results_;
};

// One filter pass: the terms and a private copy of every row, named by the
// row it was copied from. The pass frees its copies.
struct CFilterPass {
  std::vector<CViewFilterTerm> terms;
  std::vector<std::pair<HLV_CONTAINER*, HLV_CONTAINER*>> rows;  // (row, copy)
  ~CFilterPass();
};
struct CFilterResult {
  HLV_CONTAINER* row;
  bool shown;
};

// Filter worker: evaluates each posted pass over its copies. A stop ends it
// at once; passes still queued are freed unevaluated.
class FilterModelThread final : public CQueueThread {
  Q_OBJECT
 public:
  explicit FilterModelThread(CWorkerResults<CFilterResult>& results);
  ~FilterModelThread() override { Stop(); }
  void PostPass(CFilterPass* pass) { Post(pass); }

 signals:
  // Emitted on the worker thread after each pass: results wait.
  void FilterModelSignal();

 protected:
  void HandleBatch(std::vector<void*>& items) override;

 private:
  CWorkerResults<CFilterResult>& results_;
};

// What a threaded merge found, for the GUI thread to apply. The incoming
// containers of the updates and the list of new records belong to the result
// until they are taken; the destructor frees what is left.
struct CMergeResult {
  std::vector<CRowMatch> updates;   // row and its new values (the incoming container)
  std::vector<CRowKeyEntry> gone;   // rows whose record is no longer in the list
  HLV_LIST* added = nullptr;        // new records in list order, or null

  CMergeResult() = default;
  CMergeResult(CMergeResult&& other) noexcept;
  CMergeResult& operator=(CMergeResult&& other) noexcept;
  ~CMergeResult();
};

// Merge worker: one merge per start. It matches the incoming list to a
// snapshot of the rows and builds a CMergeResult; the rows themselves are
// never read.
class UpdateModelThread final : public CWorkerThread {
  Q_OBJECT
 public:
  explicit UpdateModelThread(CWorkerResults<CMergeResult>& results);
  ~UpdateModelThread() override { Join(); }
  // GUI thread, while the worker is not running: takes the list and starts.
  void StartMerge(std::vector<CRowKeyEntry> rows, HLV_LIST* list, HLV_CONTAINER_OID uniqueKey);

 signals:
  // Emitted on the worker thread as its last act: the result waits.
  void UpdateCompleteSignal();
  // Emitted on the GUI thread while the model applies the result, in this
  // order and just before each step: a row the merge removes (freed at
  // once), the list of new records the model is about to append (it takes
  // the list), and the repaint that ends the merge. The model applies the
  // result itself, in batches; these tell others what it does.
  void RemoveContainerSignal(HLV_CONTAINER* row);
  void AddContainerListSignal(HLV_LIST* list);
  void RefreshViewportSignal();

 protected:
  void run() override;

 private:
  CWorkerResults<CMergeResult>& results_;
  std::vector<CRowKeyEntry> rows_;
  HLV_LIST* list_ = nullptr;
  HLV_CONTAINER_OID uniqueKey_ = 0;
};
