/*
 * Turns the settings document of an analysed scene into editable panels and the edited values into
 * an add-job request. The constructor builds the widgets, then the panels object, and only then
 * loads the document, because BuildPanels writes into panels_. Loading fills schema_ and fields_;
 * Submit reads the panels' text back through that same schema_, so the entries of fields_ fit the
 * values they are used on.
 */
#include "kestrin/submission/dialog_job_submit_form_maya.h"

#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "cloudapi/core/submit_job.h"
#include "halvex/container/container.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/panels/panels_widget.h"
#include "tarvelon-ui/render/service_status.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/protocol/status.h"

namespace {

const char* const kWindowName = "DialogJobSubmitForm_Maya";
const char* const kFolderIcon = ":/icons/resources/folder.png";
const char* const kDarkField = "background-color: rgb(40,40,40);";
const char* const kGreyField = "background-color: rgb(90,90,90);";

}  // namespace

DialogJobSubmitForm_Maya::DialogJobSubmitForm_Maya(HLV_CONTAINER* profile, QWidget* parent) : QDialog(parent) {
  buildForm();
  setWindowFlags(Qt::Tool);
  setUpPanels();
  if (profile) {
    profileKey_ = uiContainerText(profile, ANALYSIS_PROFILE_KEY);
    syncList_ = uiContainerText(profile, ANALYSIS_PROFILE_SYNC_LIST);
    BuildPanels(analysisSettingsDocument(profile));
  }
  // Comes after the resize in buildForm, so that a stored geometry replaces the 1028 x 587 default
  // and not the other way round.
  uiRestoreWindowGeometry(kWindowName, this);
}

DialogJobSubmitForm_Maya::~DialogJobSubmitForm_Maya() { uiSaveWindowGeometry(kWindowName, this); }

void DialogJobSubmitForm_Maya::buildForm() {
  setObjectName("DialogJobSubmitForm_Maya");
  resize(1028, 587);
  setSizeGripEnabled(true);
  setWindowTitle("AutoDesk Maya Job Submit");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = uiNamedWidget<QLabel>("label", this);
  icon->setFixedSize(48, 48);
  icon->setPixmap(QPixmap(":/icons/maya_icon.png"));
  icon->setScaledContents(true);
  auto* name = uiNamedWidget<QLabel>("labelAppName", "Autodesk Maya", this);
  name->setAlignment(Qt::AlignCenter);
  name->setStyleSheet("QLabel {font-family:Arial;font-size:22px;color: white;background-color: black;}");
  top->addWidget(icon);
  top->addWidget(name);
  layout->addLayout(top);
  scrollArea_ = uiNamedWidget<QScrollArea>("scrollArea", this);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setStyleSheet("background-color:rgb(56,56,56);");
  // Made without a parent, because QScrollArea::setWidget takes ownership of it.
  auto* contents = uiNamedWidget<QWidget>("scrollAreaWidgetContents_2");
  contents->resize(1008, 482);
  scrollArea_->setWidget(contents);
  layout->addWidget(scrollArea_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButton", "Submit", this));
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Links the Submit button, named "pushButton", to on_pushButton_clicked. The match is by object
  // name among existing children, so this must follow the creation of the buttons, and renaming
  // the button cuts the link without a compile error.
  QMetaObject::connectSlotsByName(this);
}

void DialogJobSubmitForm_Maya::setUpPanels() {
  panels_ = new xPanelsWidget(this);
  // Needs scrollArea_, so buildForm has to run before this method.
  panels_->AttachToScrollArea(scrollArea_);
  panels_->SetLabelWidth(215);
  panels_->SetButtonIcon(kFolderIcon);
  panels_->SetLineEditStyleSheet(kDarkField);
  panels_->SetLabelStyleSheet(kGreyField);
  panels_->SetComboBoxStyleSheet(kDarkField);
  panels_->SetSpinBoxStyleSheet(kDarkField);
  panels_->SetCheckBoxStyleSheet(kGreyField);
  panels_->SetBrowseIcon(kFolderIcon);
}

void DialogJobSubmitForm_Maya::BuildPanels(const QString& documentText) {
  // A document that does not load returns before fields_ and the panels are touched; its errors
  // are printed and the window still opens.
  if (!schema_.Load(documentText.toStdString())) {
    schema_.PrintErrors();
    return;
  }
  fields_ = analysisDeclareFields(schema_);
  // The schema is dumped to text and parsed again because hlvJson and Qt's JSON classes are
  // separate types.
  const QByteArray schemaText = QByteArray::fromStdString(hlvJsonDump(schema_.ToSchemaJson(), 4));
  panels_->SetSchema(QJsonDocument::fromJson(schemaText).object());
}

void DialogJobSubmitForm_Maya::on_pushButton_clicked() {
  // Parsed afresh on each click, so a new attempt after a refusal picks up the latest edits.
  const hlvJson edited = hlvJsonParse(panels_->GetSchemaText().toStdString());
  const hlvRenderSchemaCtxRef values = schema_.CreateContext(edited);
  const QString output = QString::fromStdString(values->GetFieldText(fields_[kFieldOutputDir]));
  // The empty test is needed on its own: QDir takes an empty path as the current directory, which
  // would pass exists().
  if (output.isEmpty() || !QDir(output).exists()) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), "Output Folder does not exist !!");
    return;
  }
  HLV_CONTAINER* job = analysisFillJob(*values, fields_, profileKey_, syncList_);
  if (!job) return;
  const ShellSessionRef session = g_cloudSession.share();
  // Without a session nothing is sent, and the no-connection status then takes the same way out as
  // a refusal.
  const ZQV_CLOUD_STATUS status =
      session ? zqvCloudAddJob(session->host.c_str(), session->port, job) : ZQV_CLOUD_STATUS_NO_CONNECTION;
  qDebug().noquote() << zqvCloudStatusName(status);
  // Freed before the status is tested, so accepted and refused jobs are both released here.
  hlvContainerFree(job);
  if (status == ZQV_CLOUD_STATUS_OK) {
    done(QDialog::Accepted);
    return;
  }
  // A refusal says why, as the submission dialog does.
  uiShowServiceStatus("Job submit", status, 0, QString(), this);
}
