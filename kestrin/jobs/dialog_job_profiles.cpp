#include "kestrin/jobs/dialog_job_profiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "cloudapi/core/job_profiles.h"
#include "cloudapi/core/submit_job.h"
#include "halvex/container/container_list.h"
#include "halvex/core/frames.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/jobs/dialog_project_copy_move.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/jobs/job_display.h"
#include "kestrin/jobs/job_profile_store.h"
#include "kestrin/jobs/job_workers.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/shell_seams.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/project_names.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon-ui/render/service_status.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"

namespace {

const char* const kShotModeValue = "ProjectShotMode";
const char* const kRecentValue = "JobProfileRecent";
const char* const kLastProjectValue = "LastProject";
const char* const kNoProjectFolder = "No project folder selected !!";
const char* const kUnsupported =
    "Application selection not supported by render farm service. Please contact administrator.";

// Flags and Flags2 bits of a second sending.
constexpr uint32_t kReplaceExisting = 0x10, kNoSameOutput = 0x8, kSubmitted = 0x80, kBusyAccepted = 0x8;

enum ColumnIn { kBoth, kTableOnly, kTreeOnly };
struct ProfileColumn {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
  ColumnIn in;
};
const ProfileColumn kColumns[] = {
    {CLOUD_JOB_FLAGS, "", 0x32, kTableOnly},
    {CLOUD_JOB_JOB_ID, "Job Identifier", 0x21, kTableOnly},
    {CLOUD_JOB_JOB_ID, "Scene name/Job Identifier", 0x21, kTreeOnly},
    {CLOUD_JOB_APPLICATION_PROFILE, "Application Profile", 0x21, kBoth},
    {CLOUD_JOB_SUBMIT_TIME, "Submit Time", 0x50, kBoth},
    {CLOUD_JOB_SCENE_FILE, "Scene File", 0x41, kBoth},
    {CLOUD_JOB_JOB_DESCRIPTION, "Description", 0x01, kBoth},
    {CLOUD_JOB_FRAMES, "Frames", 0x42, kBoth},
    {CLOUD_JOB_FRAMES_PER_SLICE, "Frames Per Node", 0x52, kBoth},
    {CLOUD_JOB_PRIORITY, "Render Queue", 0x52, kBoth},
    {CLOUD_JOB_POOL, "Pool", 0x02, kBoth},
    {CLOUD_JOB_DELIVERY_METHOD, "Delivery Method", 0x50, kBoth},
    {CLOUD_JOB_USER_PROJECT_FOLDER, "Project Folder", 0x41, kBoth},
    {CLOUD_JOB_USER_OUTPUT_DIR, "Output Folder", 0x41, kBoth},
};

struct MenuRow {
  int id;
  const char* text;
  bool separatorBefore;
};
const MenuRow kMenu[] = {
    {DialogJobProfiles::kMenuSubmit, "Submit ...", false},
    {DialogJobProfiles::kMenuNew, "New ...", true},
    {DialogJobProfiles::kMenuEdit, "Edit ...", false},
    {DialogJobProfiles::kMenuCopy, "Copy ...", true},
    {DialogJobProfiles::kMenuMove, "Move ...", false},
    {DialogJobProfiles::kMenuRemove, "Remove ...", true},
    {DialogJobProfiles::kMenuLoadThumbnails, "Load thumbnails ...", true},
    {DialogJobProfiles::kMenuOpenProjectFolder, "Open Project folder ...", true},
    {DialogJobProfiles::kMenuOpenOutputFolder, "Open Output folder ...", false},
    {DialogJobProfiles::kMenuDeleteProject, "Delete current project ...", true},
    {DialogJobProfiles::kMenuFormatToServer, "Format to server ...", true},
    {DialogJobProfiles::kMenuSelectColumns, "Select Columns...", true},
};

struct AgeChoice {
  const char* text;
  uint32_t seconds;
};
const AgeChoice kAges[] = {{"All", 0},           {"24 hours", 86400},   {"2 days", 172800},   {"3 days", 259200},
                           {"1 week", 604800},   {"2 weeks", 1209600}, {"3 weeks", 1814400}};

QString text(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) { return uiContainerText(job, oid); }

void setText(HLV_CONTAINER* job, HLV_CONTAINER_OID oid, const QString& value) {
  hlvContainerSet(job, oid, value.toUtf8().constData());
}

bool sameCustomer(HLV_CONTAINER* job) { return text(job, CLOUD_JOB_CID).compare(g_sessionCid, Qt::CaseInsensitive) == 0; }

bool renderQueueEnabled(HLV_CONTAINER* job) {
  const uint32_t queue = jobsNumber(job, CLOUD_JOB_PRIORITY);
  return queue < 32 && (g_renderQueueMask >> queue) & 1u;
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
  auto* layout = new QHBoxLayout;
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return layout;
}

bool yes(QWidget* parent, const QString& title, const QString& question) {
  return uiMessageBox(QMessageBox::Information, parent, title, question, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace

struct DialogJobProfiles::SelectionCounts {
  int selected = 0, groups = 0, containers = 0, own = 0, foreign = 0;
};

DialogJobProfiles::DialogJobProfiles(QWidget* parent) : QDialog(parent) {
  buildForm();
  checkBoxListProjectByShot->setText(shellTranslated("List by shot"));
  restoreShotMode();
  pushButtonNewJob->hide();
  fillFilters();
  setUpViews();
  connectAll();
  saveThread_.startSaving();
  conditionTimer_->start(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_JOBS_PROFILES_CONDITION_MS))));
  UpdateConditionSlot();
  RequestProjectList();
  projectsThread_.start(QThread::InheritPriority);
  uiTranslateDialog(this);
}

