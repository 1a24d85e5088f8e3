/*
 * Runs the profile tab's disk and farm work on threads, so that the GUI does not wait for it. The
 * workers that take a profile list move it out of their member at the start of run(), and from
 * then on run() alone frees it. Containers sent by signal are first stored in a ProfileHandOff,
 * and whatever the tab has not claimed is freed with the worker. Destructors wait for the thread
 * before the members it uses go away; the saving thread must also be told to stop first, since its
 * loop has no other end.
 */
#include "kestrin/jobs/job_profile_workers.h"

#include <algorithm>
#include <chrono>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/job_profiles.h"
#include "cloudapi/core/submit_job.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "kestrin/jobs/job_profile_store.h"
#include "kestrin/shell/session/session_copy.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/submission/project_names.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"

namespace {

// Flags and Flags2 bits of a submission.
constexpr uint32_t kReplaceExisting = 0x10, kNoSameOutput = 0x8, kSubmitted = 0x80;
// Tested in Flags2, while the three bits above belong to Flags. When set, the project lives on the
// farm, so the local folder check and the making of output folders are skipped.
constexpr uint32_t kServerProject = 0x20000000;

QString text(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) {
  const char* value = hlvContainerInternalGetStr(job, oid);
  return QString::fromUtf8(value ? value : "");
}

void setText(HLV_CONTAINER* job, HLV_CONTAINER_OID oid, const QString& value) {
  hlvContainerSet(job, oid, value.toUtf8().constData());
}

}  // namespace

// Runs after the owning worker's destructor has waited for its thread, so no keep() can still be
// under way.
ProfileHandOff::~ProfileHandOff() {
  for (HLV_CONTAINER* container : kept_) hlvContainerFree(container);
}

// Must run before the signal is emitted, as it does when called in the emit's argument: otherwise
// the slot could claim the container before it is stored. Null passes through unstored, so a
// result without a container needs no special case.
HLV_CONTAINER* ProfileHandOff::keep(HLV_CONTAINER* container) {
  if (!container) return nullptr;
  std::lock_guard<std::mutex> locked(lock_);
  kept_.push_back(container);
  return container;
}

// Gives up ownership without freeing: after this the caller must free the container. A pointer
// that is not held changes nothing.
void ProfileHandOff::claim(HLV_CONTAINER* container) {
  std::lock_guard<std::mutex> locked(lock_);
  kept_.erase(std::remove(kept_.begin(), kept_.end(), container), kept_.end());
}

void JobProfilesThread::run() {
  switch (command) {
    case CLOUD_JOB_PROFILE_CMD_LIST_PROJECTS: {
      QStringList folders;
      if (!profileStoreFolderNames(&folders)) return;
      HLV_CONTAINER* list = tarvelonContainerJobProfileRequest();
      setText(list, JOB_PROFILE_REQUEST_PROJECT, projectNamesOf(folders).join(","));
      emit JobProfilesThreadSignal(command, results.keep(list));
      return;
    }
    case CLOUD_JOB_PROFILE_CMD_MAKE_PROJECT:
      profileStoreMakeProject(project);
      emit JobProfilesThreadSignal(command, nullptr);
      return;
    case CLOUD_JOB_PROFILE_CMD_DELETE_PROJECT:
      profileStoreDeleteProject(project);
      return;
    case CLOUD_JOB_PROFILE_CMD_DELETE_PROFILES:
      // The project is read again after the removals, so the result shows what is really left on
      // disk, including profiles that could not be removed.
      for (const QString& jobId : jobIds) profileStoreRemove(project, jobId);
      emit JobProfilesThreadSignal(command, results.keep(profileStoreLoadProject(project)));
      return;
    case CLOUD_JOB_PROFILE_CMD_LOAD_PROJECT:
      emit JobProfilesThreadSignal(command, results.keep(profileStoreLoadProject(project)));
      return;
    case CLOUD_JOB_PROFILE_CMD_NONE:
      return;
  }
}

JobSaveProfileThread::JobSaveProfileThread() : queue_(hlvContainerListCreate()) {}

JobSaveProfileThread::~JobSaveProfileThread() {
  // The order matters: without the stop, wait() would never return, and the queue must outlive the
  // last pass, which still pops from it.
  stopSaving();
  wait();
  hlvContainerListDestroy(queue_);
}

