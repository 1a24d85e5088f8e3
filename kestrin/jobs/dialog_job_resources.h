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

class CTableViewModel;
class QTableView;
class QTimer;

// A resource record of the answer's list.
constexpr HLV_CONTAINER_OID JOB_RESOURCE_INDEX = 0x10000;
constexpr HLV_CONTAINER_OID JOB_RESOURCE_TIME = 0x10001;  // seconds since 1970
constexpr HLV_CONTAINER_OID JOB_RESOURCE_KIND = 0x10002;  // RESOURCE_TYPE
constexpr HLV_CONTAINER_OID JOB_RESOURCE_PROFILE = 0x70003;
constexpr HLV_CONTAINER_OID JOB_RESOURCE_CREDITS = 0x80006;
constexpr HLV_CONTAINER_OID JOB_RESOURCE_RENDER_TIME = 0x10007;  // seconds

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
