/*
 * Answers what a job's cell shows, by role and column, for both the job table and the job tree.
 * jobTableRowData and jobTreeRowData handle the background themselves and pass other roles to
 * jobQueueCellData, which sends them on to displayText, decoration, textColour or progress. An
 * invalid QVariant means there is no rule for that cell. Group rows of the tree take the same path
 * and show what their own container holds, so jobShotSummary has to run again before they reflect
 * a change in their members.
 */
#include "kestrin/jobs/job_display.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/colors.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon-ui/tree/tree_model.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/names/names.h"

namespace {

// Bits of the job's Flags word the rules read.
constexpr uint32_t kFlagRenderData = 0x1, kFlagRemoving = 0x2, kFlagPreflight = 0x4,
                   kFlagImpersonated = 0x200, kFlagAllDownloaded = 0x8000, kFlagLowCredit = 0x40000,
                   kFlagOrangeLed = 0x80000, kFlagPoolNotAvailable = 0x4000000, kFlagPoolStarting = 0x8000000,
                   kFlagPurpleLed = 0x10000000;
constexpr uint32_t kFlags4Dependencies = 0x40;

constexpr uint32_t kStateRenderQueue = 9, kStateFinished = 19;
constexpr uint32_t kRenderStateError = 1, kRenderStateRendering = 2, kRenderStateSuspended = 3,
                   kRenderStateDone = 7;
constexpr uint32_t kDeliveryOnFrame = 1;
constexpr uint32_t kCompletedSuccessfully = 1;

const QColor kGrey(90, 90, 90), kRed(192, 0, 0), kOrange(255, 165, 0);
const QColor kActiveTop(79, 197, 226), kActiveBottom(40, 40, 40), kBlack(0, 0, 0);

uint32_t number(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return jobsNumber(job, oid); }
bool flag(HLV_CONTAINER* job, uint32_t bit) { return (number(job, CLOUD_JOB_FLAGS) & bit) != 0; }
QString text(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return uiContainerText(job, oid); }
const QString kDash = QStringLiteral("-");

QString dashOr(bool group, const QString& value) { return group ? kDash : value; }

// Low credit replaces the name but not the suffix, which goes by the raw render state. In render
// state 0 the first reason that holds wins: pool starting, then pool not available, then
// dependencies.
QString renderQueueStateText(HLV_CONTAINER* job) {
  const uint32_t renderState = number(job, CLOUD_JOB_RENDER_STATE);
  QString shown = flag(job, kFlagLowCredit) ? QStringLiteral("Job suspended due to low credit balance")
                                            : renderStateName(static_cast<RENDER_STATE>(renderState));
  if (renderState == 0) {
    if (flag(job, kFlagPoolStarting))
      shown += " (pool starting)";
    else if (flag(job, kFlagPoolNotAvailable))
      shown += " (pool not availalble)";
    else if (number(job, CLOUD_JOB_FLAGS4) & kFlags4Dependencies)
      shown += " (has dependencies)";
  }
  return shown;
}

// The preflight text wins over the percentage. The share is taken over slices: 10 of 40 downloaded
// gives 25.0%. With no slices the bare name is returned, which avoids a division by zero.
QString finishedStateText(HLV_CONTAINER* job, const QString& name) {
  if (flag(job, kFlagPreflight)) return QStringLiteral("Preflight Complete");
  const uint32_t slices = number(job, CLOUD_JOB_NUM_SLICES);
  if (slices == 0) return name;
  return uiFormat("%s - %.1f%% of frames downloaded", name.toUtf8().constData(),
                  number(job, CLOUD_JOB_NUM_SLICES_DOWNLOADED) * 100.0 / slices);
}

QString deliveryText(HLV_CONTAINER* job) {
  const uint32_t method = number(job, CLOUD_JOB_DELIVERY_METHOD);
  switch (method) {
    case 0:
      return QStringLiteral("On Job Completion");
    case 2:
      return QStringLiteral("FTP Upload");
    case kDeliveryOnFrame:
      break;
    default:
      return deliveryMethodName(static_cast<DELIVERY_METHOD>(method));
  }
  QString shown = QStringLiteral("On Frame Completion");
  const uint32_t ready = number(job, CLOUD_JOB_NUM_SLICES_READY);
  if (ready == 0) return shown;
  // With 10 done, 4 downloaded and 3 ready, 3 are pending; with only 5 done, the 7 already counted
  // exceed it and the result is 0.
  const uint32_t done = number(job, CLOUD_JOB_NUM_SLICES_DONE), downloaded = number(job, CLOUD_JOB_NUM_SLICES_DOWNLOADED);
  // Slices counted downloaded or ready before the farm counts them done
  // would make the difference negative: none are pending then.
  const uint32_t pending = done > downloaded + ready ? done - downloaded - ready : 0;
  return shown + uiFormat(" Slices: %u   Ready: %u   Download Pending: %u   Downloaded: %u",
                          number(job, CLOUD_JOB_NUM_SLICES), ready, pending, downloaded);
}

QString progressText(HLV_CONTAINER* job) {
  const uint32_t state = number(job, CLOUD_JOB_STATE);
  uint32_t percent = number(job, CLOUD_JOB_PCT_COMPLETE);
  // Before state 3, a sync state up to 6 selects the transfer's percentage. A group row is put in
  // state 9 by jobShotSummary and so shows the averaged completion.
  if (state < 3 && number(job, CLOUD_JOB_SYNC_STATE) <= 6) percent = number(job, CLOUD_JOB_TRANSFER_PCT_COMPLETE);
  QString shown = uiFormat("%u %%", percent);
  const uint32_t nodes = number(job, CLOUD_JOB_NUM_RENDER_NODES);
  if (state >= 3 && nodes != 0) shown += uiFormat(" (%u nodes)", nodes);
  return shown;
}

QString downloadText(HLV_CONTAINER* job, bool group) {
  const uint32_t slices = number(job, CLOUD_JOB_NUM_SLICES), downloaded = number(job, CLOUD_JOB_NUM_SLICES_DOWNLOADED);
  if (group || slices == 0) return kDash;
  if (downloaded == slices) return QStringLiteral("Complete");
  return uiFormat("%.1f%%", downloaded * 100.0 / slices);
}

// Only a job in the render queue has a position. A render state of done is reported before the
// position is looked at, and a position of 0 reads as a dash.
QString queuePositionText(HLV_CONTAINER* job, bool group) {
  if (group || number(job, CLOUD_JOB_STATE) != kStateRenderQueue) return kDash;
  if (number(job, CLOUD_JOB_RENDER_STATE) == kRenderStateDone) return QStringLiteral("Done");
  const uint32_t position = number(job, CLOUD_JOB_QUEUE_POSTION);
  return position ? QString::number(position) : kDash;
}

QString durationOrDash(uint32_t seconds) { return seconds ? jobsDurationText(seconds) : kDash; }

// A case that does not look at group, such as progress, credits or scene file, shows what the
// group's own container holds, so what jobShotSummary writes or clears there is directly visible.
QVariant displayText(HLV_CONTAINER* job, bool group, HLV_CONTAINER_OID key) {
  switch (key) {
    case CLOUD_JOB_STATE:
      return dashOr(group, jobStateText(job));
    case CLOUD_JOB_PRIORITY:
      return dashOr(group, uiRenderQueueName(number(job, CLOUD_JOB_PRIORITY)));
    case CLOUD_JOB_ENQUEUE_TIME: {
      const uint32_t enqueued = number(job, CLOUD_JOB_ENQUEUE_TIME);
      // The subtraction is made only when the enqueue time lies before the server time, so it
      // cannot wrap to a huge duration.
      return enqueued < g_serverTime ? jobsDurationText(g_serverTime - enqueued) : kDash;
    }
    case CLOUD_JOB_QUEUE_POSTION:
      return queuePositionText(job, group);
    case CLOUD_JOB_FRAMES_PER_SLICE: {
      const uint32_t frames = number(job, CLOUD_JOB_FRAMES_PER_SLICE);
      return dashOr(group, frames ? QString::number(frames) : QStringLiteral("auto"));
    }
    case CLOUD_JOB_DELIVERY_METHOD:
      return dashOr(group, deliveryText(job));
    case CLOUD_JOB_DELETION_TIME:
    case CLOUD_JOB_SUBMIT_TIME:
      return dashOr(group, jobsTimeText(number(job, key)));
    case CLOUD_JOB_PCT_COMPLETE:
      return progressText(job);
    case CLOUD_JOB_NUM_SLICES_DOWNLOADED:
      return downloadText(job, group);
    case CLOUD_JOB_COMPLETION_STATUS:
      return QString::fromUtf8(completionStatusName(number(job, CLOUD_JOB_COMPLETION_STATUS)));
    case CLOUD_JOB_AVG_PROCESSING_TIME:
      return durationOrDash(number(job, key));
    case CLOUD_JOB_USER_RENDER_ORDER: {
      const uint32_t order = number(job, key);
      return order ? QString::number(order) : kDash;
    }
    case CLOUD_JOB_REMAING_TIME:
      if (number(job, CLOUD_JOB_RENDER_STATE) == kRenderStateDone) return QStringLiteral("Done");
      return durationOrDash(number(job, key));
    case CLOUD_JOB_JOB_ID:
      // The two-argument arg() replaces both marks in one pass, so a "%2" inside the customer's
      // name is not taken for a placeholder.
      if (flag(job, kFlagImpersonated))
        return QString("[ %1 ] %2").arg(text(job, CLOUD_JOB_IMPERSONATED_CUSTOMER), text(job, CLOUD_JOB_JOB_ID));
      return text(job, CLOUD_JOB_JOB_ID);
    case CLOUD_JOB_FRAMES:
      if (group) return kDash;
      return hlvContainerIsSet(job, CLOUD_JOB_FRAME_LIST) ? text(job, CLOUD_JOB_FRAME_LIST) : text(job, CLOUD_JOB_FRAMES);
    case CLOUD_JOB_SCENE_FILE:
      return text(job, CLOUD_JOB_SCENE_FILE).remove('/');
    case CLOUD_JOB_RENDER_CREDITS: {
      // The cell shows the sum of process and render credits: 1.25 and 0.5 read 1.750. Only a sum
      // of exactly 0 becomes a dash.
      const double credits = hlvContainerGetDouble(job, CLOUD_JOB_PROCESS_CREDITS) +
                             hlvContainerGetDouble(job, CLOUD_JOB_RENDER_CREDITS);
      return credits == 0 ? kDash : uiFormat("%.3f", credits);
    }
    case CLOUD_JOB_RESOURCE_CREDITS: {
      const double credits = hlvContainerGetDouble(job, CLOUD_JOB_RESOURCE_CREDITS);
      return credits == 0 ? kDash : uiFormat("%.2f", credits);
    }
    default:
      return {};
  }
}

QVariant decoration(HLV_CONTAINER* job, bool group, HLV_CONTAINER_OID key) {
  if (key == CLOUD_JOB_FLAGS && !group) {
    // Orange wins when both LED flags are set, and green is the fallback for a job with neither.
    if (flag(job, kFlagOrangeLed)) return QIcon(":/icons/orange-led.png");
    if (flag(job, kFlagPurpleLed)) return QIcon(":/icons/purple-led.png");
    return QIcon(":/icons/green-led.png");
  }
  if (key == CLOUD_JOB_JOB_ID)
    return group ? QIcon(":/icons/scene.png") : uiApplicationIcon(number(job, CLOUD_JOB_TEMPLATE_ID));
  return {};
}

// An empty id matches nothing; without that test, a job with no studio id would match a session
// whose id is empty.
bool sameStudio(const QString& cid) { return !cid.isEmpty() && cid.compare(g_sessionCid, Qt::CaseInsensitive) == 0; }

// The first check that holds decides, so their order is the rule. A job of another studio is grey
// whatever else holds, and after that the queue position stays uncoloured. The red of low credit
// and the orange of an impersonated job's id come before the grey of a suspended job. The job's
// own colour applies last, and 0 means it has none.
QVariant textColour(HLV_CONTAINER* job, bool group, HLV_CONTAINER_OID key) {
  if (group) return {};
  const bool impersonated = sameStudio(text(job, CLOUD_JOB_IMPERSONATED_CID));
  if (!sameStudio(text(job, CLOUD_JOB_CID)) && !impersonated) return kGrey;
  if (key == CLOUD_JOB_QUEUE_POSTION) return {};
  if (key == CLOUD_JOB_RENDER_STATE && flag(job, kFlagLowCredit)) return kRed;
  if (key == CLOUD_JOB_JOB_ID && impersonated) return kOrange;
  if (number(job, CLOUD_JOB_RENDER_STATE) == kRenderStateSuspended) return kGrey;
  if (const uint32_t colour = number(job, CLOUD_JOB_COLOR_ID)) return uiColorFromRgba(colour);
  return {};
}

QVariant progress(HLV_CONTAINER* job, bool group, HLV_CONTAINER_OID key) {
  switch (key) {
    case CLOUD_JOB_STATE:
      return 0;
    case CLOUD_JOB_PCT_COMPLETE: {
      const uint32_t state = number(job, CLOUD_JOB_STATE);
      const bool transfer = (state == 1 || state == 2) && number(job, CLOUD_JOB_SYNC_STATE) <= 6;
      return number(job, transfer ? CLOUD_JOB_TRANSFER_PCT_COMPLETE : CLOUD_JOB_PCT_COMPLETE);
    }
    case CLOUD_JOB_NUM_SLICES_DOWNLOADED: {
      const uint32_t slices = number(job, CLOUD_JOB_NUM_SLICES), downloaded = number(job, CLOUD_JOB_NUM_SLICES_DOWNLOADED);
      if (group || slices == 0 || downloaded == 0) return {};
      // Integer division rounds the bar down: 2 of 3 gives 66, where downloadText shows 66.7%.
      return downloaded * 100 / slices;
    }
    default:
      return {};
  }
}

// The top and bottom colours of the State cell's background, if any.
bool stateBackground(HLV_CONTAINER* job, bool tree, QColor* top, QColor* bottom) {
  // The colours are written only when the result is true, so callers must test it before using
  // them.
  const uint32_t state = number(job, CLOUD_JOB_STATE), renderState = number(job, CLOUD_JOB_RENDER_STATE);
  if (state == kStateRenderQueue && renderState == kRenderStateError) {
    *top = uiStatusColor(kRenderStateError);
    *bottom = kBlack;
    return true;
  }
  // State 6 and the finished state are coloured in the table only; the tree leaves them plain.
  const bool active = (state == kStateRenderQueue && renderState == kRenderStateRendering) || state == 11 ||
                      (!tree && (state == 6 || state == kStateFinished));
  if (!active) return false;
  *top = kActiveTop;
  *bottom = kActiveBottom;
  return true;
}

}  // namespace

