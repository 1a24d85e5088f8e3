// The dialog's form: construction, loading a job record, the application
// switch and the slots that only change the form. Assembly and submission:
// job_assembly.cpp.
#include "kestrin/submission/dialog_job_submit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <iterator>

#include "halvex/container/container.h"
#include "halvex/core/list.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "kestrin/pages/job_page.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/file_pickers.h"
#include "kestrin/submission/dialog_job_submit_form.h"
#include "kestrin/submission/job_pages.h"
#include "kestrin/submission/submission_seams.h"
#include "tarvelon-ui/common/colors.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/render/render_pools.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/names/app_types.h"
#include "tarvelon/names/names.h"

namespace {

constexpr char kGeometryName[] = "DialogJobSubmit";
constexpr uint32_t kEditMode = 0x20000, kEditSubmits = 0x400000;  // Flags2
constexpr uint32_t kPreflight = 4, kRandomFrames = 256, kImpersonated = 512;  // Flags
constexpr uint32_t kEmailReport = 32;                                          // Flags3

constexpr const char* kVideoSizes[] = {
    "sqcif(128x96)",   "qcif(176x144)",   "cif(352x288)",      "4cif(704x576)",      "16cif(1408x1152)",
    "qqvga(160x120)",  "qvga(320x240)",   "vga(640x480)",      "svga(800x600)",      "xga(1024x768)",
    "uxga(1600x1200)", "qxga(2048x1536)", "sxga(1280x1024)]",  "qsxga(2560x2048)",   "hsxga(5120x4096)",
    "wvga(852x480)",   "wxga(1366x768)",  "wsxga(1600x1024)",  "wuxga(1920x1200)",   "woxga(2560x1600)",
    "wqsxga(3200x2048)", "wquxga(3840x2400)", "whsxga(6400x4096)", "whuxga(7680x4800)", "cga(320x200)",
    "ega(640x350)",    "hd480(852x480)",  "hd720(1280x720)",   "hd1080(1920x1080)",
};

// Frame rates and the least number of frames a video at that rate needs.
struct FrameRate {
  const char* text;
  uint32_t leastFrames;
};
constexpr FrameRate kFrameRates[] = {{"10 fps", 10}, {"15 fps", 15}, {"24 fps", 24},   {"25 fps", 25},
                                     {"29.97 fps", 30}, {"30 fps", 30}, {"60 fps", 60}};

constexpr const char* kVideoFormats[] = {"mkv", "mp4", "mov", "mp4"};

struct RemovalItem {
  const char* text;
  uint32_t method;
};
constexpr RemovalItem kRemovalMethods[] = {{"Remove from job queue", 0},
                                           {"Leave in job queue", 1},
                                           {"Leave in job queue for N hrs", 2},
                                           {"Restart job", 3}};
constexpr uint32_t kRestartJob = 3, kRemoveAfterHours = 2, kMaxRemovalHours = 47;

// The delivery methods offered when the farm names none.
constexpr DELIVERY_METHOD kDefaultDeliveryMethods[] = {DELIVERY_METHOD_ON_JOB_COMPLETION,
                                                       DELIVERY_METHOD_ON_FRAME_COMPLETION,
                                                       DELIVERY_METHOD_MANUAL_DOWNLOAD, DELIVERY_METHOD_FTP_DOWNLOAD,
                                                       DELIVERY_METHOD_NO_DOWNLOAD};
constexpr uint32_t kDeliveryMethodCount = 10;

constexpr char kTitleStyle[] =
    "QLabel {font-family:Arial;font-size:22px;color: white;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, "
    "y2: 1, stop: 0 rgb(90,90,90), stop: 1 rgb(60,60,60));}";
constexpr char kImpersonationStyle[] =
    "QComboBox {font-weight:bold;font-size: 11px;color: black;white;background-color: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1, stop: 0 rgb(255,255,00), stop: 1 rgb(255,60,60));}";

QString newJobId() {
  CStore store;
  return g_sessionJobIdPrefix + "-" + QString::fromLatin1(hlvRandomHex(5, &store));
}

// The items of a comma list, trimmed, each once (letter case ignored).
QStringList distinctItems(const QString& list) {
  QStringList items;
  for (const QString& item : list.split(',')) {
    const QString trimmed = item.trimmed();
    if (!items.contains(trimmed, Qt::CaseInsensitive)) items << trimmed;
  }
  return items;
}

bool selectData(QComboBox* box, uint32_t data) {
  int at = box->findData(data);
  if (at < 0) return false;
  box->setCurrentIndex(at);
  return true;
}

}  // namespace

