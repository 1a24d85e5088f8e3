// The job submission dialog's work on a job: assembling and checking it
// from the form and the page, submitting it through the worker, handling
// the farm's answer, "Save only" and "Show Render Command".
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <cstring>
#include <string>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/base64.h"
#include "halvex/core/clock.h"
#include "halvex/core/frames.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/update/plugin_checks.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/dialog_job_submit_form.h"
#include "kestrin/submission/job_pages.h"
#include "kestrin/submission/submission_seams.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/render/service_status.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/names/app_types.h"
#include "tarvelon/names/names.h"

namespace {

// Flags
constexpr uint32_t kPreflight = 4, kVideo = 32, kRandomFrames = 256, kImpersonated = 512, kTileJob = 0x10000000;
// Flags2
constexpr uint32_t kKeepProfile = 4, kServerProject = 0x20000000;
// Flags3
constexpr uint32_t kNoProfile = 16, kEmailReport = 32, kAssembled = 0x10000000;

constexpr uint32_t kMaxSlices = 5000;   // slices of one job
constexpr uint32_t kFramePiece = 5000;  // frames of one frame-list range
constexpr uint32_t kRemoveAfterHours = 2;

constexpr char kJobSubmit[] = "Job submit";
constexpr char kSceneFile[] = "Scene file";

QByteArray utf8(const QString& text) { return text.toUtf8(); }

void setText(HLV_CONTAINER* job, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(job, oid, utf8(text).constData());
}

QString text(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return uiContainerText(job, oid); }

uint32_t number(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(job, oid); }

bool exists(const QString& path) { return hlvFileAccess(utf8(path).constData(), 0) == 0; }

bool isFolder(const QString& path) { return hlvIsDirectory(utf8(path).constData()); }

// The components of the cleaned path; either separator.
QStringList components(const QString& path) {
  return QDir::cleanPath(QString(path).replace('\\', '/')).split('/', Qt::SkipEmptyParts);
}

// The folder is the root itself or lies below it.
bool nestedIn(const QString& folder, const QStringList& root) {
  const QStringList parts = components(folder);
  return !folder.trimmed().isEmpty() && parts.size() >= root.size() && parts.mid(0, root.size()) == root;
}

// The profile's password (plain text from the store) as the farm reads it:
// the sized 6-bit text of the bytes and a terminating zero byte; the plain
// text is wiped. A profile whose password did not open goes without one.
void encodeFtpPassword(HLV_CONTAINER* profile) {
  char* plain = const_cast<char*>(hlvContainerInternalGetStr(profile, ZQV_FTP_PROFILE_PASSWORD));
  if (!plain) return;
  const size_t length = std::strlen(plain);
  char* sized = hlvBase64EncodeSized(plain, length + 1);
  hlvMemWipe(plain, length);
  hlvContainerSet(profile, ZQV_FTP_PROFILE_PASSWORD, sized);
  if (sized) hlvFree(sized);
}

// A saved profile keeps the FTP profile's name only: the password is looked
// up again from the store whenever the job is submitted.
void dropFtpPassword(HLV_CONTAINER* job) {
  hlvContainerPtr profile(hlvContainerBinaryGetCon(job, CLOUD_JOB_FTP_PROFILE));
  if (!profile) return;
  hlvContainerClear(profile.get(), ZQV_FTP_PROFILE_PASSWORD);
  hlvContainerBinarySetCon(job, CLOUD_JOB_FTP_PROFILE, profile.get());
}

}  // namespace

bool DialogJobSubmit::refuse(const QString& title, const QString& text, bool warning) {
  uiMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, this, title, text, QMessageBox::Ok);
  return false;
}

void DialogJobSubmit::handOver(void (DialogJobSubmit::*signal)(HLV_CONTAINER*), HLV_CONTAINER* job) {
  if (isSignalConnected(QMetaMethod::fromSignal(signal)))
    emit(this->*signal)(job);
  else
    hlvContainerFree(job);
}

