// DialogLog: a small free-standing window with a render log: one slice's
// log as the farm returns it (the frames window), or any log text its opener
// hands it (the events tab, the scene analysis). Knowing the job and the
// slice, its Update button fetches that slice's log (289) again; opened
// without a job, Update sends nothing.
//
// The opener shows the window and makes it delete itself on close; it may
// replace the title afterwards. GUI thread; the fetch runs on
// UpdateLogThread (job_workers.h).
#pragma once

#include <QDialog>
#include <QString>
#include <QThread>
#include <cstdint>

#include "kestrin/jobs/job_workers.h"

class QPlainTextEdit;
class QPushButton;

class UpdateLogThread : public QThread {
  Q_OBJECT
 public:
  QString jobQid;
  uint32_t slice = 0;
  // The log texts fetched (an answer without a log gives "").
  JobsAnswers<QString> answers;
 signals:
  void UpdateLogSignal();

 protected:
  void run() override;
};

class DialogLog : public QDialog {
  Q_OBJECT
 public:
  // Titled "Job id: \"<job name>\" Index: <index>, Start Frame: <first>,
  // End Frame: <last>", or "Render Log" without a job name.
  DialogLog(QString text, QString jobQid, QString jobName, uint32_t slice, uint32_t firstFrame,
            uint32_t lastFrame, bool hideUpdate, QWidget* parent);
  ~DialogLog() override;

  QPlainTextEdit* textView() const { return plainTextEdit; }
  UpdateLogThread& updateThread() { return thread_; }

 public slots:
  void on_pushButtonUpdate_clicked();
  // Replaces the shown text.
  void UpdateLogSlot(QString text);

 private:
  void buildForm();

  QPlainTextEdit* plainTextEdit = nullptr;
  QPushButton* pushButtonUpdate = nullptr;
  QString jobQid_;
  uint32_t slice_ = 0;
  UpdateLogThread thread_;
};