DialogJobProfiles::~DialogJobProfiles() {
  conditionTimer_->stop();
  saveThread_.stopSaving();
  saveThread_.wait();
  copyMoveThread_.wait();
  submitThread_.wait();
  projectsThread_.wait();
  for (JobProfilesThread& worker : workers_) worker.wait();
}

void DialogJobProfiles::buildForm() {
  setObjectName("DialogJobProfiles");
  setWindowTitle("My Job Profiles");
  resize(1100, 420);
  setStyleSheet(kJobsDialogStyle);
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  comboBoxProject = uiNamedWidget<QComboBox>("comboBoxProject", this);
  comboBoxProject->setMinimumWidth(200);
  pushButtonNewJob = uiNamedWidget<QPushButton>("pushButtonNewJob", "New job", this);
  pushButtonSubmitJob = uiNamedWidget<QPushButton>("pushButtonSubmitJob", "Submit Selected", this);
  QHBoxLayout* top = row({uiNamedWidget<QLabel>("labelProject", "Project:", this), comboBoxProject,
                          uiNamedWidget<QPushButton>("pushButtonNewProject", "New project", this), pushButtonNewJob,
                          pushButtonSubmitJob, uiNamedWidget<QPushButton>("pushButtonRefresh", "Refresh", this)});
  top->addStretch(1);
  layout->addLayout(top);

  tableViewProjects = uiNamedWidget<QTableView>("tableViewProjects", this);
  treeViewProjects = uiNamedWidget<QTreeView>("treeViewProjects", this);
  layout->addLayout(row({tableViewProjects, treeViewProjects}), 1);

  checkBoxListProjectByShot = uiNamedWidget<QCheckBox>("checkBoxListProjectByShot", this);
  comboBoxRecent = uiNamedWidget<QComboBox>("comboBoxRecent", this);
  comboBoxRecent->setMinimumWidth(100);
  comboBoxTemplate = uiNamedWidget<QComboBox>("comboBoxTemplate", this);
  comboBoxTemplate->setMinimumWidth(200);
  lineEditProjectFilter = uiNamedWidget<QLineEdit>("lineEditProjectFilter", this);
  lineEditProjectFilter->setFixedWidth(200);
  labelSelectionStatus = uiNamedWidget<QLabel>("labelSelectionStatus", "Selection: ", this);
  QHBoxLayout* bottom =
      row({checkBoxListProjectByShot, uiNamedWidget<QLabel>("labelRecent", "Recent: ", this), comboBoxRecent,
           uiNamedWidget<QLabel>("labelTemplate", "Application:", this), comboBoxTemplate,
           uiNamedWidget<QLabel>("labelProjectFilter", "Filter:", this), lineEditProjectFilter,
           uiNamedWidget<QPushButton>("pushButtonClearProjectFilter", "Clear", this)});
  bottom->addStretch(1);
  bottom->addWidget(labelSelectionStatus);
  layout->addLayout(bottom);
  QMetaObject::connectSlotsByName(this);
}