bool DialogJobSubmit::OutputOutsideProject(HLV_CONTAINER* job) {
  const QStringList project = components(text(job, CLOUD_JOB_USER_PROJECT_FOLDER));
  if (project.isEmpty()) return true;
  return !nestedIn(text(job, CLOUD_JOB_USER_OUTPUT_DIR), project) &&
         !nestedIn(text(job, CLOUD_JOB_VIDEO_OUTPUT_DIR), project);
}

bool DialogJobSubmit::confirmNodes(uint32_t count) {
  const QString confirmation = uiFormat("Allocate %u nodes", count);
  QString answer;
  const bool ok = uiTextInput(this, tr("Create Render Pool"),
                              uiFormat("Enter \"%s\" text to create render pool.\n", utf8(confirmation).constData()),
                              answer);
  if (ok && answer == confirmation) return true;
  return refuse(windowTitle(), "Confirmation mismatch !!", true);
}

// The common fields of every job, from the form and the session.
void DialogJobSubmit::writeForm(HLV_CONTAINER* job) {
  DialogJobSubmitForm& ui = *form;
  CStore store;
  setText(job, CLOUD_JOB_APPLICATION_PROFILE, ui.comboBoxTemplates->currentText().trimmed());
  hlvContainerSet(job, CLOUD_JOB_TEMPLATE_ID, currentAppId);
  hlvContainerSet(job, CLOUD_JOB_QID, zqvCloudUniqueId("QID", &store, 1));
  setText(job, CLOUD_JOB_STUDIO_NAME, g_sessionStudioName);
  setText(job, CLOUD_JOB_CID, g_sessionCid);
  setText(job, CLOUD_JOB_UID, jobUid);
  setText(job, CLOUD_JOB_LID, g_sessionLid);
  setText(job, CLOUD_JOB_USER_PROFILE_PROJECT_NAME, g_currentProfileProject);
  hlvContainerSet(job, CLOUD_JOB_NUM_WOL_NODES, g_sessionNumWolNodes);
  hlvContainerSet(job, CLOUD_JOB_FLAGS, 0u);
  setText(job, CLOUD_JOB_SHOT_NAME, ui.comboBoxShotname->currentText().trimmed());
  setText(job, CLOUD_JOB_JOB_ID, ui.lineEditJobId->text().trimmed());
  setText(job, CLOUD_JOB_JOB_DESCRIPTION, ui.lineEditDesc->text().trimmed());
  setText(job, CLOUD_JOB_USER_NAME, g_sessionUserName);
  hlvContainerSet(job, CLOUD_JOB_PRIORITY, ui.comboBoxPriority->currentData().toUInt());
  hlvContainerSet(job, CLOUD_JOB_DELIVERY_METHOD, ui.comboBoxFrameDeliveryMethod->currentData().toUInt());
  setText(job, CLOUD_JOB_POOL, ui.comboBoxRenderingPool->currentText());
  hlvContainerSet(job, CLOUD_JOB_FRAMES_PER_SLICE, ui.lineEditFramesPerNode->text().trimmed().toUInt());
  hlvContainerSet(job, CLOUD_JOB_COLOR_ID, jobColor);
  setText(job, CLOUD_JOB_VM_PROFILE_NAME, ui.comboBoxVmProfiles->currentText());
  setText(job, CLOUD_JOB_VM_INSTANCE_PREFIX, ui.lineEditVmPrefix->text().trimmed());
  hlvContainerSet(job, CLOUD_JOB_VM_CREATION_COUNT, ui.lineEditVmQty->text().trimmed().toUInt());
  setText(job, CLOUD_JOB_VM_POOL, ui.comboBoxRenderingPool->currentText());
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS3, kAssembled);
}

