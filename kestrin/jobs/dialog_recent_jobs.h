// DialogRecentJobs: the "My Recent Jobs" tab, the jobs that recently left
// the queue as the cloud API keeps them in "client_api.db"
// (cloudapi/core/recent_jobs.h), newest first. A job whose project folder and
// scene file still exist (Flags3 ZQV_CLOUD_RECENT_JOB_PRESENT) may be sent
// again: one through the resubmission form (DialogRecentJobSubmit, mode
// 523), several at once by one 523 each with their recorded settings; any
// may be removed from the table for good.
//
// The table is read at every refresh tick (jobs.recent_jobs_refresh_ms) and
// at once after a removal, on RecentJobsThread; resubmissions run on
// SubmitListThread, whose failures are silent (each job is tried once).
//
// GUI thread; the workers follow job_workers.h.
#pragma once

#include <QDialog>
#include <QThread>
#include <vector>

#include "kestrin/jobs/job_workers.h"

class CTableViewModel;
class QModelIndex;
class QTableView;
class QTimer;
struct HLV_CONTAINER;
struct HLV_LIST;

class RecentJobsThread : public QThread {
  Q_OBJECT
 public:
  JobsAnswers<HLV_LIST*> answers;  // null: no rows
 signals:
  void RecentJobsSignal();

 protected:
  void run() override;
};

class SubmitListThread : public QThread {
  Q_OBJECT
 public:
  ~SubmitListThread() override;
  // Copies of the jobs to send, the thread's own; written only while it is
  // idle, emptied by run().
  std::vector<HLV_CONTAINER*> jobs;

 protected:
  void run() override;
};

// The resubmit request (523) of a recent job: command 2 and the job's
// identity, frames, output folder and render queue. The caller frees it.
HLV_CONTAINER* recentJobResubmitRequest(HLV_CONTAINER* job);

class DialogRecentJobs : public QDialog {
  Q_OBJECT
 public:
  explicit DialogRecentJobs(QWidget* parent);
  ~DialogRecentJobs() override;

  CTableViewModel* model() const { return model_; }
  RecentJobsThread& recentJobsThread() { return recentThread_; }
  SubmitListThread& submitListThread() { return submitThread_; }

  enum MenuId { kResubmit = 0, kResubmitSelected = 1, kDeleteSelected = 2 };

 public slots:
  // Takes the list: the table becomes the list (null empties it).
  void RecentJobsSlot(HLV_LIST* jobs);
  void UpdateView();
  void MenuEnableQueue(int id, bool* enabled, bool* visible);
  void MenuEventQueue(int id);
  void doubleClicked(QModelIndex index);

 private:
  bool ask(const char* question);
  void resubmitOne();
  void resubmitSelected();
  void deleteSelected();

  QTableView* tableView = nullptr;
  CTableViewModel* model_ = nullptr;
  QTimer* timer_ = nullptr;
  RecentJobsThread recentThread_;
  SubmitListThread submitThread_;
};