void DialogJobProfiles::restoreShotMode() {
  const int64_t stored = hlvRegistryGetValue(g_registryRoot, kShotModeValue);
  const bool byShot = stored != 0;  // 1 when absent
  checkBoxListProjectByShot->setChecked(byShot);
  if (g_cloudSession) {
    treeViewProjects->setVisible(byShot);
    tableViewProjects->setVisible(!byShot);
  }
  emptyViews();
  hlvRegistrySetValue(g_registryRoot, kShotModeValue, byShot ? 1u : 0u);
  LoadProjectJobs();
}

void DialogJobProfiles::fillFilters() {
  for (const AgeChoice& age : kAges) comboBoxRecent->addItem(age.text, age.seconds);
  const int64_t recent = hlvRegistryGetValue(g_registryRoot, kRecentValue);
  comboBoxRecent->setCurrentIndex(recent > 0 && recent < comboBoxRecent->count() ? static_cast<int>(recent) : 0);
  comboBoxTemplate->addItem("<all>", 0u);
  comboBoxTemplate->setCurrentIndex(0);
}

void DialogJobProfiles::setUpViews() {
  profiles_.SetColumnFile(g_settingsFolder + "/common_projects_cols.dat");
  for (const ProfileColumn& column : kColumns) {
    if (column.in != kTableOnly) profiles_.tree.AddColumn(column.key, column.title, "", column.flags);
    if (column.in != kTreeOnly) profiles_.table.AddColumn(column.key, column.title, "", column.flags);
  }
  profiles_.tree.SetupView(CLOUD_JOB_JOB_ID, CLOUD_JOB_SHOT_NAME, treeViewProjects, jobTreeRowData, this);
  profiles_.tree.groupCallback = jobShotSummary;
  treeViewProjects->header()->resizeSection(0, 250);
  profiles_.table.SetupView(CLOUD_JOB_JOB_ID, tableViewProjects, jobTableRowData, this);
  profiles_.table.SortByKey(CLOUD_JOB_SUBMIT_TIME, Qt::DescendingOrder);
  for (const MenuRow& item : kMenu) {
    if (item.separatorBefore) profiles_.AddTreeMenuSeparator();
    profiles_.AddTreeMenuItem(item.id, item.text, 2);
  }
  profiles_.CopyMenuToTable();
}

void DialogJobProfiles::connectAll() {
  connect(comboBoxProject, &QComboBox::currentTextChanged, this, &DialogJobProfiles::currentProjectChanged);
  connect(lineEditProjectFilter, &QLineEdit::textChanged, this, &DialogJobProfiles::LoadProjectJobs);
  connect(comboBoxTemplate, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobProfiles::LoadProjectJobs);
  connect(comboBoxRecent, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobProfiles::on_recentCurrentIndexChanged);
  connect(checkBoxListProjectByShot, &QCheckBox::clicked, this, &DialogJobProfiles::setListProjectByShotModeSlot);
  connect(&profiles_.tree, &CTreeViewModel::MenuEnable, this, &DialogJobProfiles::MenuEnableProjects);
  connect(&profiles_.table, &CTableViewModel::MenuEnable, this, &DialogJobProfiles::MenuEnableProjects);
  connect(&profiles_.tree, &CTreeViewModel::MenuEvent, this, &DialogJobProfiles::MenuEventProjects);
  connect(&profiles_.table, &CTableViewModel::MenuEvent, this, &DialogJobProfiles::MenuEventProjects);
  for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{tableViewProjects, treeViewProjects}) {
    connect(view, &QAbstractItemView::clicked, this, &DialogJobProfiles::clickedProject);
    connect(view, &QAbstractItemView::doubleClicked, this, &DialogJobProfiles::doubleClickedProject);
  }
  connect(&saveThread_, &JobSaveProfileThread::UpdateJobProfilesSignal, this, &DialogJobProfiles::LoadProjectJobs);
  connect(&copyMoveThread_, &JobProfilesCopyMoveThread::JobProfilesCopyMoveThreadSignal, this,
          &DialogJobProfiles::on_pushButtonRefresh_clicked);
  connect(&submitThread_, &SubmitFromPathThread::SubmitFromPathThreadSignal, this,
          &DialogJobProfiles::SubmitFromPathThreadSlot);
  for (JobProfilesThread& worker : workers_)
    connect(&worker, &JobProfilesThread::JobProfilesThreadSignal, this, &DialogJobProfiles::JobProfilesThreadSlot);
  conditionTimer_ = new QTimer(this);
  connect(conditionTimer_, &QTimer::timeout, this, &DialogJobProfiles::UpdateConditionSlot);
}