DialogJobSubmit::DialogJobSubmit(bool submitAllowed, const QStringList& shotNames,
                                 const QStringList& applicationProfiles, HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form(std::make_unique<DialogJobSubmitForm>()) {
  shellRegisterQueuedTypes();
  DialogJobSubmitForm& ui = *form;
  ui.setupUi(this);
  setWindowTitle(tr("Job Submit"));
  resize(QSize(1199, 987).boundedTo(screen()->availableSize()));
  setSizeGripEnabled(true);
  setWindowFlags(Qt::Tool);
  for (QWidget* preflight : std::initializer_list<QWidget*>{ui.checkBoxPreflight, ui.labelProjectFolder_2,
                                                             ui.labelPreflightEmail, ui.lineEditPreflightEmail})
    preflight->setEnabled(false);

  jobUid = g_sessionUid;
  appProfileEntries = applicationProfiles;
  jobRecord = job ? _hlvContainerDup(job) : nullptr;
  currentAppId = jobRecord ? hlvContainerInternalGetUint(jobRecord, CLOUD_JOB_TEMPLATE_ID) : 0;

  editMode = jobRecord && hlvContainerIsFlagSet2(jobRecord, CLOUD_JOB_FLAGS2, kEditMode);
  if (editMode) {
    analysisLogText = uiContainerText(jobRecord, CLOUD_JOB_COMMENT);
    ui.pushButtonSubmit->setText(hlvContainerIsFlagSet2(jobRecord, CLOUD_JOB_FLAGS2, kEditSubmits) ? tr("Submit")
                                                                                                    : tr("Update"));
    ui.pushButtonSaveProject->hide();
  }
  for (QWidget* editOnly : std::initializer_list<QWidget*>{ui.labelProjectFolder, ui.comboBoxProjectFolder,
                                                            ui.pushButtonSceneAnalysisLog})
    editOnly->setVisible(editMode);
  ui.pushButtonSceneAnalysisLog->setEnabled(submissionHasLogWindow());

  ui.lineEditCustomerFilter->setPlaceholderText(tr(" < studio name filder > "));
  ui.lineEditDesc->setPlaceholderText(tr("< job render desciption, details, etc... >"));
  ui.lineEditVideoPath->setPlaceholderText(tr("< output for video created from image sequences >"));
  ui.lineEditVmPrefix->setPlaceholderText(tr("< render node prefix >"));
  ui.lineEditVmQty->setPlaceholderText(tr("< Quantity >"));
  ui.lineEditVmPrefix->setMaxLength(10);
  ui.lineEditVmPrefix->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9a-zA-Z-_]*"), this));
  jobPageSetIntegerFields(this, {ui.lineEditVmQty});

  ui.groupBoxAllocateRenderNodes->hide();
  if (hlvListCount(g_vmProfileList) > 0) {
    ui.groupBoxAllocateRenderNodes->show();
    HLV_LIST_POS position = nullptr;
    if (hlvListLock(g_vmProfileList)) {
      while (auto* profile = static_cast<HLV_CONTAINER*>(hlvListNext(g_vmProfileList, &position)))
        ui.comboBoxVmProfiles->addItem(uiContainerText(profile, VM_PROFILE_NAME));
      hlvListUnlock(g_vmProfileList);
    }
  }

  ui.lineEditJobId->setText(newJobId());
  ui.pushButtonShowRenderCommand->show();
  jobPageSetIntegerFields(this, {ui.lineEditFramesPerNode});
  ui.lineEditFramesPerNode->setText("0");
  for (QWidget* perNode : std::initializer_list<QWidget*>{ui.labelFramesPerNode, ui.lineEditFramesPerNode})
    perNode->setVisible(!g_hideFramesPerNode || g_showFramesPerNode);

  for (QWidget* customer : std::initializer_list<QWidget*>{ui.labelApplyToCustomer, ui.comboBoxApplyToCustomer,
                                                            ui.labelCustomer, ui.lineEditCustomerFilter})
    customer->setVisible(g_canImpersonate);
  FillCustomerList();

  ui.checkBoxEmailJobReport->setEnabled(g_emailReportAllowed);
  ui.checkBoxPreflight->setChecked(false);

  if (g_jobCompletionOptions)
    for (const RemovalItem& item : kRemovalMethods)
      if (item.method != kRestartJob || g_canImpersonate) ui.comboBoxRemovalMethod->addItem(tr(item.text), item.method);
  ui.comboBoxRemovalMethod->setCurrentIndex(0);
  ui.labelHrs->setEnabled(false);
  ui.comboBoxHrs->setEnabled(false);
  for (uint32_t hours = 1; hours <= kMaxRemovalHours; ++hours) ui.comboBoxHrs->addItem(QString::number(hours), hours);

  ui.groupBoxFtpProfiles->hide();
  ui.comboBoxFtpProfiles->addItems(submissionFtpProfileNames());
  uiSortComboBox(ui.comboBoxFtpProfiles);

  fillTemplates();
  const uint32_t chosen = ui.comboBoxTemplates->currentIndex() < 0 ? 0 : ui.comboBoxTemplates->currentData().toUInt();
  if (chosen != currentAppId) {
    currentAppId = chosen;
    SwitchApplicationPage();
  }

  for (const char* size : kVideoSizes) ui.comboBoxVideoResolution->addItem(size);
  ui.comboBoxVideoResolution->setCurrentIndex(0);
  uiSortComboBox(ui.comboBoxVideoResolution);
  ui.labelVideoQuality->setText("-");
  ui.horizontalSliderVideoQuality->setRange(1, 51);
  ui.horizontalSliderVideoQuality->setValue(16);
  for (const FrameRate& rate : kFrameRates) ui.comboBoxVideoFrameRate->addItem(rate.text, rate.leastFrames);
  jobPageSelectText(ui.comboBoxVideoFrameRate, "24 fps");
  for (const char* format : kVideoFormats) ui.comboBoxVideoFormat->addItem(format);
  jobPageSelectText(ui.comboBoxVideoFormat, "mp4");

  ui.pushButtonSubmit->setEnabled(submitAllowed && g_cloudSession);
  ui.labelAppTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ui.labelAppTitle->setStyleSheet(kTitleStyle);

  fillDeliveryMethods();
  ui.groupBoxVideoCreate->setVisible(g_uiSettingsFlags & SHELL_SETTING_VIDEO_OPTIONS);
  fillPools();
  defaultRenderQueue = uiRenderQueueFillCombo(ui.comboBoxPriority);
  ui.comboBoxShotname->setEditable(true);
  ui.comboBoxShotname->addItems(shotNames);
  if (ui.comboBoxShotname->count() == 0) ui.comboBoxShotname->addItem("<default shot>");

  ui.groupBoxNotes->hide();
  ui.groupBoxJobCompletion->setVisible(g_jobCompletionOptions);
  ui.checkBoxRandomFrames->hide();
  if (jobRecord) loadRecord(jobRecord);

  if (ui.comboBoxRenderingPool->count() == 1) {
    ui.comboBoxRenderingPool->hide();
    ui.labelRenderPool->hide();
  }
  if (ui.comboBoxPriority->count() == 1 || g_fixedRenderQueue) {
    ui.comboBoxPriority->hide();
    ui.labelRenderQueue->hide();
  }

  connect(ui.comboBoxTemplates, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobSubmit::currentIndexChanged);
  connect(ui.comboBoxFrameDeliveryMethod, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobSubmit::deliveryMethodChanged);
  connect(ui.horizontalSliderVideoQuality, &QSlider::valueChanged, this, &DialogJobSubmit::videoQualityValueChanged);
  connect(ui.comboBoxRemovalMethod, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobSubmit::removalValueChanged);
  connect(ui.comboBoxApplyToCustomer, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogJobSubmit::customerApplyValueChanged);
  connect(ui.lineEditCustomerFilter, &QLineEdit::textChanged, this, &DialogJobSubmit::studioNextChangedSlot);
  connect(ui.pushButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connectMode(parent);
  QMetaObject::connectSlotsByName(this);
  uiTranslateDialog(this);
  uiRestoreWindowGeometry(kGeometryName, this);
  if (editMode) projectNamesWorker.start(QThread::InheritPriority);
}

DialogJobSubmit::~DialogJobSubmit() {
  uiSaveWindowGeometry(kGeometryName, this);
  submitWorker.wait();
  projectNamesWorker.wait();
  if (jobRecord) hlvContainerFree(jobRecord);
}

void DialogJobSubmit::fillTemplates() {
  QComboBox* box = form->comboBoxTemplates;
  for (const QString& entry : appProfileEntries) {
    const QStringList tokens = uiSplitString(entry, ":");
    if (tokens.isEmpty()) continue;
    const uint32_t id =
        tokens.size() > 1 ? appTypeFromDisplayName(tokens[1].toUtf8().constData()) : 0;
    if (jobRecord && id != currentAppId) continue;
    box->addItem(uiApplicationIcon(id), tokens[0], id);
  }
}

void DialogJobSubmit::fillDeliveryMethods() {
  QComboBox* box = form->comboBoxFrameDeliveryMethod;
  const bool video = g_uiSettingsFlags & SHELL_SETTING_VIDEO_OPTIONS;
  const bool ftp = form->comboBoxFtpProfiles->count() > 0;
  auto add = [box](DELIVERY_METHOD method) { box->addItem(deliveryMethodName(method), static_cast<uint32_t>(method)); };
  if (g_allowedDeliveryMethods.isEmpty()) {
    for (DELIVERY_METHOD method : kDefaultDeliveryMethods) add(method);
    if (video) add(DELIVERY_METHOD_VIDEO_ONLY);
    if (ftp) add(DELIVERY_METHOD_FTP_UPLOAD);
    if (g_emailNotifyDelivery) add(DELIVERY_METHOD_EMAIL_NOTIFY);
    box->setCurrentIndex(1);
    return;
  }
  const QStringList allowed = distinctItems(g_allowedDeliveryMethods);
  for (uint32_t number = 0; number < kDeliveryMethodCount; ++number) {
    const auto method = static_cast<DELIVERY_METHOD>(number);
    if (!allowed.contains(QString::number(number), Qt::CaseInsensitive)) continue;
    if ((method == DELIVERY_METHOD_VIDEO_ONLY && !video) || (method == DELIVERY_METHOD_FTP_UPLOAD && !ftp)) continue;
    add(method);
  }
  if (!selectData(box, DELIVERY_METHOD_ON_FRAME_COMPLETION)) box->setCurrentIndex(0);
  form->labelDeliveryMethod->setVisible(box->count() > 1);
  box->setVisible(box->count() > 1);
  if (box->count() == 0) {
    add(DELIVERY_METHOD_ON_FRAME_COMPLETION);
    box->setCurrentIndex(0);
  }
}

void DialogJobSubmit::fillPools() {
  QComboBox* box = form->comboBoxRenderingPool;
  box->clear();
  const QString pools = currentAppId ? uiRenderPoolNamesForApp(currentAppId) : uiRenderPoolNames();
  box->addItems(uiSplitString(pools, ","));
}

void DialogJobSubmit::FillCustomerList() {
  if (!g_canImpersonate) return;
  QComboBox* box = form->comboBoxApplyToCustomer;
  const QString filter = form->lineEditCustomerFilter->text().toLower();
  for (const QString& customer : distinctItems(g_impersonationCustomers))
    if (customer.toLower().trimmed().contains(filter)) box->addItem(customer);
  uiSortComboBox(box);
  jobPageSelectText(box, g_sessionStudioName);
}

void DialogJobSubmit::loadRecord(HLV_CONTAINER* job) {
  DialogJobSubmitForm& ui = *form;
  auto text = [job](HLV_CONTAINER_OID oid) { return uiContainerText(job, oid); };
  auto number = [job](HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(job, oid); };
  jobUid = text(CLOUD_JOB_UID);
  loadedJobId = text(CLOUD_JOB_JOB_ID);

  currentAppId = number(CLOUD_JOB_TEMPLATE_ID);
  jobPageSelectText(ui.comboBoxTemplates, appTypeDisplayName(currentAppId));
  SwitchApplicationPage();

  if (hlvContainerIsSet(job, CLOUD_JOB_SHOT_NAME)) {
    if (!jobPageSelectText(ui.comboBoxShotname, text(CLOUD_JOB_SHOT_NAME))) {
      ui.comboBoxShotname->addItem(text(CLOUD_JOB_SHOT_NAME));
      jobPageSelectText(ui.comboBoxShotname, text(CLOUD_JOB_SHOT_NAME));
    }
  }
  ui.lineEditJobId->setText(text(CLOUD_JOB_JOB_ID));
  ui.lineEditDesc->setText(text(CLOUD_JOB_JOB_DESCRIPTION));
  ui.lineEditFramesPerNode->setText(QString::number(number(CLOUD_JOB_FRAMES_PER_SLICE)));
  jobPageSelectText(ui.comboBoxPriority, uiRenderQueueName(number(CLOUD_JOB_PRIORITY)));

  const auto delivery = static_cast<DELIVERY_METHOD>(number(CLOUD_JOB_DELIVERY_METHOD));
  jobPageSelectText(ui.comboBoxFrameDeliveryMethod, deliveryMethodName(delivery));
  if (delivery == DELIVERY_METHOD_FTP_UPLOAD) {
    ui.groupBoxFtpProfiles->show();
    if (hlvContainerPtr profile{hlvContainerBinaryGetCon(job, CLOUD_JOB_FTP_PROFILE)})
      jobPageSelectText(ui.comboBoxFtpProfiles, uiContainerText(profile.get(), ZQV_FTP_PROFILE_NAME));
  }

  jobPageSelectText(ui.comboBoxTemplates, text(CLOUD_JOB_APPLICATION_PROFILE));
  const uint32_t chosen = ui.comboBoxTemplates->currentIndex() < 0 ? 0 : ui.comboBoxTemplates->currentData().toUInt();
  if (chosen != currentAppId) {
    currentAppId = chosen;
    SwitchApplicationPage();
  }

  ui.lineEditVideoPath->setText(text(CLOUD_JOB_VIDEO_OUTPUT_DIR));
  jobPageSelectText(ui.comboBoxVideoFrameRate, text(CLOUD_JOB_VIDEO_FRAME_RATE));
  jobPageSelectText(ui.comboBoxVideoFormat, text(CLOUD_JOB_VIDEO_FILE_FORMAT));
  jobPageSelectText(ui.comboBoxVideoResolution, text(CLOUD_JOB_VIDEO_FRAME_RESOLUTION));
  ui.lineEditPreflightEmail->setText(text(CLOUD_JOB_PREFLIGHT_CHECK_EMAIL));
  ui.checkBoxPreflight->setChecked(hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS, kPreflight));
  ui.checkBoxEmailJobReport->setChecked(hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS3, kEmailReport));
  ui.checkBoxRandomFrames->setChecked(hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS, kRandomFrames));
  jobPageSelectText(ui.comboBoxRenderingPool, text(CLOUD_JOB_POOL));
  jobColor = number(CLOUD_JOB_COLOR_ID);
  if (jobColor) showColor(uiColorFromRgba(jobColor));
  ui.plainTextEditNotes->setPlainText(text(CLOUD_JOB_NOTES));

  // The hours go with the method that uses them: a job kept for 12 hours
  // comes back with 12, not with the first item.
  const uint32_t removal = number(CLOUD_JOB_REMOVAL_METHOD);
  if (removal >= 1 && removal <= kRestartJob && static_cast<int>(removal) < ui.comboBoxRemovalMethod->count())
    ui.comboBoxRemovalMethod->setCurrentIndex(static_cast<int>(removal));
  const bool hours = ui.comboBoxRemovalMethod->currentData().toUInt() == kRemoveAfterHours;
  if (hours) selectData(ui.comboBoxHrs, number(CLOUD_JOB_QUEUE_REMOVAL_HRS));
  ui.labelHrs->setEnabled(hours);
  ui.comboBoxHrs->setEnabled(hours);

  if (hlvContainerIsSet(job, CLOUD_JOB_VIDEO_QUALITY)) {
    ui.horizontalSliderVideoQuality->setValue(text(CLOUD_JOB_VIDEO_QUALITY).toInt());
    ui.labelVideoQuality->setText(QString::number(ui.horizontalSliderVideoQuality->value()));
  }
  if (hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS, kImpersonated))
    jobPageSelectText(ui.comboBoxApplyToCustomer, text(CLOUD_JOB_IMPERSONATED_CUSTOMER));
  jobPageSelectText(ui.comboBoxVmProfiles, text(CLOUD_JOB_VM_PROFILE_NAME));
  ui.lineEditVmPrefix->setText(text(CLOUD_JOB_VM_INSTANCE_PREFIX));
  ui.lineEditVmQty->setText(QString::number(number(CLOUD_JOB_VM_CREATION_COUNT)));
  customerApplyValueChanged(ui.comboBoxApplyToCustomer->currentIndex());
}

