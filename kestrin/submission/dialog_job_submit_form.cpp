#include "kestrin/submission/dialog_job_submit_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <iterator>

#include "tarvelon-ui/common/widget_helpers.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("DialogJobSubmit", text); }

QLabel* label(const char* name, const char* text, QWidget* parent) {
  return uiNamedWidget<QLabel>(name, tr(text), parent);
}

QPushButton* button(const char* name, const char* text, QWidget* parent, const char* icon = nullptr) {
  auto* push = uiNamedWidget<QPushButton>(name, tr(text), parent);
  if (icon) push->setIcon(QIcon(icon));
  return push;
}

template <typename Widget>
Widget* withTip(Widget* widget, const char* toolTip) {
  widget->setToolTip(tr(toolTip));
  return widget;
}

// A label and a field on the next row of the grid, the field over the
// remaining columns.
void addRow(QGridLayout* grid, QWidget* labelWidget, QWidget* field, QWidget* extra = nullptr) {
  int row = grid->rowCount();
  grid->addWidget(labelWidget, row, 0);
  grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
  if (extra) grid->addWidget(extra, row, 2);
}

}  // namespace

void DialogJobSubmitForm::setupUi(QDialog* dialog) {
  dialog->setObjectName("DialogJobSubmit");
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(4);

  label = ::label("label", "Rendering Application:", dialog);
  comboBoxTemplates = withTip(uiNamedWidget<QComboBox>("comboBoxTemplates", dialog), "Application used for rendering");
  comboBoxTemplates->setMinimumWidth(250);
  pushButtonColor = button("pushButtonColor", "", dialog, ":/icons/color-icon.png");
  pushButtonColor->setFixedSize(25, 25);
  labelColor = uiNamedWidget<QLabel>("labelColor", dialog);
  labelColor->setFixedSize(10, 10);
  auto* templateRow = new QHBoxLayout;
  templateRow->addWidget(comboBoxTemplates, 1);
  templateRow->addWidget(pushButtonColor);
  templateRow->addWidget(labelColor);
  grid->addWidget(label, 0, 0);
  grid->addLayout(templateRow, 0, 1, 1, 2);

  labelApplyToCustomer = ::label("labelApplyToCustomer", "Apply to customer:", dialog);
  comboBoxApplyToCustomer = uiNamedWidget<QComboBox>("comboBoxApplyToCustomer", dialog);
  labelCustomer = ::label("labelCustomer", "Filter:", dialog);
  lineEditCustomerFilter = uiNamedWidget<QLineEdit>("lineEditCustomerFilter", dialog);
  lineEditCustomerFilter->setFixedWidth(150);
  auto* customerRow = new QHBoxLayout;
  customerRow->addWidget(comboBoxApplyToCustomer, 1);
  customerRow->addWidget(labelCustomer);
  customerRow->addWidget(lineEditCustomerFilter);
  int row = grid->rowCount();
  grid->addWidget(labelApplyToCustomer, row, 0);
  grid->addLayout(customerRow, row, 1, 1, 2);

  labelProjectFolder_2 = ::label("labelProjectFolder_2", "Job Analysis Report:", dialog);
  checkBoxPreflight = uiNamedWidget<QCheckBox>("checkBoxPreflight", tr("Enable Animation Check   "), dialog);
  labelPreflightEmail = ::label("labelPreflightEmail", "Email:", dialog);
  lineEditPreflightEmail = uiNamedWidget<QLineEdit>("lineEditPreflightEmail", dialog);
  lineEditPreflightEmail->setMinimumWidth(120);
  auto* preflightRow = new QHBoxLayout;
  preflightRow->addWidget(checkBoxPreflight);
  preflightRow->addWidget(labelPreflightEmail);
  preflightRow->addWidget(lineEditPreflightEmail, 1);
  row = grid->rowCount();
  grid->addWidget(labelProjectFolder_2, row, 0);
  grid->addLayout(preflightRow, row, 1, 1, 2);

  labelProjectFolder = ::label("labelProjectFolder", "Job Profile  Folder:", dialog);
  comboBoxProjectFolder = withTip(uiNamedWidget<QComboBox>("comboBoxProjectFolder", dialog), "Shot the job belongs to");
  comboBoxProjectFolder->setEditable(true);
  comboBoxProjectFolder->setMinimumWidth(300);
  addRow(grid, labelProjectFolder, comboBoxProjectFolder);
  label_4 = ::label("label_4", "Shot name:", dialog);
  comboBoxShotname = withTip(uiNamedWidget<QComboBox>("comboBoxShotname", dialog), "Shot the job belongs to");
  comboBoxShotname->setMinimumWidth(300);
  addRow(grid, label_4, comboBoxShotname);
  label_2 = ::label("label_2", "Job Identifier:", dialog);
  lineEditJobId = withTip(uiNamedWidget<QLineEdit>("lineEditJobId", dialog), "Unique job identifier");
  pushButtonAutoGenId = withTip(button("pushButtonAutoGenId", "Auto", dialog), "Auto-generate job id");
  addRow(grid, label_2, lineEditJobId, pushButtonAutoGenId);
  label_3 = ::label("label_3", "Description:", dialog);
  lineEditDesc = withTip(uiNamedWidget<QLineEdit>("lineEditDesc", dialog), "Short file description");
  addRow(grid, label_3, lineEditDesc);
  labelRenderQueue = ::label("labelRenderQueue", "Render Queue:", dialog);
  comboBoxPriority = uiNamedWidget<QComboBox>("comboBoxPriority", dialog);
  comboBoxPriority->setMinimumWidth(150);
  addRow(grid, labelRenderQueue, comboBoxPriority);
  labelRenderPool = ::label("labelRenderPool", "Render Pool:", dialog);
  comboBoxRenderingPool = uiNamedWidget<QComboBox>("comboBoxRenderingPool", dialog);
  addRow(grid, labelRenderPool, comboBoxRenderingPool);
  labelDeliveryMethod = ::label("labelDeliveryMethod", "Image Delivery method:", dialog);
  comboBoxFrameDeliveryMethod = withTip(uiNamedWidget<QComboBox>("comboBoxFrameDeliveryMethod", dialog),
                                        "Choose download method for rendered images.");
  addRow(grid, labelDeliveryMethod, comboBoxFrameDeliveryMethod);
  labelFramesPerNode = ::label("labelFramesPerNode", "Num frames per render node (0=auto):", dialog);
  lineEditFramesPerNode = withTip(uiNamedWidget<QLineEdit>("lineEditFramesPerNode", dialog),
                                  "Set the number of frames to render on each node. If 0, the number is "
                                  "automatically calculated by the server.");
  lineEditFramesPerNode->setFixedWidth(60);
  lineEditFramesPerNode->setAlignment(Qt::AlignCenter);
  left->addLayout(grid);
  // Its long label on a line of its own keeps the label column narrow.
  auto* perNode = new QHBoxLayout;
  perNode->addWidget(labelFramesPerNode);
  perNode->addWidget(lineEditFramesPerNode);
  perNode->addStretch();
  left->addLayout(perNode);

  groupBoxFtpProfiles = uiNamedWidget<QGroupBox>("groupBoxFtpProfiles", dialog);
  auto* ftp = new QHBoxLayout(groupBoxFtpProfiles);
  labelRenderPool_2 = ::label("labelRenderPool_2", "FTP Profiles:", groupBoxFtpProfiles);
  comboBoxFtpProfiles = uiNamedWidget<QComboBox>("comboBoxFtpProfiles", groupBoxFtpProfiles);
  ftp->addWidget(labelRenderPool_2);
  ftp->addWidget(comboBoxFtpProfiles, 1);
  left->addWidget(groupBoxFtpProfiles);

  pushButtonSceneAnalysisLog = button("pushButtonSceneAnalysisLog", "Scene Analysis Log", dialog);
  checkBoxRandomFrames = withTip(uiNamedWidget<QCheckBox>("checkBoxRandomFrames", tr("Randomize frames"), dialog),
                                 "If selected, randomize the order that frames are rendered. By default, frames "
                                 "are rendered sequentially.");
  auto* extras = new QHBoxLayout;
  extras->addWidget(pushButtonSceneAnalysisLog);
  extras->addWidget(checkBoxRandomFrames);
  extras->addStretch();
  left->addLayout(extras);

  groupBoxVideoCreate = uiNamedWidget<QGroupBox>("groupBoxVideoCreate", tr("Video output from image sequence"), dialog);
  auto* video = new QGridLayout(groupBoxVideoCreate);
  video->setVerticalSpacing(2);
  label_6 = ::label("label_6", "Supported image formats: *.exr, *.jpg, *.png, *.tif and *.tga", groupBoxVideoCreate);
  video->addWidget(label_6, 0, 0, 1, 4);
  lineEditVideoPath = withTip(uiNamedWidget<QLineEdit>("lineEditVideoPath", groupBoxVideoCreate),
                              "Folder where video file created from image sequences will be stored.");
  pushButtonVideoPath = button("pushButtonVideoPath", "Browse", groupBoxVideoCreate, ":/icons/browse.png");
  video->addWidget(lineEditVideoPath, 1, 0, 1, 3);
  video->addWidget(pushButtonVideoPath, 1, 3);
  label_7 = ::label("label_7", "Resolution:", groupBoxVideoCreate);
  comboBoxVideoResolution = withTip(uiNamedWidget<QComboBox>("comboBoxVideoResolution", groupBoxVideoCreate),
                                    "Video resolution");
  label_8 = ::label("label_8", "Rate:", groupBoxVideoCreate);
  comboBoxVideoFrameRate = withTip(uiNamedWidget<QComboBox>("comboBoxVideoFrameRate", groupBoxVideoCreate),
                                   "Video frame rate");
  video->addWidget(label_7, 2, 0);
  video->addWidget(comboBoxVideoResolution, 2, 1);
  video->addWidget(label_8, 2, 2);
  video->addWidget(comboBoxVideoFrameRate, 2, 3);
  label_10 = ::label("label_10", "Quality (1=highest): ", groupBoxVideoCreate);
  horizontalSliderVideoQuality = withTip(uiNamedWidget<QSlider>("horizontalSliderVideoQuality", Qt::Horizontal,
                                                                groupBoxVideoCreate),
                                         "Video quality. 1 = best, 51 = worst.");
  labelVideoQuality = uiNamedWidget<QLabel>("labelVideoQuality", groupBoxVideoCreate);
  label_11 = ::label("label_11", "Format:", groupBoxVideoCreate);
  comboBoxVideoFormat = uiNamedWidget<QComboBox>("comboBoxVideoFormat", groupBoxVideoCreate);
  auto* quality = new QHBoxLayout;
  quality->addWidget(horizontalSliderVideoQuality, 1);
  quality->addWidget(labelVideoQuality);
  video->addWidget(label_10, 3, 0);
  video->addLayout(quality, 3, 1);
  video->addWidget(label_11, 3, 2);
  video->addWidget(comboBoxVideoFormat, 3, 3);
  left->addWidget(groupBoxVideoCreate);

  groupBoxNotes = uiNamedWidget<QGroupBox>("groupBoxNotes", tr(" Notes:"), dialog);
  auto* notes = new QVBoxLayout(groupBoxNotes);
  plainTextEditNotes = uiNamedWidget<QPlainTextEdit>("plainTextEditNotes", groupBoxNotes);
  notes->addWidget(plainTextEditNotes);
  left->addWidget(groupBoxNotes);

  groupBoxJobCompletion = uiNamedWidget<QGroupBox>("groupBoxJobCompletion", tr("Job Completion Method:"), dialog);
  auto* completion = new QHBoxLayout(groupBoxJobCompletion);
  label_9 = ::label("label_9", "When job completes:", groupBoxJobCompletion);
  comboBoxRemovalMethod = uiNamedWidget<QComboBox>("comboBoxRemovalMethod", groupBoxJobCompletion);
  labelHrs = ::label("labelHrs", "Hrs:", groupBoxJobCompletion);
  comboBoxHrs = uiNamedWidget<QComboBox>("comboBoxHrs", groupBoxJobCompletion);
  completion->addWidget(label_9);
  completion->addWidget(comboBoxRemovalMethod, 1);
  completion->addWidget(labelHrs);
  completion->addWidget(comboBoxHrs);
  left->addWidget(groupBoxJobCompletion);

  checkBoxEmailJobReport = withTip(uiNamedWidget<QCheckBox>("checkBoxEmailJobReport", tr("Email Completion Report"),
                                                            dialog),
                                   "Email job completion report");
  left->addWidget(checkBoxEmailJobReport);

  groupBoxAllocateRenderNodes =
      uiNamedWidget<QGroupBox>("groupBoxAllocateRenderNodes", tr("Allocate Render Nodes:"), dialog);
  auto* nodes = new QHBoxLayout(groupBoxAllocateRenderNodes);
  label_5 = ::label("label_5", "Profile: ", groupBoxAllocateRenderNodes);
  comboBoxVmProfiles = uiNamedWidget<QComboBox>("comboBoxVmProfiles", groupBoxAllocateRenderNodes);
  label_12 = ::label("label_12", "Node Prefix:", groupBoxAllocateRenderNodes);
  lineEditVmPrefix = uiNamedWidget<QLineEdit>("lineEditVmPrefix", groupBoxAllocateRenderNodes);
  label_13 = ::label("label_13", "Quantity:", groupBoxAllocateRenderNodes);
  lineEditVmQty = uiNamedWidget<QLineEdit>("lineEditVmQty", groupBoxAllocateRenderNodes);
  for (QWidget* widget : std::initializer_list<QWidget*>{label_5, comboBoxVmProfiles, label_12, lineEditVmPrefix,
                                                          label_13, lineEditVmQty})
    nodes->addWidget(widget);
  left->addWidget(groupBoxAllocateRenderNodes);
  left->addStretch();

  auto* right = new QVBoxLayout;
  auto* title = new QHBoxLayout;
  labelAppLogo = uiNamedWidget<QLabel>("labelAppLogo", dialog);
  labelAppLogo->setFixedSize(50, 50);
  labelAppTitle = uiNamedWidget<QLabel>("labelAppTitle", dialog);
  title->addWidget(labelAppLogo);
  title->addWidget(labelAppTitle, 1);
  right->addLayout(title);
  scrollArea = uiNamedWidget<QScrollArea>("scrollArea", dialog);
  scrollArea->setFixedWidth(650);
  scrollArea->setMinimumHeight(370);
  scrollArea->setWidgetResizable(true);
  right->addWidget(scrollArea, 1);

  columns->addLayout(left, 1);
  columns->addLayout(right);

  pushButtonSubmit = button("pushButtonSubmit", "Submit", dialog, ":/icons/submit.png");
  pushButtonSubmit->setFixedSize(100, 50);
  pushButtonSaveProject = button("pushButtonSaveProject", "Save only", dialog, ":/icons/new-job.png");
  pushButtonShowRenderCommand = button("pushButtonShowRenderCommand", "Show Render Command", dialog);
  pushButtonCancel = button("pushButtonCancel", "Cancel", dialog);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(pushButtonSubmit);
  buttons->addWidget(pushButtonSaveProject);
  buttons->addWidget(pushButtonShowRenderCommand);
  buttons->addStretch();
  buttons->addWidget(pushButtonCancel);

  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(columns, 1);
  layout->addLayout(buttons);

  QWidget* const tabOrder[] = {comboBoxTemplates,     comboBoxShotname, lineEditJobId,        lineEditDesc,
                               comboBoxPriority,      comboBoxFrameDeliveryMethod, pushButtonSubmit,
                               pushButtonSaveProject, scrollArea,       pushButtonShowRenderCommand, pushButtonCancel};
  for (size_t i = 1; i < std::size(tabOrder); ++i) QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
}