bool DialogJobProfiles::workersIdle() const {
  return std::none_of(workers_.begin(), workers_.end(), [](const JobProfilesThread& w) { return w.isRunning(); });
}

bool DialogJobProfiles::listByShot() const { return checkBoxListProjectByShot->isChecked(); }

bool DialogJobProfiles::giveCommand(CLOUD_JOB_PROFILE_CMD command, const QString& project,
                                    const QStringList& jobIds) {
  for (JobProfilesThread& worker : workers_) {
    if (worker.isRunning()) continue;
    worker.command = command;
    worker.project = project;
    worker.jobIds = jobIds;
    worker.start(QThread::InheritPriority);
    return true;
  }
  return false;
}

// --- interfaces --------------------------------------------------------------

void DialogJobProfiles::ResetFilters() {
  comboBoxProject->clear();
  comboBoxTemplate->clear();
  comboBoxTemplate->addItem("<all>", 0u);
  comboBoxTemplate->setCurrentIndex(0);
  emptyViews();
}

void DialogJobProfiles::RequestProjectList() { giveCommand(CLOUD_JOB_PROFILE_CMD_LIST_PROJECTS, QString()); }

void DialogJobProfiles::SaveProjectProfileSlot(HLV_CONTAINER* job) { saveThread_.append(job); }

void DialogJobProfiles::EditCompleteSlot(HLV_CONTAINER* job) { saveThread_.append(job); }

void DialogJobProfiles::LoadProjectJobs() {
  const QString project = comboBoxProject->currentText();
  if (refillingProjects_ || project.isEmpty() || project == kNoProjectsDefined) return;
  giveCommand(CLOUD_JOB_PROFILE_CMD_LOAD_PROJECT, project);
}

// --- worker results ------------------------------------------------------------

void DialogJobProfiles::JobProfilesThreadSlot(CLOUD_JOB_PROFILE_CMD command, HLV_CONTAINER* result) {
  for (JobProfilesThread& worker : workers_) worker.results.claim(result);
  switch (command) {
    case CLOUD_JOB_PROFILE_CMD_LIST_PROJECTS:
      fillProjectList(result);
      break;
    case CLOUD_JOB_PROFILE_CMD_MAKE_PROJECT:
      LoadProjectJobs();
      break;
    case CLOUD_JOB_PROFILE_CMD_DELETE_PROFILES:
    case CLOUD_JOB_PROFILE_CMD_LOAD_PROJECT:
      showProject(result);
      break;
    default:
      break;
  }
  hlvContainerFree(result);
}

void DialogJobProfiles::fillProjectList(HLV_CONTAINER* list) {
  if (!list) return;
  refillingProjects_ = true;
  comboBoxProject->clear();
  comboBoxProject->addItems(text(list, JOB_PROFILE_REQUEST_PROJECT).split(',', Qt::SkipEmptyParts));
  uiSortComboBox(comboBoxProject);
  if (comboBoxProject->count() == 0) comboBoxProject->addItem(kNoProjectsDefined);
  refillingProjects_ = false;
  g_currentProfileProject = comboBoxProject->currentText();
  if (!lastProjectRestored_ && !g_lastProject.isEmpty()) {
    const int index = comboBoxProject->findText(g_lastProject, Qt::MatchFixedString);
    if (index >= 0) comboBoxProject->setCurrentIndex(index);
    lastProjectRestored_ = true;
  }
  LoadProjectJobs();
}