void JobSaveProfileThread::startSaving() {
  if (isRunning()) return;
  // Set before the start, since run() reads the flag first and would end after one pass if it were
  // still false.
  running_ = true;
  start(QThread::InheritPriority);
}

void JobSaveProfileThread::stopSaving() {
  {
    // Changing the flag under the lock closes the gap between the thread's test of it and its
    // going to sleep. A wake-up sent in that gap would be lost, and the destructor would wait out
    // the whole pause.
    std::lock_guard<std::mutex> locked(wakeLock_);
    running_ = false;
  }
  wake_.notify_all();
}

// Does not wake the thread; the job waits for the next pass, up to one pause later. Null is
// ignored.
void JobSaveProfileThread::append(HLV_CONTAINER* job) {
  if (job) hlvListAdd(queue_, job);
}

// Each job is freed whether or not it was saved, and a failed one is not queued again. The count
// covers successful saves only, so a pass in which all fail does not refresh the tab.
size_t JobSaveProfileThread::writeQueued() {
  size_t written = 0;
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListPopHead(queue_))) {
    if (profileStoreSave(job, text(job, CLOUD_JOB_USER_PROFILE_PROJECT_NAME))) ++written;
    hlvContainerFree(job);
  }
  return written;
}

void JobSaveProfileThread::run() {
  // Read once per run, so a changed setting takes effect at the next start.
  const auto pause = std::chrono::milliseconds(hlvScaleMs(hlvSettingInt(HLV_SETTING_JOBS_PROFILES_SAVE_POLL_MS)));
  for (;;) {
    // Read before the pass: the last pass, after the flag was cleared,
    // still writes everything queued before it.
    const bool last = !running_;
    if (writeQueued() > 0) emit UpdateJobProfilesSignal();
    if (last) return;
    std::unique_lock<std::mutex> locked(wakeLock_);
    // The predicate ends the pause early on a stop, and also catches a stop that came while the
    // pass was still writing.
    wake_.wait_for(locked, pause, [this] { return !running_; });
  }
}

JobProfilesCopyMoveThread::~JobProfilesCopyMoveThread() {
  wait();
  hlvContainerListDestroy(profiles);
}

void JobProfilesCopyMoveThread::run() {
  // Empties the member, so the destructor cannot destroy the same list again.
  HLV_LIST* list = std::exchange(profiles, nullptr);
  if (!list) return;
  // Moving a profile onto itself would delete the file just written.
  const bool sameProject = sourceProject == targetProject;
  // The condition does not change within the loop: it either skips all the work for equal projects
  // or runs until the list is empty.
  while (!sameProject) {
    auto* job = static_cast<HLV_CONTAINER*>(hlvListPopHead(list));
    if (!job) break;
    // Set before saving, so the stored record names its new project; the saving thread picks the
    // folder from this same field.
    setText(job, CLOUD_JOB_USER_PROFILE_PROJECT_NAME, targetProject);
    // The source goes only once the target holds the profile.
    if (profileStoreSave(job, targetProject) && move) profileStoreRemove(sourceProject, text(job, CLOUD_JOB_JOB_ID));
    else if (move)
      hlvLogError("Job profiles: '%s' stays in '%s': it could not be written to '%s'\n",
                  text(job, CLOUD_JOB_JOB_ID).toUtf8().constData(), sourceProject.toUtf8().constData(),
                  targetProject.toUtf8().constData());
    hlvContainerFree(job);
  }
  hlvContainerListDestroy(list);
  if (move) emit JobProfilesCopyMoveThreadSignal();
}