// Starts from the state's name and refines it at most once: by the sync state in states 1, 2, 6
// and 15, by the downloaded share for a finished job delivered frame by frame, or by the render
// state in the render queue. The last needs the render data flag; without it the job shows the
// bare name. The flag texts below come on top of that.
QString jobStateText(HLV_CONTAINER* job) {
  const uint32_t state = number(job, CLOUD_JOB_STATE), sync = number(job, CLOUD_JOB_SYNC_STATE);
  const QString name = QString::fromUtf8(jobStateName(static_cast<JOB_STATE>(state)));
  QString shown = name;
  if ((state == 1 || state == 2 || state == 6 || state == 15) && sync != 0)
    shown = QString("%1 (%2)").arg(name, jobSyncStateName(static_cast<JOB_SYNC_STATE>(sync)));
  else if (state == kStateFinished && number(job, CLOUD_JOB_DELIVERY_METHOD) == kDeliveryOnFrame)
    shown = finishedStateText(job, name);
  else if (state == kStateRenderQueue && flag(job, kFlagRenderData))
    shown = renderQueueStateText(job);
  if (flag(job, kFlagAllDownloaded)) shown += " (all images downloaded)";
  // Comes last because it replaces the text as a whole, including the suffix added just above.
  if (flag(job, kFlagRemoving))
    shown = number(job, CLOUD_JOB_COMPLETION_STATUS) == kCompletedSuccessfully
                ? QStringLiteral(" Job Completed Successfully. Removing from queue ... ")
                : QStringLiteral(" Job Cancelled. Removing from queue ... ");
  return shown;
}

