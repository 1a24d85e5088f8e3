// DialogJobResources: the resources charged to one job (renders and
// plug-ins, with time, profile, credits and render time), asked again (226)
// at every refresh tick (jobs.resources_refresh_ms), hidden or not, and once
// at construction. An answer without a resource list, or none, closes the
// window.
//
// GUI thread; the request runs on ResourceListThread (job_workers.h).
#pragma once

#include <QDialog>
#include <QString>
#include <QThread>

#include "halvex/container/container.h"
#include "kestrin/jobs/job_workers.h"
#include "tarvelon/layouts/answer_records.h"

class CTableViewModel;
class QTableView;
class QTimer;


class ResourceListThread : public QThread {
  Q_OBJECT
 public:
  QString jobQid;
  JobsAnswers<HLV_CONTAINER*> answers;  // null: no answer
 signals:
  void ResourceListSignal();

 protected:
  void run() override;
};

class DialogJobResources : public QDialog {
  Q_OBJECT
 public:
  DialogJobResources(QString jobQid, QWidget* parent);
  ~DialogJobResources() override;

  CTableViewModel* model() const { return model_; }
  QTimer* refreshTimer() const { return timer_; }

 public slots:
  // Takes the answer: merges its resources by index, or closes the window.
  void ResourceListSlot(HLV_CONTAINER* answer);
  void UpdateView();

 private:
  QTableView* tableView = nullptr;
  CTableViewModel* model_ = nullptr;
  QTimer* timer_ = nullptr;
  QString jobQid_;
  ResourceListThread thread_;
};