void DialogJobProfiles::noteApplication(uint32_t application) {
  const QString name = uiApplicationName(application);
  if (comboBoxTemplate->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
  const QSignalBlocker quiet(comboBoxTemplate);
  comboBoxTemplate->addItem(uiApplicationIcon(application), name, uiApplicationId(name));
  uiSortComboBox(comboBoxTemplate);
}

bool DialogJobProfiles::keepProfile(HLV_CONTAINER* job, uint32_t application, uint32_t age, const QString& filter) {
  if (!filter.isEmpty() && !text(job, CLOUD_JOB_JOB_ID).toLower().contains(filter.toLower())) return false;
  if (application != 0 && application != jobsNumber(job, CLOUD_JOB_TEMPLATE_ID)) return false;
  if (age != 0) {
    const int64_t oldest = static_cast<int64_t>(shellNowSeconds()) - age;
    if (static_cast<int64_t>(jobsNumber(job, CLOUD_JOB_SUBMIT_TIME)) < oldest) return false;
  }
  return true;
}

void DialogJobProfiles::showProject(HLV_CONTAINER* result) {
  hlvContainerListPtr list(result ? hlvContainerBinaryTableGet(result, JOB_PROFILE_REQUEST_PROFILES) : nullptr);
  if (result) shotNames_.clear();
  if (!list) {
    emptyViews();
    return;
  }
  const uint32_t application = comboBoxTemplate->currentData().toUInt();
  const uint32_t age = comboBoxRecent->currentData().toUInt();
  const QString filter = lineEditProjectFilter->text().trimmed();
  if (hlvListLock(list.get())) {
    HLV_LIST_POS cursor = nullptr;
    while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(list.get(), &cursor))) {
      noteApplication(jobsNumber(job, CLOUD_JOB_TEMPLATE_ID));
      if (!keepProfile(job, application, age, filter)) {
        hlvListRemoveCurrent(list.get(), &cursor);
        hlvContainerFree(job);
        continue;
      }
      const QString shot = text(job, CLOUD_JOB_SHOT_NAME);
      if (!shotNames_.contains(shot)) shotNames_ << shot;
    }
    hlvListUnlock(list.get());
  }
  std::sort(shotNames_.begin(), shotNames_.end());
  emptyViews();
  profiles_.UpdateContainerList(listByShot(), list.get());
}

void DialogJobProfiles::SubmitFromPathThreadSlot(HLV_CONTAINER* job, ZQV_CLOUD_STATUS status) {
  submitThread_.results.claim(job);
  hlvContainerPtr owned(job);
  if (status == ZQV_CLOUD_STATUS_OK) {
    LoadProjectJobs();
    return;
  }
  if (!job) return;
  if (status == ZQV_CLOUD_STATUS_DUPLICATE_QUEUE_JOB_ID) {
    if (!yes(this, windowTitle(),
             QString("Job id '%1' already exists. Replace existing?\n").arg(text(job, CLOUD_JOB_JOB_ID))))
      return;
    hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, kReplaceExisting);
    hlvContainerFlagSetBool(job, CLOUD_JOB_FLAGS, kNoSameOutput,
                            (g_uiSettingsFlags & SHELL_SETTING_PREVENT_SAME_FOLDERS) != 0);
    sendAgain(job);
    return;
  }
  if (status == ZQV_CLOUD_STATUS_SERVER_TOO_BUSY_WARNING) {
    if (!yes(this, windowTitle(),
             "The render farm is extremely busy at the moment. You may submit your job but it may be queued for a "
             "while. It's recommended that you try again later.\n\nContinue with your job submission ?\n"))
      return;
    hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS2, kBusyAccepted);
    sendAgain(job);
    return;
  }
  uiShowServiceStatus("Job submit", status, 0, QString(), this);
}

