// The workers of the job queue tab and the job tray.
//
// QueueThread2 takes the studio's jobs from the job-queue watch and, with a
// QUIC session, the user's active transfers; CancelJobThread and
// JobStateThread send the cancellations and the suspend and resume
// requests of the selected jobs, RestartJobThread their restart and
// JobPriorityThread their move to another render queue (the queue tab's
// and the render order window's). Each is a QThread member of its window,
// started on the GUI thread; run() copies the session (session_copy.h) and
// touches nothing of the window. Answers wait in the worker's JobsAnswers
// queue (job_workers.h) until the window's slot takes them.
//
// CancelJobThread keeps a queue of QIDs guarded by its own mutex: a QID
// queued while it runs is sent by the same run or, when the run had
// already finished its last look, by the run that the worker starts again
// itself when it finishes. Every queued QID is sent once.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdint>
#include <mutex>
#include <vector>

#include "halvex/util/json/json.h"
#include "kestrin/jobs/job_workers.h"

struct HLV_CONTAINER;
struct HLV_LIST;

// The user's transfers of one "userTransferList" answer, as container lists
// of user transfer entries (tarvelonContainerUserTransfer).
struct QueueTransferLists {
  HLV_LIST* uploads = nullptr;
  HLV_LIST* downloads = nullptr;
};
void jobsRelease(QueueTransferLists& lists);

// One element of the answer as a user transfer entry; null (with a log
// line) when it is no object or lacks a key or holds a value of another
// JSON type.
HLV_CONTAINER* queueTransferEntry(const hlvJson& element);
// The answer's elements split by direction (1 upload, else download); a
// reply that is no array gives two empty lists.
QueueTransferLists queueTransferLists(const hlvJson& reply);

class QueueThread2 : public QThread {
  Q_OBJECT
 public:
  JobsAnswers<HLV_LIST*> jobs;                   // null: the watch has nothing for the studio
  JobsAnswers<QueueTransferLists> transfers;     // only after a QUIC answer that was read
 signals:
  void JobQueueThreadSignal();
  void TransferQueueThreadSignal();

 protected:
  void run() override;
};

class CancelJobThread : public QThread {
  Q_OBJECT
 public:
  CancelJobThread();
  // Adds the QIDs (with the reason text of their cancellation) to the
  // queue and starts the worker unless it runs. GUI thread.
  void cancel(const QStringList& qids, const QString& reason);
  bool hasQueued();
 signals:
  void CancelJobThreadSignal();

 protected:
  void run() override;

 private:
  struct Batch {
    QStringList qids;
    QString reason;
  };
  std::mutex mutex_;
  std::vector<Batch> queued_;
};

class JobStateThread : public QThread {
  Q_OBJECT
 public:
  static constexpr uint32_t kSuspend = 3, kResume = 5;
  // Set on the GUI thread while the worker is idle.
  QStringList qids;
  uint32_t command = kSuspend;
  bool cancelActiveFrames = false;

 protected:
  void run() override;
};

class RestartJobThread : public QThread {
  Q_OBJECT
 public:
  // Set on the GUI thread while the worker is idle.
  QStringList qids;
 signals:
  void RestartJobThreadSignal();

 protected:
  void run() override;
};

class JobPriorityThread : public QThread {
  Q_OBJECT
 public:
  // Set on the GUI thread while the worker is idle.
  QStringList qids;
  uint32_t renderQueue = 0;
 signals:
  void JobPriorityThreadSignal();

 protected:
  void run() override;
};
