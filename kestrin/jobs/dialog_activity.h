// DialogActivity: the "My Activity" tab, the signed-in studio's activity
// (sign-ins, submissions, cancellations, uploads, downloads, account, lease
// and sync events), newest first. It asks (276) when shown, at every refresh
// tick (jobs.activity_refresh_ms) and on Update, each time only while it is
// not hidden, a session exists and no request runs.
//
// GUI thread; the request runs on ActivityThread (job_workers.h).
#pragma once

#include <QDialog>
#include <QThread>

#include "halvex/container/container.h"
#include "kestrin/jobs/job_workers.h"
#include "tarvelon/layouts/answer_records.h"

class CTableViewModel;
class QPushButton;
class QShowEvent;
class QTableView;
class QTimer;


class ActivityThread : public QThread {
  Q_OBJECT
 public:
  JobsAnswers<HLV_LIST*> answers;  // null: no answer
 signals:
  void ActivityThreadSignal();

 protected:
  void run() override;
};

class DialogActivity : public QDialog {
  Q_OBJECT
 public:
  explicit DialogActivity(QWidget* parent);
  ~DialogActivity() override;

  CTableViewModel* model() const { return model_; }
  QTimer* refreshTimer() const { return timer_; }
  ActivityThread& activityThread() { return thread_; }

 public slots:
  // Takes the list: merges it by time; null empties the table.
  void ActivityThreadSlot(HLV_LIST* activities);
  void UpdateView();
  void on_pushButtonUpdate_clicked();
  // The table has no menu entries.
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTableView* tableView = nullptr;
  CTableViewModel* model_ = nullptr;
  QTimer* timer_ = nullptr;
  ActivityThread thread_;
};
