// The submission worker of the job submission dialog: sends one assembled
// job to the farm (message 250, zqvCloudAddJob) on its own thread and hands
// the job and the status back by queued signals.
//
// Ownership: start() takes the job; from then until SubmitThreadSignal the
// GUI thread does not touch it, and the signal's receiver owns it once it
// claims it. A record whose signal never reached a receiver (its dialog
// closed meanwhile) is freed by the worker's destructor.
// Threads: start() and isRunning() on the GUI thread; run() reads the
// session values without a lock and the session through its own copy of
// g_cloudSession, taken when it starts.
#pragma once

#include <QThread>
#include <mutex>

#include "kestrin/shell/window/queued_types.h"
#include "tarvelon/protocol/status.h"

class SubmitThread : public QThread {
  Q_OBJECT
 public:
  explicit SubmitThread(QObject* parent = nullptr) : QThread(parent) {}
  ~SubmitThread() override;
  // Takes the job and starts with inherited priority.
  void start(HLV_CONTAINER* job, bool replaceExisting, bool busyAccepted);
  // The receiver of SubmitThreadSignal takes the record over.
  void claim(HLV_CONTAINER* job);

 signals:
  void UpdateJobProfilesSignal();
  void SubmitThreadSignal(HLV_CONTAINER* job, ZQV_CLOUD_STATUS status);

 protected:
  void run() override;

 private:
  HLV_CONTAINER* job_ = nullptr;
  std::mutex unclaimedLock_;
  HLV_CONTAINER* unclaimed_ = nullptr;  // signalled, not yet claimed
  bool replaceExisting_ = false;
  bool busyAccepted_ = false;
};