void ProjectsThread::run() {
  // An existing folder ends the run without the completion signal.
  if (hlvIsDirectory(g_projectsFolder.toUtf8().constData())) return;
  hlvPathCreate(g_projectsFolder.toUtf8().constData());
  const ShellSessionCopy session = shellSessionCopy();
  hlvContainerPtr list(zqvCloudJobProfileRequest(session.host(), session.port(), session.cid.c_str(),
                                                 session.uid.c_str(), 1));
  if (list) {
    for (const QString& name : text(list.get(), JOB_PROFILE_REQUEST_PROJECT).split(',', Qt::SkipEmptyParts)) {
      if (!profileStorePlainName(name, "project of the farm")) continue;
      // Fetched before the folder is made, so a failed request leaves no empty project behind.
      hlvContainerPtr answer(zqvCloudJobProfileGet(session.host(), session.port(), session.cid.c_str(),
                                                   session.uid.c_str(), name.toUtf8().constData(), 1));
      // A folder that exists by now keeps what it holds.
      if (!answer || !profileStoreMakeProject(name)) continue;
      hlvContainerListPtr table(hlvContainerBinaryTableGet(answer.get(), JOB_PROFILE_REQUEST_PROFILES));
      if (!table || !hlvListLock(table.get())) continue;
      HLV_LIST_POS cursor = nullptr;
      while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(table.get(), &cursor))) profileStoreSave(job, name);
      // The lock covers the whole walk because the cursor points into the list. The jobs stay the
      // table's and are freed with it.
      hlvListUnlock(table.get());
    }
  }
  emit ProjectsCompleteSignal();
}

SubmitFromPathThread::~SubmitFromPathThread() {
  wait();
  hlvContainerListDestroy(profiles);
}

// Turns a saved profile into a new job, changing the record in place. The job stays the caller's
// whatever the status, and the folder check comes before any change to it.
ZQV_CLOUD_STATUS SubmitFromPathThread::submit(HLV_CONTAINER* job) {
  const bool serverProject = hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS2) & kServerProject;
  if (!serverProject && hlvFileAccess(hlvContainerInternalGetStr(job, CLOUD_JOB_USER_PROJECT_FOLDER), 0) != 0)
    return ZQV_CLOUD_STATUS_USER_PROJECT_NOT_FOUND;
  hlvContainerUpdateConInPlace(job, tarvelonContainerCloudJob);
  const ShellSessionCopy session = shellSessionCopy();
  CStore store;
  // A fresh id for each submission lets one profile be submitted many times as separate jobs. The
  // session fields below replace those stored when the profile was saved.
  hlvContainerSet(job, CLOUD_JOB_QID, zqvCloudUniqueId("QID", &store, 1));
  hlvContainerSet(job, CLOUD_JOB_CID, session.cid.c_str());
  hlvContainerSet(job, CLOUD_JOB_UID, session.uid.c_str());
  hlvContainerSet(job, CLOUD_JOB_LID, session.lid.c_str());
  {
    // The user name is read from the shared session values rather than the session copy, so it
    // needs their lock, held just for this read.
    QMutexLocker locked(&g_sessionValuesLock);
    setText(job, CLOUD_JOB_USER_NAME, g_sessionUserName);
  }
  if (const char* command = zqvCloudAppRenderCommand(job, &store)) hlvContainerSet(job, CLOUD_JOB_RENDER_COMMAND, command);
  hlvContainerFlagClear2(job, CLOUD_JOB_FLAGS, kReplaceExisting);
  hlvContainerFlagSetBool(job, CLOUD_JOB_FLAGS, kNoSameOutput, (g_uiSettingsFlags & SHELL_SETTING_PREVENT_SAME_FOLDERS) != 0);
  // A profile of a farm-held project names the farm's folders.
  if (!serverProject)
    for (HLV_CONTAINER_OID oid : {CLOUD_JOB_USER_OUTPUT_DIR, CLOUD_JOB_VIDEO_OUTPUT_DIR})
      if (const char* folder = hlvContainerInternalGetStr(job, oid); folder && *folder) hlvPathCreate(folder);
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, kSubmitted);
  return zqvCloudAddJob(session.host(), session.port(), job);
}

void SubmitFromPathThread::run() {
  HLV_LIST* list = std::exchange(profiles, nullptr);
  // A null list yields a null job and ends the loop at once, so the closing signal below is still
  // sent.
  while (auto* job = list ? static_cast<HLV_CONTAINER*>(hlvListPopHead(list)) : nullptr) {
    const ZQV_CLOUD_STATUS status = submit(job);
    if (status == ZQV_CLOUD_STATUS_OK)
      hlvContainerFree(job);
    else
      emit SubmitFromPathThreadSignal(results.keep(job), status);
  }
  hlvContainerListDestroy(list);
  // The null job marks the end: the loop sends only jobs that failed, so this pair cannot be
  // mistaken for a result.
  emit SubmitFromPathThreadSignal(nullptr, ZQV_CLOUD_STATUS_OK);
}
