#include "kestrin/pages/job_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <array>
#include <utility>

#include "cloudapi/render_command/render_command.h"
#include "halvex/core/frames.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

QByteArray utf8(const QString& text) { return text.trimmed().toUtf8(); }

void setText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(record, oid, utf8(text).constData());
}

// The frame fields of the page, those it has.
template <typename Fn>
void forEachFrameField(const JobPageFields& f, Fn&& fn) {
  for (QLineEdit* field : {f.startFrame, f.endFrame, f.stepFrame})
    if (field) fn(field);
}

// The text fields of the family and the job fields they show.
std::array<std::pair<QLineEdit*, HLV_CONTAINER_OID>, 4> textFields(const JobPageFields& f) {
  return {{{f.sceneName, CLOUD_JOB_SCENE_FILE},
           {f.outputDir, CLOUD_JOB_USER_OUTPUT_DIR},
           {f.frameList, CLOUD_JOB_FRAME_LIST},
           {f.additionalOptions, CLOUD_JOB_EXTRA_OPTIONS}}};
}

// Path components of the cleaned path, either separator.
QStringList components(const QString& path) {
  return QDir::cleanPath(QString(path).replace('\\', '/')).split('/', Qt::SkipEmptyParts);
}

}  // namespace

QIntValidator* jobPageIntegerValidator(QObject* parent) {
  auto* validator = new QIntValidator(parent);
  QLocale digitsOnly = QLocale::c();
  digitsOnly.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
  validator->setLocale(digitsOnly);
  return validator;
}

void jobPageSetIntegerFields(QObject* owner, std::initializer_list<QLineEdit*> fields) {
  for (QLineEdit* field : fields)
    if (field) field->setValidator(jobPageIntegerValidator(owner));
}

QDoubleValidator* jobPageRealValidator(QObject* parent) {
  auto* validator = new QDoubleValidator(parent);
  QLocale pointOnly = QLocale::c();
  pointOnly.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
  validator->setLocale(pointOnly);
  return validator;
}

void jobPageSetRealFields(QObject* owner, std::initializer_list<QLineEdit*> fields) {
  for (QLineEdit* field : fields)
    if (field) field->setValidator(jobPageRealValidator(owner));
}

void jobPagePrepare(const JobPageFields& f) {
  forEachFrameField(f, [&](QLineEdit* field) {
    field->setValidator(jobPageIntegerValidator(f.page));
    field->setText("1");
  });
  if (f.frameList)
    f.frameList->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9-,:]*"), f.page));
}

void jobPageSetPlaceholders(const JobPageFields& f, const char* frameList) {
  const std::pair<QLineEdit*, const char*> texts[] = {
      {f.projectDir, "< Root Folder containing project content >"},
      {f.sceneName, "< Scene file used for rendering >"},
      {f.outputDir, "< Local output folder for images >"},
      {f.additionalOptions, "< Additional options passed to renderer (optional) >"},
      {f.frameList, frameList},
  };
  for (const auto& [field, text] : texts)
    if (field && text) field->setPlaceholderText(text);
}

void jobPageSetListPlaceholders(const JobPageFields& f) {
  JobPageFields listAndOptions = f;
  listAndOptions.projectDir = listAndOptions.sceneName = listAndOptions.outputDir = nullptr;
  jobPageSetPlaceholders(listAndOptions);
}

void jobPageFillChoices(QComboBox* box, const CLOUD_APP_OPTION_LIST* row, const QString& extraItem,
                        const QString& defaultText) {
  if (row && row->list) box->addItems(uiSplitString(QString::fromUtf8(row->list), ","));
  if (!extraItem.isEmpty()) box->addItem(extraItem);
  if (!jobPageSelectText(box, defaultText) && box->count() > 0) box->setCurrentIndex(0);
}

bool jobPageSelectText(QComboBox* box, const QString& text) {
  int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (at < 0) return false;
  box->setCurrentIndex(at);
  return true;
}

