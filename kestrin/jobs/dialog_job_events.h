// DialogJobEvents: the farm's event history of one job (submission,
// compression, uploads, slices, downloads, charges ...), asked again (325)
// at every refresh tick (jobs.events_refresh_ms) while the window is not
// hidden. A window per job; the opener shows it after construction, so the
// first request goes at the first tick. An answer without events, or none,
// closes the window.
//
// GUI thread; the request runs on EventListThread (job_workers.h).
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


class EventListThread : public QThread {
  Q_OBJECT
 public:
  QString jobKey;
  JobsAnswers<HLV_CONTAINER*> answers;  // null: no answer
 signals:
  void EventListThreadSignal();

 protected:
  void run() override;
};

class DialogJobEvents : public QDialog {
  Q_OBJECT
 public:
  // The job's QID, kept for the window's life.
  DialogJobEvents(QString jobKey, QWidget* parent);
  ~DialogJobEvents() override;

  CTableViewModel* model() const { return model_; }
  QTimer* refreshTimer() const { return timer_; }

 public slots:
  // Takes the answer: merges its events by id, or closes the window.
  void EventListThreadSlot(HLV_CONTAINER* answer);
  void UpdateView();

 private:
  QTableView* tableView = nullptr;
  CTableViewModel* model_ = nullptr;
  QTimer* timer_ = nullptr;
  QString jobKey_;
  EventListThread thread_;
};