// The page's part of the job. A job needs a page: without one (no
// application, or one whose page is not built yet) it would carry no
// settings and no command line.
bool DialogJobSubmit::fillFromPage(HLV_CONTAINER* job, bool* sceneFileChecked) {
  const JobPageRow* row = jobPageFor(currentAppId);
  if (!row || !currentPage)
    return refuse(kJobSubmit, uiFormat("No job settings page for \"%s\": the job cannot be submitted.",
                                       appTypeDisplayName(currentAppId)));
  *sceneFileChecked = row->sceneFileChecked;
  return row->fillJob(currentPage, job);
}

bool DialogJobSubmit::checkFolders(HLV_CONTAINER* job, bool sceneFileChecked) {
  const QString project = text(job, CLOUD_JOB_USER_PROJECT_FOLDER).trimmed();
  const QString output = text(job, CLOUD_JOB_USER_OUTPUT_DIR).trimmed();
  const QString video = text(job, CLOUD_JOB_VIDEO_OUTPUT_DIR);
  if (!g_serverProjectsAllowed) {
    if (!exists(project)) return refuse(kJobSubmit, "Invalid path: \"Project directory\"");
    if (!exists(output)) return refuse(kJobSubmit, "Invalid path: \"Output directory\"");
  }
  attachFtpProfile(job);
  const uint32_t step = number(job, CLOUD_JOB_STEP_FRAME), perSlice = number(job, CLOUD_JOB_FRAMES_PER_SLICE);
  if (hlvSliceCount(number(job, CLOUD_JOB_START_FRAME), number(job, CLOUD_JOB_END_FRAME), step ? step : 1,
                    perSlice ? perSlice : 1) > kMaxSlices)
    return refuse(kSceneFile, uiFormat("Maximum number of render slices is %u. Please break up job into multiple "
                                       "submissions or increase 'frames-per-slice' setting.",
                                       kMaxSlices));
  const bool serverProject = hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, kServerProject);
  const QString scene = text(job, CLOUD_JOB_SCENE_FILE);
  if (sceneFileChecked && !serverProject && !exists(text(job, CLOUD_JOB_USER_PROJECT_FOLDER) + "/" + scene))
    return refuse(kSceneFile, uiFormat("Scene file '%s' not found in '%s' folder.", utf8(scene).constData(),
                                       utf8(text(job, CLOUD_JOB_USER_PROJECT_FOLDER)).constData()));
  if (!serverProject && !isFolder(text(job, CLOUD_JOB_USER_OUTPUT_DIR)))
    return refuse(windowTitle(), uiFormat("Output directory '%s' is not a folder.",
                                          utf8(text(job, CLOUD_JOB_USER_OUTPUT_DIR)).constData()));
  if (hlvContainerIsSet(job, CLOUD_JOB_VIDEO_OUTPUT_DIR) && !serverProject && !isFolder(video))
    return refuse(windowTitle(), uiFormat("Video output '%s' directory is not a folder.", utf8(video).constData()));
  if (form->comboBoxFrameDeliveryMethod->currentData().toUInt() == DELIVERY_METHOD_VIDEO_ONLY &&
      video.trimmed().isEmpty())
    return refuse(windowTitle(), "Video output directory is not set.");
  if (g_leaseNeedsPreflight && !text(job, CLOUD_JOB_PREFLIGHT_CHECK_EMAIL).contains('@'))
    return refuse(windowTitle(), "For preflight check, please specify email address.");
  return true;
}