void DialogJobProfiles::sendAgain(HLV_CONTAINER* job) {
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, kSubmitted);
  const ShellSessionCopy session = shellSessionCopy();
  zqvCloudAddJob(session.host(), session.port(), job);
}

// --- view controls ---------------------------------------------------------------

void DialogJobProfiles::currentProjectChanged(const QString& name) {
  lineEditProjectFilter->clear();
  if (refillingProjects_ || name.isEmpty()) return;
  emptyViews();
  g_currentProfileProject = name;
  g_lastProject = name;
  hlvRegistrySetString(g_registryRoot, kLastProjectValue, name.toUtf8().constData());
  LoadProjectJobs();
}

void DialogJobProfiles::setListProjectByShotModeSlot(bool byShot) {
  if (g_cloudSession) {
    treeViewProjects->setVisible(byShot);
    tableViewProjects->setVisible(!byShot);
  }
  emptyViews();
  hlvRegistrySetValue(g_registryRoot, kShotModeValue, byShot ? 1u : 0u);
  LoadProjectJobs();
}

void DialogJobProfiles::on_recentCurrentIndexChanged(int index) {
  hlvRegistrySetValue(g_registryRoot, kRecentValue, static_cast<uint32_t>(std::max(index, 0)));
  LoadProjectJobs();
}

void DialogJobProfiles::on_pushButtonClearProjectFilter_clicked() {
  lineEditProjectFilter->clear();
  LoadProjectJobs();
}

void DialogJobProfiles::on_pushButtonRefresh_clicked() {
  zqvCloudJobProfileCacheRemove(nullptr, 0, g_sessionCid.toUtf8().constData(), g_sessionUid.toUtf8().constData(),
                                g_currentProfileProject.toUtf8().constData());
  LoadProjectJobs();
}

void DialogJobProfiles::clickedProject(const QModelIndex&) {
  uint32_t jobs = 0, frames = 0;
  for (HLV_CONTAINER* job : selectedProfiles()) {
    ++jobs;
    frames += hlvFrameCount(jobsNumber(job, CLOUD_JOB_START_FRAME), jobsNumber(job, CLOUD_JOB_END_FRAME),
                            jobsNumber(job, CLOUD_JOB_STEP_FRAME));
  }
  labelSelectionStatus->setText(QString("Selection: Jobs: %1  Frames: %2").arg(jobs).arg(frames));
}

void DialogJobProfiles::doubleClickedProject(const QModelIndex&) { editSelected(); }

void DialogJobProfiles::UpdateConditionSlot() {
  submissionAllowed_ = g_currentProfileProject != kNoProjectsDefined && g_creditsAvailable &&
                       !submitThread_.isRunning() && g_cloudSession && !g_sessionLid.isEmpty() &&
                       g_renderQueueMask != 0;
  for (QPushButton* button : {pushButtonSubmitJob, pushButtonNewJob}) {
    button->setEnabled(submissionAllowed_);
    button->setVisible(submissionAllowed_);
  }
}

void DialogJobProfiles::on_pushButtonNewProject_clicked() {
  DialogProjectNew dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QString name = dialog.projectName.trimmed().toUpper();
  if (!giveCommand(CLOUD_JOB_PROFILE_CMD_MAKE_PROJECT, name)) return;
  comboBoxProject->addItem(name);
  comboBoxProject->setCurrentIndex(comboBoxProject->findText(name, Qt::MatchFixedString));
  g_currentProfileProject = name;
}

void DialogJobProfiles::on_pushButtonNewJob_clicked() { newJob(); }

void DialogJobProfiles::on_pushButtonSubmitJob_clicked() { submitSelected(); }

// --- the context menu ------------------------------------------------------------

QList<HLV_CONTAINER*> DialogJobProfiles::selectedProfiles() const {
  QList<HLV_CONTAINER*> jobs;
  const bool tree = listByShot();
  for (const QModelIndex& index : profiles_.GetSelectedRows(tree))
    if (HLV_CONTAINER* job = profiles_.GetContainer(tree, index)) jobs << job;
  return jobs;
}

