/*
 * Opens the frames, event and resource windows for a job record. Each function copies what it
 * needs out of the record as text and numbers and passes the new window through one helper that
 * titles and shows it. The events and resources windows get only the job's QID, while the frames
 * window is filled through setters before it is shown.
 */
#include "kestrin/jobs/job_windows.h"

#include <QMutexLocker>

#include "kestrin/jobs/dialog_frames.h"
#include "kestrin/jobs/dialog_job_events.h"
#include "kestrin/jobs/dialog_job_resources.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

// Read-only jobs allow only the column choice in the frames window.
constexpr uint32_t kFlagReadOnly = 0x1000000;

// Hands back the window in its own type, so callers need no cast. The window deletes itself when
// closed, so a caller that keeps the pointer must expect it to go stale.
template <typename Window>
Window* shown(Window* window, const QString& title) {
  window->setWindowTitle(title);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  return window;
}

}  // namespace

DialogFrames* jobsOpenFrames(HLV_CONTAINER* job, QWidget* parent) {
  auto* frames = new DialogFrames(true, parent);
  const QString jobName = uiContainerText(job, CLOUD_JOB_JOB_ID);
  QString uid;
  {
    // Held only while the user id is copied, so the window's setup below runs without the session
    // lock.
    QMutexLocker locked(&g_sessionValuesLock);
    uid = g_sessionUid;
  }
  frames->SetJob(uid, jobsNumber(job, CLOUD_JOB_TEMPLATE_ID), uiContainerText(job, CLOUD_JOB_QID), jobName,
                 uiContainerText(job, CLOUD_JOB_SERVER_SLICE_WIP), jobsNumber(job, CLOUD_JOB_PRIORITY),
                 (jobsNumber(job, CLOUD_JOB_FLAGS) & kFlagReadOnly) != 0);
  frames->SetDeliveryMethod(static_cast<int>(jobsNumber(job, CLOUD_JOB_DELIVERY_METHOD)));
  frames->SetOutputFolder(uiContainerText(job, CLOUD_JOB_USER_OUTPUT_DIR));
  return shown(frames, jobName);
}

DialogJobEvents* jobsOpenJobEvents(HLV_CONTAINER* job, QWidget* parent) {
  return shown(new DialogJobEvents(uiContainerText(job, CLOUD_JOB_QID), parent),
               uiFormat("Job Event List: %s", hlvContainerGetText(job, CLOUD_JOB_JOB_ID).c_str()));
}

DialogJobResources* jobsOpenJobResources(HLV_CONTAINER* job, QWidget* parent) {
  return shown(new DialogJobResources(uiContainerText(job, CLOUD_JOB_QID), parent),
               uiFormat("Job Resource List: %s", hlvContainerGetText(job, CLOUD_JOB_JOB_ID).c_str()));
}