bool DialogJobSubmit::checkFrames(HLV_CONTAINER* job) {
  const uint32_t start = number(job, CLOUD_JOB_START_FRAME), end = number(job, CLOUD_JOB_END_FRAME);
  if (start > end) return refuse(windowTitle(), "Invalid start/end frame range.");
  if (!OutputOutsideProject(job)) return refuse(windowTitle(), "Make sure output folder is outside of project folder.");
  if (number(job, CLOUD_JOB_STEP_FRAME) == 0) hlvContainerSet(job, CLOUD_JOB_STEP_FRAME, 1u);
  const uint32_t step = number(job, CLOUD_JOB_STEP_FRAME);
  CStore store;
  hlvContainerSet(job, CLOUD_JOB_FRAMES, store.format("%u-%u (step=%u)", start, end, step));
  if (const QString list = text(job, CLOUD_JOB_FRAME_LIST); !list.isEmpty()) {
    const char* pieces = hlvFrameRangeSplit(utf8(list).constData(), kFramePiece, &store);
    hlvContainerSet(job, CLOUD_JOB_FRAME_LIST, pieces);
    hlvContainerSet(job, CLOUD_JOB_FRAMES, pieces);
  }
  if (g_maxJobFrames && hlvFrameCount(start, end, step) > g_maxJobFrames)
    return refuse(windowTitle(), uiFormat("Maximum frames allowed is '%u'. Please contact RenderFarm administrator.",
                                          g_maxJobFrames));
  const uint32_t leastFrames = form->comboBoxVideoFrameRate->currentData().toUInt();
  if (hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS, kVideo) && (end - start) / step + 1 < leastFrames)
    return refuse(windowTitle(), uiFormat("Video rendering requires are least %u frames.", leastFrames));
  return true;
}

void DialogJobSubmit::attachFtpProfile(HLV_CONTAINER* job) {
  if (number(job, CLOUD_JOB_DELIVERY_METHOD) != DELIVERY_METHOD_FTP_UPLOAD) return;
  hlvContainerPtr profile(submissionFindFtpProfile(form->comboBoxFtpProfiles->currentText()));
  if (!profile) return;
  encodeFtpPassword(profile.get());
  hlvContainerBinarySetCon(job, CLOUD_JOB_FTP_PROFILE, profile.get());
}

