/*
 * Stamps one job with flags and the session's ids, sends it and hands it back with the status. The
 * job moves from job_ to a local in run(), then to unclaimed_, and leaves the worker when the
 * receiver claims it.
 */
#include "kestrin/submission/submit_thread.h"

#include "cloudapi/core/submit_job.h"
#include "halvex/container/container.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/client_settings.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr uint32_t kReplaceExisting = 16;  // Flags
constexpr uint32_t kNoSameOutput = 8;      // Flags
constexpr uint32_t kSubmitted = 128;       // Flags, every submission
constexpr uint32_t kBusyAccepted = 8;      // Flags2

void setText(HLV_CONTAINER* job, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(job, oid, text.toUtf8().constData());
}

}  // namespace

SubmitThread::~SubmitThread() {
  // Only after run() has ended is unclaimed_ final and readable without the lock.
  wait();
  if (unclaimed_) hlvContainerFree(unclaimed_);
}

void SubmitThread::claim(HLV_CONTAINER* job) {
  std::lock_guard<std::mutex> lock(unclaimedLock_);
  if (unclaimed_ == job) unclaimed_ = nullptr;
}

void SubmitThread::start(HLV_CONTAINER* job, bool replaceExisting, bool busyAccepted) {
  job_ = job;
  replaceExisting_ = replaceExisting;
  busyAccepted_ = busyAccepted;
  QThread::start(QThread::InheritPriority);
}

void SubmitThread::run() {
  HLV_CONTAINER* job = job_;
  // The worker holds the job in one place at a time.
  job_ = nullptr;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  // Without a session the job is neither changed nor sent, but still goes back with the error
  // status.
  if (const ShellSessionRef session = g_cloudSession.share()) {
    hlvContainerFlagSetBool(job, CLOUD_JOB_FLAGS, kReplaceExisting, replaceExisting_);
    hlvContainerFlagSetBool(job, CLOUD_JOB_FLAGS, kNoSameOutput, (g_uiSettingsFlags & SHELL_SETTING_PREVENT_SAME_FOLDERS) != 0);
    hlvContainerFlagSetBool(job, CLOUD_JOB_FLAGS2, kBusyAccepted, busyAccepted_);
    hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, kSubmitted);
    setText(job, CLOUD_JOB_CID, g_sessionCid);
    setText(job, CLOUD_JOB_UID, g_sessionUid);
    setText(job, CLOUD_JOB_LID, g_sessionLid);
    setText(job, CLOUD_JOB_USER_NAME, g_sessionUserName);
    status = zqvCloudAddJob(session->host.c_str(), session->port, job);
  }
  {
    std::lock_guard<std::mutex> lock(unclaimedLock_);
    // Recorded before the signal, so a fast receiver finds it to claim and the destructor does not
    // free the job twice.
    unclaimed_ = job;
  }
  emit UpdateJobProfilesSignal();
  emit SubmitThreadSignal(job, status);
}