void jobPageLoad(const JobPageFields& f, HLV_CONTAINER* job) {
  if (!job) return;
  const QString project = uiContainerText(job, CLOUD_JOB_USER_PROJECT_FOLDER);
  if (f.projectDir) f.projectDir->setText(project);
  if (f.projectCombo) {
    f.projectCombo->clear();
    f.projectCombo->addItem(project);
  }
  for (const auto& [field, oid] : textFields(f))
    if (field) field->setText(uiContainerText(job, oid));
  const std::pair<QLineEdit*, HLV_CONTAINER_OID> signedFrames[] = {{f.startFrame, CLOUD_JOB_START_FRAME},
                                                                   {f.endFrame, CLOUD_JOB_END_FRAME}};
  for (const auto& [field, oid] : signedFrames)
    if (field) field->setText(QString::number(static_cast<int32_t>(hlvContainerInternalGetUint(job, oid))));
  if (f.stepFrame) f.stepFrame->setText(QString::number(hlvContainerInternalGetUint(job, CLOUD_JOB_STEP_FRAME)));
  jobPageEnableFrameFields(f);
}

hlvContainerPtr jobPageOptions(HLV_CONTAINER* job) {
  return hlvContainerPtr(job ? hlvContainerBinaryGetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS) : nullptr);
}

void jobPageConnect(QObject* page, const JobPageFields& f) {
  if (f.frameList)
    QObject::connect(f.frameList, SIGNAL(textChanged(QString)), page, SLOT(disableStartEndStepButtons(QString)));
  if (f.sceneName)
    QObject::connect(f.sceneName, SIGNAL(textChanged(QString)), page, SLOT(sceneFileChange(QString)));
}

void jobPageApplyFixedOutput(const JobPageFields& f) {
  if (g_fixedOutputFolder.isEmpty() || !f.outputDir) return;
  f.outputDir->setEnabled(false);
  f.outputDir->setText(g_fixedOutputFolder);
}

void jobPageEnableFrameFields(const JobPageFields& f) {
  const bool noList = !f.frameList || f.frameList->text().trimmed().isEmpty();
  forEachFrameField(f, [&](QLineEdit* field) { field->setEnabled(noList); });
}

QString jobPageProject(const JobPageFields& f) {
  if (f.projectCombo) return f.projectCombo->currentText().trimmed();
  return f.projectDir ? f.projectDir->text().trimmed() : QString();
}

void jobPageBrowseProject(const JobPageFields& f) {
  QString chosen = selectUserProjectFolder(f.page, f.projectDir->text());
  if (!chosen.isEmpty()) f.projectDir->setText(QDir::toNativeSeparators(chosen));
}

void jobPageBrowseOutput(const JobPageFields& f) {
  QString chosen = shellPickFolder(f.page, "Select folder", f.outputDir->text());
  if (!chosen.isEmpty()) f.outputDir->setText(QDir::toNativeSeparators(chosen));
}

QString jobPageSceneBelowProject(const QString& project, const QString& chosen) {
  const QStringList root = components(project);
  if (root.isEmpty()) return QString(chosen).replace('\\', '/');
  const QString file = chosen;
  const QStringList parts = components(file);
  if (parts.size() <= root.size() || parts.mid(0, root.size()) != root) return QString();
  return "/" + parts.mid(root.size()).join('/');
}

QString jobPageBrowseScene(const JobPageFields& f, const QString& filter) {
  const QString project = jobPageProject(f);
  const QString chosen = shellPickOpenFile(f.page, "Select file", project, filter);
  if (chosen.isEmpty()) return QString();
  const QString scene = jobPageSceneBelowProject(project, chosen);
  if (scene.isNull()) return QString();
  const QString path = QString(project).replace('\\', '/') + scene;
  if (!QFileInfo(path).isFile()) return QString();
  f.sceneName->setText(scene);
  if (g_defaultOutputFolder.isEmpty() || !f.outputDir || !f.outputDir->text().trimmed().isEmpty()) return chosen;
  f.outputDir->setText(QDir::toNativeSeparators(
      uiFormat("%s/%s", g_defaultOutputFolder.toUtf8().constData(),
               QFileInfo(chosen).completeBaseName().toUtf8().constData())));
  return chosen;
}

void jobPageRefuse(QWidget* page, const QString& text) {
  uiMessageBox(QMessageBox::Information, page, "Job submit", text, QMessageBox::Ok);
}