QVariant jobQueueCellData(HLV_CONTAINER* job, bool group, CViewColumn* column, const QModelIndex&, int role) {
  if (!job || !column) return {};
  switch (role) {
    case Qt::DisplayRole:
      return displayText(job, group, column->key);
    case Qt::DecorationRole:
      return decoration(job, group, column->key);
    case Qt::FontRole:
      if (column->key == CLOUD_JOB_QUEUE_POSTION) return QFont("Arial", 8, QFont::Bold);
      return {};
    case Qt::ForegroundRole:
      return textColour(job, group, column->key);
    case CTableViewModel::kProgressRole:
      return progress(job, group, column->key);
    default:
      return {};
  }
}

QVariant jobTableRowData(QTableView* view, HLV_CONTAINER* job, CViewColumn* column, const QModelIndex& index,
                         int role, void*) {
  if (role != Qt::BackgroundRole) return jobQueueCellData(job, false, column, index, role);
  QColor top, bottom;
  // The pointers are tested before the column's key is read, and stateBackground comes last
  // because it fills the colours. The job is read only for the state column.
  if (!job || !column || column->key != CLOUD_JOB_STATE || !stateBackground(job, false, &top, &bottom)) return {};
  return CTableViewModel::RowGradientBrush(view, index.row(), top, bottom);
}