HLV_CONTAINER* DialogJobSubmit::AssembleJob() {
  DialogJobSubmitForm& ui = *form;
  if (ui.comboBoxShotname->currentText().trimmed().isEmpty()) {
    refuse(kJobSubmit, "Field: \"Shot name\" is blank.");
    return nullptr;
  }
  if (ui.lineEditJobId->text().trimmed().isEmpty()) {
    refuse(kJobSubmit, "Field: \"Job id\" is blank.");
    return nullptr;
  }
  hlvContainerPtr job(tarvelonContainerCloudJob());
  if (!job) return nullptr;
  HLV_CONTAINER* j = job.get();
  writeForm(j);
  if (const uint32_t nodes = number(j, CLOUD_JOB_VM_CREATION_COUNT); nodes && !confirmNodes(nodes)) return nullptr;
  if (g_fixedRenderQueue) hlvContainerSet(j, CLOUD_JOB_PRIORITY, static_cast<uint32_t>(defaultRenderQueue));
  if (ui.checkBoxPreflight->isChecked()) {
    hlvContainerFlagSet2(j, CLOUD_JOB_FLAGS, kPreflight);
    setText(j, CLOUD_JOB_PREFLIGHT_CHECK_EMAIL, ui.lineEditPreflightEmail->text().trimmed());
  }
  setText(j, CLOUD_JOB_VIDEO_QUALITY, QString::number(ui.horizontalSliderVideoQuality->value()));
  if (const QString video = ui.lineEditVideoPath->text().trimmed(); !video.isEmpty()) {
    setText(j, CLOUD_JOB_VIDEO_OUTPUT_DIR, video);
    setText(j, CLOUD_JOB_VIDEO_FRAME_RATE, ui.comboBoxVideoFrameRate->currentText().trimmed());
    setText(j, CLOUD_JOB_VIDEO_FRAME_RESOLUTION, ui.comboBoxVideoResolution->currentText().trimmed());
    setText(j, CLOUD_JOB_VIDEO_FILE_FORMAT, ui.comboBoxVideoFormat->currentText().trimmed());
    hlvContainerFlagSet2(j, CLOUD_JOB_FLAGS, kVideo);
  }
  if (ui.checkBoxRandomFrames->isChecked()) hlvContainerFlagSet2(j, CLOUD_JOB_FLAGS, kRandomFrames);
  if (g_canImpersonate && ui.comboBoxApplyToCustomer->currentText() != g_sessionStudioName) {
    hlvContainerFlagSet2(j, CLOUD_JOB_FLAGS, kImpersonated);
    setText(j, CLOUD_JOB_IMPERSONATED_CID, g_sessionCid);
    setText(j, CLOUD_JOB_IMPERSONATED_CCL, g_sessionUid);
    setText(j, CLOUD_JOB_IMPERSONATED_CUSTOMER, ui.comboBoxApplyToCustomer->currentText());
  }
  const uint32_t removal = g_jobCompletionOptions ? ui.comboBoxRemovalMethod->currentData().toUInt() : 0;
  hlvContainerSet(j, CLOUD_JOB_REMOVAL_METHOD, removal);
  if (removal == kRemoveAfterHours) hlvContainerSet(j, CLOUD_JOB_QUEUE_REMOVAL_HRS, ui.comboBoxHrs->currentData().toUInt());

  bool sceneFileChecked = true;
  if (!fillFromPage(j, &sceneFileChecked)) return nullptr;
  // A page that names its scenes in its own record (Arnold's ".ass" list)
  // leaves the job's scene file unset: there is no one file to look for.
  if (!hlvContainerIsSet(j, CLOUD_JOB_SCENE_FILE)) sceneFileChecked = false;
  // A server project's folders are the farm's paths: nothing is made here.
  if (!hlvContainerIsFlagSet2(j, CLOUD_JOB_FLAGS2, kServerProject))
    for (HLV_CONTAINER_OID folder : {CLOUD_JOB_USER_OUTPUT_DIR, CLOUD_JOB_VIDEO_OUTPUT_DIR})
      if (const QString path = text(j, folder); !path.isEmpty() && !exists(path)) hlvPathCreate(utf8(path).constData());
  if (!checkFolders(j, sceneFileChecked) || !checkFrames(j)) return nullptr;

  if (ui.checkBoxEmailJobReport->isChecked()) hlvContainerFlagSet2(j, CLOUD_JOB_FLAGS3, kEmailReport);
  if (hlvContainerIsFlagSet2(j, CLOUD_JOB_FLAGS, kTileJob))
    hlvContainerSet(j, CLOUD_JOB_DELIVERY_METHOD, static_cast<uint32_t>(DELIVERY_METHOD_ON_JOB_COMPLETION));
  setText(j, CLOUD_JOB_NOTES, ui.plainTextEditNotes->toPlainText());
  CStore store;
  const char* command = zqvCloudAppRenderCommand(j, &store);
  if (!command) {
    refuse(kJobSubmit, "The render command of the job could not be made: the job cannot be submitted.");
    return nullptr;
  }
  hlvContainerSet(j, CLOUD_JOB_RENDER_COMMAND, command);
  return job.release();
}

void DialogJobSubmit::setButtonsEnabled(bool enabled) {
  for (QPushButton* button : {form->pushButtonSubmit, form->pushButtonSaveProject, form->pushButtonCancel})
    button->setEnabled(enabled);
}