bool jobPageRequire(QWidget* page, std::initializer_list<JobPageRequired> fields) {
  for (const JobPageRequired& field : fields) {
    if (!field.text.trimmed().isEmpty()) continue;
    jobPageRefuse(page, uiFormat("Field: %s is blank.", ("\"" + std::string(field.label) + "\"").c_str()));
    return false;
  }
  return true;
}

bool jobPageRequireCommon(const JobPageFields& f, const char* outputLabel) {
  const QString step = f.stepFrame ? f.stepFrame->text() : QString("1");
  return jobPageRequire(f.page, {{jobPageProject(f), "Project directory"},
                                 {f.sceneName->text(), "Scene name"},
                                 {f.startFrame->text(), "Start frame"},
                                 {f.endFrame->text(), "End frame"},
                                 {step, "Step frame"},
                                 {f.outputDir->text(), outputLabel}});
}

void jobPageWrite(const JobPageFields& f, HLV_CONTAINER* job) {
  setText(job, CLOUD_JOB_USER_PROJECT_FOLDER, jobPageProject(f));
  for (const auto& [field, oid] : textFields(f))
    if (field) setText(job, oid, field->text());
  if (f.startFrame) hlvContainerSet(job, CLOUD_JOB_START_FRAME, f.startFrame->text().trimmed().toInt());
  if (f.endFrame) hlvContainerSet(job, CLOUD_JOB_END_FRAME, f.endFrame->text().trimmed().toInt());
  if (f.stepFrame) hlvContainerSet(job, CLOUD_JOB_STEP_FRAME, f.stepFrame->text().trimmed().toUInt());
}

void jobPageShowOptions(HLV_CONTAINER* options, const JobPageOptionRows& rows) {
  if (!options) return;
  for (const JobPageOptionRow& row : rows) {
    const QString text = uiContainerText(options, row.oid);
    if (auto* edit = qobject_cast<QLineEdit*>(row.widget))
      edit->setText(text);
    else if (auto* box = qobject_cast<QComboBox*>(row.widget))
      jobPageSelectText(box, text);
    else if (auto* check = qobject_cast<QCheckBox*>(row.widget))
      check->setChecked(text == "true");
  }
}

void jobPageWriteOptions(HLV_CONTAINER* options, const JobPageOptionRows& rows) {
  for (const JobPageOptionRow& row : rows) {
    if (auto* edit = qobject_cast<QLineEdit*>(row.widget))
      setText(options, row.oid, edit->text());
    else if (auto* box = qobject_cast<QComboBox*>(row.widget))
      setText(options, row.oid, box->currentText());
    else if (auto* check = qobject_cast<QCheckBox*>(row.widget); check && check->isChecked())
      hlvContainerSet(options, row.oid, "true");
  }
}

void jobPageStoreOptions(HLV_CONTAINER* job, HLV_CONTAINER* (*create)(),
                         const std::function<void(HLV_CONTAINER* options)>& fill) {
  hlvContainerPtr options(create());
  if (!options) return;
  fill(options.get());
  hlvContainerBinarySetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
}

bool jobPageCheckTiles(const JobPageFields& f, const JobPageTiles& tiles) {
  constexpr uint32_t kMaxFrames = 1, kMaxTiles = 1000;
  const uint32_t step = f.stepFrame ? f.stepFrame->text().trimmed().toUInt() : 1;
  const uint32_t frames = hlvFrameCount(static_cast<uint32_t>(f.startFrame->text().trimmed().toInt()),
                                        static_cast<uint32_t>(f.endFrame->text().trimmed().toInt()), step);
  if (frames > kMaxFrames) {
    jobPageRefuse(f.page, uiFormat("Max tile render frames allowed is '%u'.", kMaxFrames));
    return false;
  }
  if (!tiles.width || !tiles.height) {
    jobPageRefuse(f.page, "Tile resolution not specified.");
    return false;
  }
  if (tiles.counted && uint64_t{tiles.across} * tiles.down > kMaxTiles) {
    jobPageRefuse(f.page, uiFormat("Max number of tiles  is '%u'", kMaxTiles));
    return false;
  }
  return true;
}
