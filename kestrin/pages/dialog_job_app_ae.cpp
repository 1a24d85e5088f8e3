/*
 * Builds a job submission page for After Effects, loads a job into it and writes the checked
 * answers back. One table of option rows serves both directions. Two of the fields take template
 * names, offered from lists that merge a file in the settings folder with built-in names; choosing
 * a name rewrites both the file and the page's list. FillJobContainer runs the checks in a fixed
 * order and writes to the job only when they have all passed.
 */
#include "kestrin/pages/dialog_job_app_ae.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/after_effects.h"
#include "halvex/core/frames.h"
#include "halvex/core/strlist.h"
#include "halvex/files/files.h"
#include "halvex/core/alloc.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/choosers/dialog_select_str.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

// Each holds the template names of one field on a single comma-separated line, written by
// chooseTemplate and read when a page is built.
constexpr char kRsListFile[] = "ae_rs_list.dat", kOmListFile[] = "ae_om_list.dat";
// Added to the file's names each time a page is built, so a built-in name missing from the file is
// offered again on the next page.
const QStringList kRsBuiltIn = {"Best Settings", "Current Settings", "Draft Settings", "DV Settings",
                                "Multi-Machine Settings"};
const QStringList kOmBuiltIn = {"Quicktime",           "AIFF 48KHz",           "Alpha Only",
                                "AVI DV NTSC 48KHz",   "AVI DV PAL 48KHz",     "Lossless",
                                "Lossless with Alpha", "Multi-Machine Sequence", "Photoshop",
                                "TIFF Sequence With Alpha"};
// Fewer frames than this make a short video: the user is asked.
constexpr uint32_t kShortVideoFrames = 30;

// Built at each call, so it follows the current value of g_settingsFolder.
QString listPath(const char* fileName) {
  return uiFormat("%s/%s", g_settingsFolder.toUtf8().constData(), fileName);
}

// Blank or non-numeric text gives 0.
uint32_t unsignedOf(const QLineEdit* field) { return field->text().trimmed().toUInt(); }

}  // namespace

// Puts the file's names first and appends the built-in ones not among them. If the output module
// file yields "Lossless" and "Mine", the result is those two followed by the nine other built-in
// names. Without a readable file the built-in list stands alone.
QStringList aeTemplateList(const QString& path, const QStringList& builtIn) {
  QStringList names;
  if (char* text = hlvFileReadText(path.toUtf8().constData())) {
    CStrList tokens;
    tokens.addSplit(text);
    // The buffer is the caller's to free and is no longer needed: the join below works from the
    // tokens.
    hlvFree(text);
    if (const char* joined = tokens.join()) names = uiSplitString(QString::fromUtf8(joined), ",");
  }
  // The comparison is exact, so "lossless" in the file does not keep the built-in "Lossless" out.
  for (const QString& name : builtIn)
    if (!names.contains(name, Qt::CaseSensitive)) names << name;
  return names;
}

// Pointers to widgets that the dialog owns through Qt's parent tree; they are null until buildForm
// has run.
struct DialogJobApp_AE::Form {
  QCheckBox* checkBoxVideoFile;
  QLineEdit *lineEditOutputFileName, *lineEditCompName, *lineEditRenderQueueIndex, *lineEditRsTemplate,
      *lineEditOmTemplate, *lineEditOSXUsername;
};

DialogJobApp_AE::DialogJobApp_AE(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_);
  const std::pair<QLineEdit*, const char*> placeholders[] = {
      {ui.lineEditOutputFileName, "<output filename>"},
      {ui.lineEditCompName, "<composition name>"},
      {ui.lineEditRenderQueueIndex, "<render queue index>"},
      {ui.lineEditRsTemplate, "<render settings template>"},
      {ui.lineEditOmTemplate, "<output module template>"},
      {ui.lineEditOSXUsername, "<macos only: account that AE runs under>"}};
  for (const auto& [field, text] : placeholders) field->setPlaceholderText(text);
  // Read once per page. From then on chooseTemplate keeps these lists up to date.
  rsTemplates_ = aeTemplateList(listPath(kRsListFile), kRsBuiltIn);
  omTemplates_ = aeTemplateList(listPath(kOmListFile), kOmBuiltIn);

  jobPageLoad(fields_, job);
  // Needs the widgets of buildForm, as optionRows hands out their pointers. Without stored options
  // the fields keep their placeholders.
  if (hlvContainerPtr options = jobPageOptions(job)) jobPageShowOptions(options.get(), optionRows());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_AE::~DialogJobApp_AE() = default;