DialogJobProfiles::SelectionCounts DialogJobProfiles::countSelection() const {
  SelectionCounts counts;
  const bool tree = listByShot();
  for (const QModelIndex& index : profiles_.GetSelectedRows(tree)) {
    ++counts.selected;
    if (profiles_.IsGroupIndex(tree, index)) ++counts.groups;
    HLV_CONTAINER* job = profiles_.GetContainer(tree, index);
    if (!job) continue;
    ++counts.containers;
    if (sameCustomer(job) && renderQueueEnabled(job)) ++counts.own;
    if (!sameCustomer(job)) ++counts.foreign;
  }
  return counts;
}

void DialogJobProfiles::MenuEnableProjects(int id, bool* enabled, bool* shown) {
  if (id == kMenuLoadThumbnails) *shown = (g_uiSettingsFlags & 0x4) != 0;
  if (id == kMenuSelectColumns) {
    *enabled = *shown = true;
    return;
  }
  if (!g_cloudSession) {
    *enabled = false;
    return;
  }
  const SelectionCounts c = countSelection();
  const bool plain = c.selected > 0 && c.groups == 0;
  const bool project = g_currentProfileProject != kNoProjectsDefined;
  const bool lease = !g_sessionLid.isEmpty();
  switch (id) {
    case kMenuSubmit:
      *enabled = plain && submissionAllowed_ && c.containers > 0 && c.containers == c.own;
      break;
    case kMenuNew:
      *enabled = lease && project;
      break;
    case kMenuEdit:
      *enabled = lease && plain && c.containers > 0;
      break;
    case kMenuCopy:
    case kMenuMove:
    case kMenuRemove:
    case kMenuOpenProjectFolder:
    case kMenuOpenOutputFolder:
      *enabled = plain;
      break;
    case kMenuLoadThumbnails:
      *enabled = c.containers == 1;
      break;
    case kMenuDeleteProject:
      *enabled = project;
      break;
    case kMenuFormatToServer:
      *enabled = plain && c.containers > 0 && c.containers == c.foreign;
      break;
    default:
      break;
  }
}

void DialogJobProfiles::MenuEventProjects(int id) {
  switch (id) {
    case kMenuSubmit:
      submitSelected();
      break;
    case kMenuNew:
      newJob();
      break;
    case kMenuEdit:
      editSelected();
      break;
    case kMenuCopy:
    case kMenuMove:
      copyOrMoveSelected(id == kMenuMove);
      break;
    case kMenuRemove:
      removeSelected();
      break;
    case kMenuDeleteProject:
      deleteCurrentProject();
      break;
    case kMenuOpenProjectFolder:
    case kMenuOpenOutputFolder:
      for (HLV_CONTAINER* job : selectedProfiles())
        uiOpenPath(text(job, id == kMenuOpenProjectFolder ? CLOUD_JOB_USER_PROJECT_FOLDER : CLOUD_JOB_USER_OUTPUT_DIR));
      break;
    case kMenuFormatToServer:
      formatSelectedToServer();
      break;
    case kMenuSelectColumns:
      profiles_.SelectColumns(listByShot());
      break;
    default:
      break;
  }
}

bool DialogJobProfiles::applicationSupported(HLV_CONTAINER* job) const {
  const uint32_t application = jobsNumber(job, CLOUD_JOB_TEMPLATE_ID);
  for (const QString& entry : g_appProfileList.split(',', Qt::SkipEmptyParts)) {
    const int colon = entry.indexOf(':');
    if (colon >= 0 && uiApplicationId(entry.mid(colon + 1)) == application) return true;
  }
  return false;
}

bool DialogJobProfiles::submittable(HLV_CONTAINER* job) const {
  if (!applicationSupported(job)) {
    uiMessageBox(QMessageBox::Information, const_cast<DialogJobProfiles*>(this), windowTitle(), kUnsupported);
    return false;
  }
  return sameCustomer(job) && renderQueueEnabled(job);
}

