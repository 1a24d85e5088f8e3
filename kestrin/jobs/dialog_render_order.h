// DialogRenderOrder ("Job Render Order"): the order in which the farm
// renders the user's jobs of one render queue. It lists the jobs of the
// queue chosen in its combo box (from the client's job list of the studio,
// GetQueueThread), numbered 1, 2, 3 ... in their stored order; the user
// exchanges neighbours' places, orders the jobs by frame count or average
// render time, and "Apply" sends the order of the listed jobs (362).
// "Clear Render Order" clears the studio's whole order (367); the menu's
// "Change render queue..." moves the selected jobs to another queue (298,
// JobPriorityThread) and reads the list again.
//
// The numbers shown are local until "Apply": every read of the list (a new
// queue, an ordering button, the end of a queue move) numbers the jobs
// afresh from the client's list. Jobs of equal stored order keep the
// client's list order (a stable sort), as do jobs of equal frame counts or
// render times.
//
// GUI thread; modal, on the opener's stack. "Apply" and "Clear Render
// Order" send their request from the GUI thread, bounded by the
// connection's time-outs, and close the dialog whatever the answer. The
// destructor waits for both workers.
#pragma once

#include <QDialog>
#include <QThread>

#include "kestrin/jobs/job_workers.h"
#include "kestrin/jobs/queue_workers.h"

class CTableViewModel;
class QComboBox;
class QPushButton;
class QTableView;
class QTimer;
struct HLV_LIST;

class GetQueueThread : public QThread {
  Q_OBJECT
 public:
  JobsAnswers<HLV_LIST*> jobs;  // null: the client holds no list for the studio
 signals:
  void GetQueueThreadSignel();

 protected:
  void run() override;
};

class DialogRenderOrder : public QDialog {
  Q_OBJECT
 public:
  // The pending ordering of the next read.
  enum Ordering { kNoOrdering = 0, kLeastFrames, kMostFrames, kLowestRenderTimes, kHighestRenderTimes };

  explicit DialogRenderOrder(QWidget* parent);
  ~DialogRenderOrder() override;

  CTableViewModel* model() const { return model_; }
  GetQueueThread& queueThread() { return queueThread_; }
  JobPriorityThread& priorityThread() { return priorityThread_; }
  // How many lists the dialog has taken since it opened.
  int reads() const { return reads_; }

 public slots:
  void GetQueueThreadSignel(HLV_LIST* jobs);
  void UpdateView();
  void UpdateButtons();
  void currentIndexChanged(int index);
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);
  void on_pushButtonApply_clicked();
  void on_pushButtonLowRenderTimes_clicked();
  void on_pushButtonHighRenderTimes_clicked();
  void on_pushButtonLeastFrames_clicked();
  void on_pushButtonMostFrames_clicked();
  void on_pushButtonMoveUp_clicked();
  void on_pushButtonMoveDown_clicked();
  void on_pushButtonMoveToTop_clicked();
  void on_pushButtonClearRenderOrder_clicked();

 private:
  void buildForm();
  void setUpTable();
  void keepQueue(HLV_LIST* jobs);
  void applyOrdering(HLV_LIST* jobs);
  void orderBy(Ordering ordering);
  // Exchanges the places of the job and the listed job at `other`; false
  // when no job has that place.
  bool exchange(HLV_CONTAINER* job, uint32_t other);
  void showOrder();
  QStringList selectedQids() const;

  QComboBox* comboBox = nullptr;
  QTableView* tableView = nullptr;
  QPushButton* pushButtonMoveToTop = nullptr;
  QPushButton* pushButtonMoveUp = nullptr;
  QPushButton* pushButtonMoveDown = nullptr;
  QTimer* timer_ = nullptr;
  CTableViewModel* model_ = nullptr;
  GetQueueThread queueThread_;
  JobPriorityThread priorityThread_;
  Ordering ordering_ = kNoOrdering;
  int reads_ = 0;
};