void DialogJobSubmit::on_pushButtonSubmit_clicked() {
  if (editMode) {
    HLV_CONTAINER* job = AssembleJob();
    if (!job) return;
    if (const QString folder = form->comboBoxProjectFolder->currentText(); !folder.isEmpty())
      setText(job, CLOUD_JOB_USER_PROFILE_PROJECT_NAME, folder);
    handOver(&DialogJobSubmit::EditCompleteSignal, job);
    done(1);
    return;
  }
  if (pluginManagerIsAppInstalled(currentAppId)) {
    const QByteArray app = appTypeShortName(currentAppId);
    const char* name = app.constData();
    if (!(g_uiSettingsFlags & SHELL_SETTING_TEMPLATE_SUBMISSIONS)) {
      refuse(windowTitle(), uiFormat("\nRender jobs for this application must be submitted from the installed %s "
                                     "application plugin.\n\n The %s plugin provides advanced features that are not "
                                     "available within the Vantrel.\n\n(To enable, see preferences settings.)\n\n",
                                     name, name));
      return;
    }
    const QString question = uiFormat(
        "\nPlease use the %s application plugin for job submissions.\n\n The %s plugin provides advanced features "
        "that are not available within the Vantrel.\n\n Continue with this job submission ?\n",
        name, name);
    if (uiMessageBox(QMessageBox::Question, this, uiFormat("%s Application Plugin", name), question,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
  }
  setButtonsEnabled(false);
  if (!StartSubmit(false, false)) setButtonsEnabled(true);
}

bool DialogJobSubmit::StartSubmit(bool replaceExisting, bool busyAccepted) {
  if (!g_cloudSession || submitWorker.isRunning()) return false;
  HLV_CONTAINER* job = AssembleJob();
  if (!job) return false;
  if (!hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS3, kNoProfile)) {
    bool keep = true;
    if (loadedJobId.isEmpty() || text(job, CLOUD_JOB_JOB_ID) != loadedJobId)
      keep = uiMessageBox(QMessageBox::Question, this, windowTitle(),
                          "Save job profile on server so it can be resubmitted later ?\n",
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    hlvContainerFlagSetBool(job, CLOUD_JOB_FLAGS2, kKeepProfile, keep);
  }
  submitWorker.start(job, replaceExisting, busyAccepted);
  return true;
}

void DialogJobSubmit::SubmitThreadSlot(HLV_CONTAINER* job, ZQV_CLOUD_STATUS status) {
  submitWorker.claim(job);
  hlvContainerPtr owned(job);
  bool resubmitted = false;
  switch (status) {
    case ZQV_CLOUD_STATUS_OK:
      SaveProfileIfRequested(job);
      owned.reset();
      setButtonsEnabled(true);
      done(1);
      return;
    case ZQV_CLOUD_STATUS_DUPLICATE_QUEUE_JOB_ID:
      if (uiMessageBox(QMessageBox::Question, this, "Duplicate job id", "Job id already exists. Replace existing?\n",
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        resubmitted = StartSubmit(true, false);
      break;
    case ZQV_CLOUD_STATUS_SERVER_TOO_BUSY_WARNING:
      if (uiMessageBox(QMessageBox::Question, this, windowTitle(),
                       "The render farm is extremely busy at the moment. You may submit your job but it may be "
                       "queued for a while. It's recommended that you try again later.\n\nContinue with your job "
                       "submission ?\n",
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        resubmitted = StartSubmit(true, true);
      break;
    default:
      uiShowServiceStatus(kJobSubmit, status, 0, QString(), this);
      break;
  }
  // A second submission under way keeps them off until its own answer.
  if (!resubmitted) setButtonsEnabled(true);
}

bool DialogJobSubmit::SaveProfileIfRequested(HLV_CONTAINER* job) {
  if (!hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, kKeepProfile)) return true;
  hlvContainerSet(job, CLOUD_JOB_SUBMIT_TIME, hlvTimeSeconds());
  HLV_CONTAINER* copy = _hlvContainerDup(job);
  if (!copy) return true;
  dropFtpPassword(copy);
  handOver(&DialogJobSubmit::SaveProjectProfileSignal, copy);
  return true;
}

void DialogJobSubmit::on_pushButtonSaveProject_clicked() {
  setButtonsEnabled(false);
  hlvContainerPtr job(AssembleJob());
  setButtonsEnabled(true);
  if (!job) return;
  hlvContainerFlagSet2(job.get(), CLOUD_JOB_FLAGS2, kKeepProfile);
  SaveProfileIfRequested(job.get());
  done(1);
}

void DialogJobSubmit::on_pushButtonShowRenderCommand_clicked() {
  hlvContainerPtr job(AssembleJob());
  if (!job) return;
  CStore store;
  const char* command = zqvCloudAppRenderCommand(job.get(), &store);
  uiMessageBox(QMessageBox::Information, this, "Render command", QString::fromUtf8(command ? command : ""),
               QMessageBox::Ok);
}