void DialogJobProfiles::submitSelected() {
  if (g_currentProfileProject.isEmpty()) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), kNoProjectFolder);
    return;
  }
  hlvContainerListPtr copies(hlvContainerListCreate());
  for (HLV_CONTAINER* job : selectedProfiles())
    if (submittable(job)) hlvListAdd(copies.get(), _hlvContainerDup(job));
  if (submitThread_.isRunning() || hlvListCount(copies.get()) == 0) return;
  hlvContainerListDestroy(submitThread_.profiles);
  submitThread_.profiles = copies.release();
  submitThread_.start(QThread::InheritPriority);
}

void DialogJobProfiles::newJob() {
  if (g_currentProfileProject.isEmpty()) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), kNoProjectFolder);
    return;
  }
  if (g_appProfileList.isEmpty()) return;
  DialogJobSubmit dialog(pushButtonSubmitJob->isEnabled(), shotNames_, g_appProfileList.split(','), nullptr, this);
  if (dialog.exec() == QDialog::Accepted) LoadProjectJobs();
}

void DialogJobProfiles::editSelected() {
  if (g_appProfileList.isEmpty()) return;
  for (HLV_CONTAINER* job : selectedProfiles()) {
    if (!applicationSupported(job)) {
      uiMessageBox(QMessageBox::Information, this, windowTitle(), kUnsupported);
      continue;
    }
    auto* dialog =
        new DialogJobSubmit(pushButtonSubmitJob->isEnabled(), shotNames_, g_appProfileList.split(','), job, this);
    dialog->setWindowTitle(text(job, CLOUD_JOB_JOB_ID));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
  }
}

void DialogJobProfiles::copyOrMoveSelected(bool move) {
  if (copyMoveThread_.isRunning() || comboBoxProject->count() < 2) return;
  QStringList projects;
  for (int i = 0; i < comboBoxProject->count(); ++i) projects << comboBoxProject->itemText(i);
  DialogProjectCopyMove dialog(g_currentProfileProject, move, projects, this);
  if (dialog.exec() != QDialog::Accepted) return;
  HLV_LIST* copies = hlvContainerListCreate();
  for (HLV_CONTAINER* job : selectedProfiles()) hlvListAdd(copies, _hlvContainerDup(job));
  hlvContainerListDestroy(copyMoveThread_.profiles);
  copyMoveThread_.profiles = copies;
  copyMoveThread_.sourceProject = g_currentProfileProject;
  copyMoveThread_.targetProject = dialog.targetProject;
  copyMoveThread_.move = move;
  copyMoveThread_.start(QThread::InheritPriority);
}

void DialogJobProfiles::removeSelected() {
  const QList<HLV_CONTAINER*> jobs = selectedProfiles();
  if (profiles_.GetSelectedRows(listByShot()).isEmpty() || !yes(this, "Remove Jobs", "Remove selected jobs ?")) return;
  QStringList jobIds;
  for (HLV_CONTAINER* job : jobs) jobIds << text(job, CLOUD_JOB_JOB_ID);
  if (!jobIds.isEmpty()) giveCommand(CLOUD_JOB_PROFILE_CMD_DELETE_PROFILES, g_currentProfileProject, jobIds);
}

void DialogJobProfiles::deleteCurrentProject() {
  if (!yes(this, "Remove project", "Remove the current project and all job profiles?")) return;
  QString typed;
  if (!uiTextInput(this, "Remove project", "\nAre you sure?  If so, type in \"Yes\".\n", typed) || typed.isEmpty() ||
      !typed.contains("Yes"))
    return;
  if (!giveCommand(CLOUD_JOB_PROFILE_CMD_DELETE_PROJECT, comboBoxProject->currentText())) return;
  comboBoxProject->removeItem(comboBoxProject->currentIndex());
  emptyViews();
}

void DialogJobProfiles::formatSelectedToServer() {
  for (HLV_CONTAINER* job : selectedProfiles()) {
    setText(job, CLOUD_JOB_CID, g_sessionCid);
    setText(job, CLOUD_JOB_USER_PROFILE_PROJECT_NAME, g_currentProfileProject);
    profileStoreSave(job, g_currentProfileProject);
  }
  (listByShot() ? static_cast<QAbstractItemView*>(treeViewProjects) : tableViewProjects)->viewport()->update();
}