// Creates and names the widgets. The object names given to the buttons tie them to their slots at
// the end.
void DialogJobApp_AE::buildForm() {
  setObjectName("DialogJobApp_AE");
  setWindowTitle("Dialog");
  resize(756, 665);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  pageCommonGroups(this, layout, fields_);

  ui.checkBoxVideoFile =
      uiNamedWidget<QCheckBox>("checkBoxVideoFile", "Render content to a single video file on one render node.");
  ui.lineEditOutputFileName = pageLineEdit("lineEditOutputFileName");
  ui.lineEditCompName = pageLineEdit("lineEditCompName");
  ui.lineEditRenderQueueIndex = pageLineEdit("lineEditRenderQueueIndex");
  ui.lineEditRsTemplate = pageLineEdit("lineEditRsTemplate");
  ui.lineEditOmTemplate = pageLineEdit("lineEditOmTemplate");
  const char* osxTip = "Name of OSX username. Used by renderfarm service when rendering on Mac OS.";
  ui.lineEditOSXUsername = pageLineEdit("lineEditOSXUsername", osxTip);
  QGroupBox* settings =
      pageFormGroup(layout, "Additional Settings:",
                    {{"Create video file:", ui.checkBoxVideoFile},
                     {"Output Filename:", ui.lineEditOutputFileName},
                     {"Comp name:", ui.lineEditCompName},
                     {"Render Queue Index:", ui.lineEditRenderQueueIndex},
                     {"Render Settings:", ui.lineEditRsTemplate,
                      uiNamedWidget<QPushButton>("pushButtonRsSelect", "Select")},
                     {"Output Module:", ui.lineEditOmTemplate,
                      uiNamedWidget<QPushButton>("pushButtonOmSelect", "Select")},
                     {"OSX Username:", ui.lineEditOSXUsername, nullptr, "labelOSXUsername"}});
  // The label is made by pageFormGroup and found by the name given in its row. The names must
  // match, since findChild returns null otherwise and the result is used at once.
  settings->findChild<QLabel*>("labelOSXUsername")->setToolTip(osxTip);

  pageOptionsGroup(layout, "Additional After Effects command line renderer options:", fields_);
  layout->addStretch();
  // Finds the on_..._clicked slots by the children's object names, so it has to follow the
  // creation of every button.
  QMetaObject::connectSlotsByName(this);
}

// The one place that pairs option keys with widgets. Loading and storing both use it, so a row
// added here works in both directions.
JobPageOptionRows DialogJobApp_AE::optionRows() const {
  const Form& ui = *form_;
  return {{AE_JOB_OUTPUT_FILENAME, ui.lineEditOutputFileName}, {AE_JOB_COMP_NAME, ui.lineEditCompName},
          {AE_JOB_RENDER_QUEUE_INDEX, ui.lineEditRenderQueueIndex}, {AE_JOB_OSX_USERNAME, ui.lineEditOSXUsername},
          {AE_JOB_RS_TEMPLATE, ui.lineEditRsTemplate},   {AE_JOB_OM_TEMPLATE, ui.lineEditOmTemplate},
          {AE_JOB_VIDEO_FILE_GEN, ui.checkBoxVideoFile}};
}

void DialogJobApp_AE::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_AE::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

// Offers the one project form that checkTemplateFields accepts.
void DialogJobApp_AE::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_, "*.aepx"); }

void DialogJobApp_AE::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

// Passes the scene on through the signal of the same name, which takes the project folder as well.
void DialogJobApp_AE::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

// The list goes in by reference: after an accepted choice the member itself holds the new names.
void DialogJobApp_AE::on_pushButtonRsSelect_clicked() {
  chooseTemplate("Render Settting Templates", form_->lineEditRsTemplate, rsTemplates_, kRsListFile);
}

