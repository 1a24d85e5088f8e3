// The workers of the job profiles tab (dialog_job_profiles.h): the disk and
// farm work of the profile store (job_profile_store.h), one QThread each.
//
//   JobProfilesThread          lists projects, makes and deletes project
//                              folders, loads and deletes profiles (the tab
//                              owns three)
//   JobSaveProfileThread       writes the profiles handed to the tab, from
//                              the tab's construction to its destruction
//   JobProfilesCopyMoveThread  copies or moves profiles to another project
//   ProjectsThread             restores the farm's projects (299) when the
//                              projects folder is missing
//   SubmitFromPathThread       submits saved profiles as new jobs (250)
//
// Threads: the tab writes a worker's inputs only while it is idle and then
// starts it; run() reads them at its start. Results travel by queued
// signals; a container in a signal is kept by the worker until the tab's
// slot claims it (claim), so that one still on its way when the tab goes is
// freed with the worker. The workers read the session (shellSessionCopy)
// and g_projectsFolder, never the tab.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "kestrin/shell/window/queued_types.h"
#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;

// Containers signalled to the tab, kept until the tab claims them; the rest
// is freed with the hand-off.
class ProfileHandOff {
 public:
  ProfileHandOff() = default;
  ProfileHandOff(const ProfileHandOff&) = delete;
  ProfileHandOff& operator=(const ProfileHandOff&) = delete;
  ~ProfileHandOff();
  HLV_CONTAINER* keep(HLV_CONTAINER* container);
  void claim(HLV_CONTAINER* container);

 private:
  std::mutex lock_;
  std::vector<HLV_CONTAINER*> kept_;
};

class JobProfilesThread : public QThread {
  Q_OBJECT
 public:
  ~JobProfilesThread() override { wait(); }
  CLOUD_JOB_PROFILE_CMD command = CLOUD_JOB_PROFILE_CMD_NONE;
  QString project;
  QStringList jobIds;  // command 5
  ProfileHandOff results;

 signals:
  // The command run and its result: (1, project-list record) - not emitted
  // when the projects folder cannot be listed -, (2, null), (5 or 6, the
  // project's profiles or null); nothing after 3 and 4.
  void JobProfilesThreadSignal(CLOUD_JOB_PROFILE_CMD command, HLV_CONTAINER* result);

 protected:
  void run() override;
};

class JobSaveProfileThread : public QThread {
  Q_OBJECT
 public:
  JobSaveProfileThread();
  ~JobSaveProfileThread() override;
  // Starts the thread with its running flag set.
  void startSaving();
  // Clears the running flag and wakes the thread: it writes what is queued,
  // then ends.
  void stopSaving();
  // Takes the job; it is written to <its UserProfileProjectName>/<its
  // JobId>.dat on the thread's next pass.
  void append(HLV_CONTAINER* job);

 signals:
  // A pass wrote one or more profiles.
  void UpdateJobProfilesSignal();

 protected:
  void run() override;

 private:
  size_t writeQueued();
  HLV_LIST* queue_;
  std::mutex wakeLock_;
  std::condition_variable wake_;
  std::atomic<bool> running_{false};
};

class JobProfilesCopyMoveThread : public QThread {
  Q_OBJECT
 public:
  ~JobProfilesCopyMoveThread() override;
  HLV_LIST* profiles = nullptr;  // copies, the thread's; destroyed after the run
  QString sourceProject, targetProject;
  bool move = false;

 signals:
  // A move has finished (a copy signals nothing).
  void JobProfilesCopyMoveThreadSignal();

 protected:
  void run() override;
};

class ProjectsThread : public QThread {
  Q_OBJECT
 public:
  ~ProjectsThread() override { wait(); }
 signals:
  void ProjectsCompleteSignal();

 protected:
  void run() override;
};

class SubmitFromPathThread : public QThread {
  Q_OBJECT
 public:
  ~SubmitFromPathThread() override;
  HLV_LIST* profiles = nullptr;  // copies, the thread's
  ProfileHandOff results;

 signals:
  // A profile that was not submitted and why (the tab owns it once it has
  // claimed it), or (null, 1) when the list is done.
  void SubmitFromPathThreadSignal(HLV_CONTAINER* job, ZQV_CLOUD_STATUS status);

 protected:
  void run() override;

 private:
  ZQV_CLOUD_STATUS submit(HLV_CONTAINER* job);
};