QVariant jobTreeRowData(QTreeView*, HLV_CONTAINER* job, bool group, CViewColumn* column, const QModelIndex& index,
                        int role, void*) {
  if (role != Qt::BackgroundRole) return jobQueueCellData(job, group, column, index, role);
  QColor top, bottom;
  // Group rows get no state background, although jobShotSummary puts them in the render queue
  // state.
  if (group || !job || !column || column->key != CLOUD_JOB_STATE || !stateBackground(job, true, &top, &bottom))
    return {};
  return CTreeViewModel::RowGradientBrush(top, bottom);
}

// Adds up the members under the list's lock and writes the group only after the lock is released.
// When the list is null, empty or cannot be locked, nothing is visited and the figures are written
// as zero.
void jobShotSummary(HLV_CONTAINER* group, HLV_LIST* members) {
  uint64_t percentSum = 0;
  uint32_t count = 0, latestSubmit = 0;
  double coreHours = 0, renderCredits = 0, resourceCredits = 0;
  jobsForEachJob(members, [&](HLV_CONTAINER* job) {
    ++count;
    percentSum += number(job, CLOUD_JOB_PCT_COMPLETE);
    coreHours += hlvContainerGetDouble(job, CLOUD_JOB_CORE_HRS);
    renderCredits += hlvContainerGetDouble(job, CLOUD_JOB_RENDER_CREDITS);
    resourceCredits += hlvContainerGetDouble(job, CLOUD_JOB_RESOURCE_CREDITS);
    latestSubmit = std::max(latestSubmit, number(job, CLOUD_JOB_SUBMIT_TIME));
  });
  // This state makes progressText and progress() read the average written below instead of a
  // transfer percentage, and render state 0 keeps the remaining time from reading "Done".
  hlvContainerSet(group, CLOUD_JOB_STATE, kStateRenderQueue);
  hlvContainerSet(group, CLOUD_JOB_RENDER_STATE, 0u);
  // The average is a whole number, rounded down: 10, 20 and 25 give 55 / 3 = 18. The test of count
  // avoids a division by zero when no job was visited.
  hlvContainerSet(group, CLOUD_JOB_PCT_COMPLETE, count ? static_cast<uint32_t>(percentSum / count) : 0u);
  hlvContainerSetDouble(group, CLOUD_JOB_CORE_HRS, coreHours);
  hlvContainerSetDouble(group, CLOUD_JOB_RENDER_CREDITS, renderCredits);
  hlvContainerSetDouble(group, CLOUD_JOB_RESOURCE_CREDITS, resourceCredits);
  hlvContainerSet(group, CLOUD_JOB_SUBMIT_TIME, latestSubmit);
  hlvContainerSet(group, CLOUD_JOB_USER_NAME, "");
  hlvContainerSet(group, CLOUD_JOB_APPLICATION_PROFILE, "");
  // displayText reads the scene file for a group too, so clearing it keeps the file of a single
  // job from standing for the whole group.
  for (HLV_CONTAINER_OID gone : {CLOUD_JOB_FRAMES, CLOUD_JOB_FRAMES_PER_SLICE, CLOUD_JOB_SCENE_FILE,
                                 CLOUD_JOB_USER_PROJECT_FOLDER, CLOUD_JOB_USER_OUTPUT_DIR})
    hlvContainerClear(group, gone);
}