void DialogJobSubmit::connectMode(QWidget* opener) {
  // The opener's slot, when it has one of that name.
  auto toOpener = [this, opener](const char* signal, const char* slot) {
    if (opener && opener->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot + 1)) >= 0)
      connect(this, signal, opener, slot);
  };
  if (editMode) {
    toOpener(SIGNAL(EditCompleteSignal(HLV_CONTAINER*)), SLOT(EditCompleteSlot(HLV_CONTAINER*)));
    connect(&projectNamesWorker, &LoadProjectNamesThread::LoadProjectNamesSignal, this,
            &DialogJobSubmit::LoadProjectNamesSlot, Qt::QueuedConnection);
    return;
  }
  toOpener(SIGNAL(SaveProjectProfileSignal(HLV_CONTAINER*)), SLOT(SaveProjectProfileSlot(HLV_CONTAINER*)));
  connect(&submitWorker, &SubmitThread::SubmitThreadSignal, this, &DialogJobSubmit::SubmitThreadSlot,
          Qt::QueuedConnection);
  if (opener && opener->metaObject()->indexOfSlot("LoadProjectJobs()") >= 0)
    connect(&submitWorker, SIGNAL(UpdateJobProfilesSignal()), opener, SLOT(LoadProjectJobs()));
}

void DialogJobSubmit::SwitchApplicationPage() {
  DialogJobSubmitForm& ui = *form;
  fillPools();
  ui.labelAppLogo->setPixmap(
      QPixmap(uiApplicationIconPath(currentAppId)).scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  // A page may lock the delivery method; the next one starts with it free.
  ui.comboBoxFrameDeliveryMethod->setEnabled(true);
  ui.scrollArea->setWidget(new QWidget);
  currentPage = nullptr;
  if (const JobPageRow* row = jobPageFor(currentAppId)) {
    currentPage = row->make(jobRecord, this);
    ui.scrollArea->setWidget(currentPage);
  }
  ui.labelAppTitle->setText(uiApplicationName(currentAppId));
}

void DialogJobSubmit::showColor(const QColor& color) {
  form->labelColor->setStyleSheet(
      uiFormat("QLabel {background-color: rgb(%u, %u, %u);}", color.red(), color.green(), color.blue()));
}

void DialogJobSubmit::currentIndexChanged(int index) {
  const uint32_t id = index < 0 ? 0 : form->comboBoxTemplates->itemData(index).toUInt();
  if (id == currentAppId) return;
  currentAppId = id;
  SwitchApplicationPage();
}

void DialogJobSubmit::deliveryMethodChanged(int index) {
  const bool ftp = index >= 0 && form->comboBoxFrameDeliveryMethod->itemData(index).toUInt() == DELIVERY_METHOD_FTP_UPLOAD;
  form->groupBoxFtpProfiles->setVisible(ftp);
}

void DialogJobSubmit::videoQualityValueChanged(int value) { form->labelVideoQuality->setText(QString::number(value)); }

void DialogJobSubmit::removalValueChanged(int index) {
  const bool hours = index >= 0 && form->comboBoxRemovalMethod->itemData(index).toUInt() == kRemoveAfterHours;
  form->labelHrs->setEnabled(hours);
  form->comboBoxHrs->setEnabled(hours);
}

void DialogJobSubmit::on_pushButtonAutoGenId_clicked() { form->lineEditJobId->setText(newJobId()); }

void DialogJobSubmit::customerApplyValueChanged(int) {
  QComboBox* box = form->comboBoxApplyToCustomer;
  box->setStyleSheet(box->currentText() == g_sessionStudioName ? QString() : QString(kImpersonationStyle));
}

void DialogJobSubmit::studioNextChangedSlot(QString) {
  form->comboBoxApplyToCustomer->clear();
  FillCustomerList();
}

void DialogJobSubmit::on_pushButtonColor_clicked() {
  const QColor color = QColorDialog::getColor(uiColorFromRgba(jobColor), this, tr("Job Identifier Color"),
                                              QColorDialog::DontUseNativeDialog);
  if (!color.isValid()) return;
  jobColor = uiColorToRgba(color);
  showColor(color);
}

void DialogJobSubmit::on_pushButtonVideoPath_clicked() {
  const QString chosen = shellPickFolder(this, "Select folder", form->lineEditVideoPath->text());
  if (!chosen.isEmpty()) form->lineEditVideoPath->setText(QDir::toNativeSeparators(chosen));
}

void DialogJobSubmit::on_pushButtonSceneAnalysisLog_clicked() {
  QWidget* log = submissionMakeLogWindow(analysisLogText, this);
  if (!log) return;
  log->setWindowTitle("Scene Analysis Log");
  log->setAttribute(Qt::WA_DeleteOnClose);
  log->show();
}

void DialogJobSubmit::setDeliveryMethod(int method, bool enabled) {
  selectData(form->comboBoxFrameDeliveryMethod, static_cast<uint32_t>(method));
  form->comboBoxFrameDeliveryMethod->setEnabled(enabled);
}