void DialogJobApp_AE::on_pushButtonOmSelect_clicked() {
  chooseTemplate("Output Module Templates", form_->lineEditOmTemplate, omTemplates_, kOmListFile);
}

// An empty field offers nothing as chosen, so a name can be picked. On
// Apply the chosen name goes into the field and the names offered then are
// written back, also when none is left; the page offers them to its next
// chooser. A name holding a comma cannot stand in the one-line file: it
// goes into the field only.
void DialogJobApp_AE::chooseTemplate(const char* title, QLineEdit* field, QStringList& names, const char* fileName) {
  const QString current = field->text();
  DialogSelectStr chooser(title, "Available", names, "Selected",
                          current.isEmpty() ? QStringList() : QStringList{current}, true, this);
  // Leaving the chooser any other way changes neither the field, the list nor the file.
  if (chooser.exec() != QDialog::Accepted) return;
  // Cleared first, so accepting with nothing selected empties the field. Of several selected names
  // only the first is used.
  field->clear();
  if (!chooser.listTo.isEmpty()) field->setText(chooser.listTo.first());
  QStringList kept;
  // Names still available come first, the selected ones last: with "A" and "C" available and "B"
  // selected, the file gets "A,C,B". A name present on both sides is kept once.
  for (const QString& name : chooser.listFrom + chooser.listTo)
    if (!name.contains(',') && !kept.contains(name)) kept << name;
  const QByteArray text = uiJoinStrings(kept, ",").toUtf8();
  // The length is that of the UTF-8 bytes, which can exceed the number of characters.
  hlvFileWritePrivate(listPath(fileName).toUtf8().constData(), text.constData(), static_cast<size_t>(text.size()));
  names = kept;
}

// The checks after the blank fields, in order: a short video, frame
// markers, the XML project form, something to render.
bool DialogJobApp_AE::checkTemplateFields() {
  const Form& ui = *form_;
  const bool video = ui.checkBoxVideoFile->isChecked();
  if (video) {
    // Blank frame fields count as 0 here. The question appears below 30 frames: 29 asks, 30 does
    // not. Answering Yes goes on to the remaining checks.
    const uint32_t frames =
        hlvFrameCount(unsignedOf(fields_.startFrame), unsignedOf(fields_.endFrame), unsignedOf(fields_.stepFrame));
    if (frames < kShortVideoFrames &&
        uiMessageBox(QMessageBox::Warning, this, windowTitle(),
                     uiFormat("Warning:. Video option set to only render %u frames.\n\nContinue?\n", frames),
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return false;
  }
  // Separate frames need a marker in the name to tell the files apart; a video is a single file
  // and needs none. One "#" anywhere is enough.
  if (!video && !ui.lineEditOutputFileName->text().contains('#')) {
    jobPageRefuse(this,
                  "Output filename field does not contain frame number markers.\n\n Example: "
                  "\"RenderOutput_[#####]\".\n");
    return false;
  }
  // The scene name can also be typed, past the browse filter, so its form is checked here too.
  if (!fields_.sceneName->text().contains(".aepx")) {
    jobPageRefuse(this,
                  "Only After Effects XML (*.aepx) files are supported. Please convert AE (AEP) file to XML (AEPX) "
                  "format before submitting.");
    return false;
  }
  // Either field is enough, and blanks alone count as empty.
  if (ui.lineEditCompName->text().trimmed().isEmpty() && ui.lineEditRenderQueueIndex->text().trimmed().isEmpty()) {
    jobPageRefuse(this, "Please specify either composition name or render queue index.");
    return false;
  }
  return true;
}

// The order of the conditions matters: the null test guards the rest, and the first failure stops
// the chain, so later questions are not asked about a form already refused.
bool DialogJobApp_AE::FillJobContainer(HLV_CONTAINER* job) {
  if (!job || !jobPageRequireCommon(fields_) ||
      !jobPageRequire(this, {{form_->lineEditOutputFileName->text(), "Output filename"}}) || !checkTemplateFields())
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudAEJobCreate,
                      [this](HLV_CONTAINER* options) { jobPageWriteOptions(options, optionRows()); });
  return true;
}
