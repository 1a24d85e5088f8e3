#include "kestrin/admin/dialog_plugin_manager_wizard.h"

#include <QBrush>
#include <QCloseEvent>
#include <QColor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/files/files.h"
#include "kestrin/admin/dialog_plugin_manager_add.h"
#include "kestrin/admin/plugin_install.h"
#include "kestrin/admin/plugin_manager.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/names/app_types.h"
#include "tarvelon/names/names.h"

namespace {

const char* const kSelectionText =
    "Select the 3D rendering appliction you'd like to install the render farm plugin for or press \"Continue\" to "
    "just use already installed plugins:";
const char* const kAllInstalledText =
    "All supported plugins have been installed. Press \"Continue\" to look for additional plugin locations.";
const char* const kSelectionStyle =
    "QLabel {font-family:Arial;font-size:14px;color: white;background-color: rgb(60,60,60);}";
const char* const kPathsStyle = "QLabel {color: white;background-color: rgb(60,60,60);}";
const char* const kChosenStyle = "border: 4px solid limegreen;";
const char* const kNotChosenStyle = "border: 2px solid grey;";
const char* const kTemplateProperty = "templateId";
const char* const kCheckedProperty = "isChecked";

struct PluginColumn {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};
const PluginColumn kColumns[] = {
    {CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE, "Template", 0x11},
    {CLOUD_KSN_LOCAL_PLUGIN_STATUS, "Status", 0x10},
    {CLOUD_KSN_LOCAL_PLUGIN_VERSION, "Plugin Version", 0x10},
    {CLOUD_KSN_LOCAL_PLUGIN_PATH, "Plugin Path", 0x1},
};

uint32_t templateOf(HLV_CONTAINER* record) { return hlvContainerInternalGetUint(record, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE); }
uint32_t statusOf(HLV_CONTAINER* record) { return hlvContainerInternalGetUint(record, CLOUD_KSN_LOCAL_PLUGIN_STATUS); }
QString pathOf(HLV_CONTAINER* record) {
  return QString::fromStdString(hlvContainerGetText(record, CLOUD_KSN_LOCAL_PLUGIN_PATH));
}
bool wantsInstall(HLV_CONTAINER* record) {
  const uint32_t status = statusOf(record);
  return status == PLUGIN_INSTALL_STATE_NOT_INSTALLED || status == PLUGIN_INSTALL_STATE_NEEDS_UPDATE;
}

QString versionText(HLV_CONTAINER* record) {
  if (!hlvContainerIsSet(record, CLOUD_KSN_LOCAL_PLUGIN_VERSION)) return "< not installed >";
  QString text = QString::fromStdString(hlvContainerGetText(record, CLOUD_KSN_LOCAL_PLUGIN_VERSION));
  if (hlvContainerIsFlagSet2(record, CLOUD_KSN_LOCAL_PLUGIN_FLAGS, PLUGIN_FLAG_REINSTALL)) text += " (reinstall)";
  return text;
}

QVariant displayText(HLV_CONTAINER* record, HLV_CONTAINER_OID key) {
  switch (key) {
    case CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE: return appTypeShortName(templateOf(record));
    case CLOUD_KSN_LOCAL_PLUGIN_STATUS: return pluginStateName(static_cast<PLUGIN_INSTALL_STATE>(statusOf(record)));
    case CLOUD_KSN_LOCAL_PLUGIN_VERSION: return versionText(record);
    default: return {};
  }
}

void styleButton(QPushButton* button, bool checked) {
  button->setStyleSheet(checked ? kChosenStyle : kNotChosenStyle);
  button->setProperty(kCheckedProperty, checked);
}

QString listText(const char* heading, const QStringList& entries) {
  QString text = heading;
  for (const QString& entry : entries) text += entry + "\n";
  return text + "\n";
}

}  // namespace

QVariant pluginManagerViewCallback(QTableView* view, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex& index,
                                   int role, void*) {
  if (!row || !column) return {};
  const uint32_t status = statusOf(row);
  const bool installed = status == PLUGIN_INSTALL_STATE_INSTALLED;
  const bool pending = wantsInstall(row);
  switch (role) {
    case Qt::DisplayRole: return displayText(row, column->key);
    case Qt::DecorationRole:
      if (column->key == CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE) return uiApplicationIcon(templateOf(row));
      return {};
    case Qt::BackgroundRole:
      if (column->key != CLOUD_KSN_LOCAL_PLUGIN_STATUS || !(installed || pending)) return {};
      return installed ? CTableViewModel::RowGradientBrush(view, index.row(), QColor(50, 205, 50), QColor(50, 205, 50))
                       : CTableViewModel::RowGradientBrush(view, index.row(), QColor(255, 83, 73), QColor(255, 83, 73));
    case Qt::ForegroundRole:
      if (column->key != CLOUD_KSN_LOCAL_PLUGIN_STATUS || !(installed || pending)) return {};
      return QBrush(installed ? QColor(0, 0, 0) : QColor(255, 255, 255));
    default: return {};
  }
}

void LocalFolderScanThread::setInputs(HLV_LIST* farmPlugins, QList<PluginScanChoice> choices) {
  farmPlugins_ = farmPlugins;
  choices_ = std::move(choices);
}

void LocalFolderScanThread::run() {
  HLV_LIST* result = hlvContainerListCreate();
  hlvContainerListPtr saved(pluginManagerLoadList());
  if (!saved) saved.reset(hlvContainerListCreate());
  for (const PluginScanChoice& choice : choices_) {
    if (!choice.second) continue;
    hlvContainerListPtr found(pluginManagerFindAppPaths(static_cast<int>(choice.first)));
    hlvContainerListCopy(result, found.get(), HLV_LIST_COPY_MOVE);
  }
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(saved.get()))) {
    if (hlvContainerListHasStr(result, CLOUD_KSN_LOCAL_PLUGIN_PATH, pathOf(record).toUtf8().constData()))
      hlvContainerFree(record);
    else
      hlvListAdd(result, record);
  }
  pluginEachRecord(result, [this](HLV_CONTAINER* record) {
    HLV_CONTAINER* farm = hlvContainerListFindUint(farmPlugins_, KSN_PLUGIN_TEMPLATE, templateOf(record), 0);
    if (!farm) return;
    const std::string version = hlvContainerGetText(record, CLOUD_KSN_LOCAL_PLUGIN_VERSION);
    if (!version.empty() && version != hlvContainerGetText(farm, KSN_PLUGIN_VERSION))
      hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_STATUS, static_cast<uint32_t>(PLUGIN_INSTALL_STATE_NEEDS_UPDATE));
  });
  emit LocalFolderScanSignal(result);
}

void PluginInstallThread::setInputs(QList<HLV_CONTAINER*> queue, const QString& farmText, HLV_LIST* farmPlugins) {
  queue_ = std::move(queue);
  farmText_ = farmText;
  farmPlugins_ = farmPlugins;
}

void PluginInstallThread::run() {
  PluginInstallReport report;
  for (HLV_CONTAINER* record : queue_) pluginInstallRecord(record, farmPlugins_, farmText_, report);
  queue_.clear();
  emit PluginInstallSpinnerStop();
  emit PluginInstallSignal(report.closeApplications, report.failures);
}

DialogPluginManagerWizard::DialogPluginManagerWizard(const QString& farmText, HLV_LIST* farmPlugins, QWidget* parent)
    : QDialog(parent), farmText_(farmText), farmPlugins_(farmPlugins) {
  buildForm();
  setWindowFlags(windowFlags() | Qt::Tool);
  labelSelection_->setStyleSheet(kSelectionStyle);
  labelPaths_->setStyleSheet(kPathsStyle);
  spinner_ = new WaitingSpinnerWidget(this, true, true);
  spinner_->SetTextColors(QColor(0, 0, 0), QColor(67, 198, 228));
  setupTable();
  connect(model_, &CTableViewModel::MenuEnable, this, &DialogPluginManagerWizard::MenuEnable);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogPluginManagerWizard::MenuEvent);
  connect(model_, &CTableViewModel::UpdateCompletePatentSignal, this, &DialogPluginManagerWizard::CheckForInstall);
  pluginEachRecord(farmPlugins_, [this](HLV_CONTAINER* record) {
    applicationIds_ << hlvContainerInternalGetUint(record, KSN_PLUGIN_TEMPLATE);
  });
  showPage();
  connect(&scanThread_, &LocalFolderScanThread::LocalFolderScanSignal, this,
          &DialogPluginManagerWizard::LocalFolderScanSlot, Qt::QueuedConnection);
  connect(&installThread_, &PluginInstallThread::PluginInstallSignal, this,
          &DialogPluginManagerWizard::PluginInstallSlot, Qt::QueuedConnection);
  connect(&installThread_, &PluginInstallThread::PluginInstallSpinnerStop, this,
          &DialogPluginManagerWizard::PluginInstallSpinnerStopSlot, Qt::QueuedConnection);
  setMaximumWidth(groupBoxSelection_->maximumWidth());
  adjustSize();
}

DialogPluginManagerWizard::~DialogPluginManagerWizard() {
  scanThread_.wait();
  installThread_.wait();
}

void DialogPluginManagerWizard::buildForm() {
  setWindowTitle("3D Application Plugin Wizard");
  resize(782, 752);
  auto* layout = new QVBoxLayout(this);

  groupBoxSelection_ = uiNamedWidget<QGroupBox>("groupBoxSelection", "Render Farm Plugin Selection:", this);
  groupBoxSelection_->setMinimumSize(750, 340);
  groupBoxSelection_->setMaximumWidth(750);
  auto* selection = new QVBoxLayout(groupBoxSelection_);
  labelSelection_ = uiNamedWidget<QLabel>("labelSelection", kSelectionText, groupBoxSelection_);
  labelSelection_->setWordWrap(true);
  selection->addWidget(labelSelection_);
  scrollArea_ = uiNamedWidget<QScrollArea>("scrollArea", groupBoxSelection_);
  scrollArea_->setWidgetResizable(true);
  selection->addWidget(scrollArea_, 1);
  pushButtonInstallAll_ = uiNamedWidget<QPushButton>("pushButton", "Install All", groupBoxSelection_);
  selection->addWidget(pushButtonInstallAll_, 0, Qt::AlignRight);
  layout->addWidget(groupBoxSelection_);

  groupBoxPaths_ = uiNamedWidget<QGroupBox>("groupBoxPaths", "Application paths found on your computer:", this);
  groupBoxPaths_->setMinimumSize(750, 340);
  auto* paths = new QVBoxLayout(groupBoxPaths_);
  tableView_ = uiNamedWidget<QTableView>("tableView", groupBoxPaths_);
  paths->addWidget(tableView_, 1);
  auto* manual = new QHBoxLayout;
  auto* addManually = uiNamedWidget<QPushButton>("pushButtonAddManual", "Add Manually", groupBoxPaths_);
  manual->addWidget(addManually);
  labelPaths_ = uiNamedWidget<QLabel>(
      "labelPaths",
      "If your 3D applications scripts or plugin path is not in a standard location. Please add that path manually.",
      groupBoxPaths_);
  labelPaths_->setWordWrap(true);
  manual->addWidget(labelPaths_, 1);
  paths->addLayout(manual);
  layout->addWidget(groupBoxPaths_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  pushButtonBack_ = uiNamedWidget<QPushButton>("pushButtonBack", "Back", this);
  pushButtonNext_ = uiNamedWidget<QPushButton>("pushButtonNext", "Continue", this);
  buttons->addWidget(pushButtonBack_);
  buttons->addWidget(pushButtonNext_);
  layout->addLayout(buttons);

  connect(pushButtonInstallAll_, &QPushButton::clicked, this, &DialogPluginManagerWizard::on_pushButton_clicked);
  connect(pushButtonNext_, &QPushButton::clicked, this, &DialogPluginManagerWizard::on_pushButtonNext_clicked);
  connect(pushButtonBack_, &QPushButton::clicked, this, &DialogPluginManagerWizard::on_pushButtonBack_clicked);
  connect(addManually, &QPushButton::clicked, this, &DialogPluginManagerWizard::on_pushButtonAddManual_clicked);
}

void DialogPluginManagerWizard::setupTable() {
  model_ = new CTableViewModel(this);
  for (const PluginColumn& column : kColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->SetupView(CLOUD_KSN_LOCAL_PLUGIN_PATH, tableView_, pluginManagerViewCallback, nullptr);
  model_->SortByKey(CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE, Qt::AscendingOrder);
  tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  model_->AddMenuItem(kPluginMenuInstall, "Install ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kPluginMenuOpen, "Open directory ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kPluginMenuRemove, "Remove ...", VIEW_MENU_ITEM_ACTION);
}

void DialogPluginManagerWizard::showPage() {
  const bool selection = page_ == 0;
  groupBoxSelection_->setVisible(selection);
  groupBoxPaths_->setVisible(!selection);
  pushButtonBack_->setVisible(!selection);
  if (selection) {
    pushButtonNext_->show();
    pushButtonNext_->setText("Continue");
    if (!buttonsBuilt_) buildApplicationButtons();
  } else {
    pushButtonNext_->setText("Install or update");
    startScan();
  }
  adjustSize();
}

void DialogPluginManagerWizard::buildApplicationButtons() {
  buttonsBuilt_ = true;
  hlvContainerListPtr installed(pluginManagerLoadList());
  auto* holder = new QWidget;
  auto* grid = new QGridLayout(holder);
  grid->setAlignment(Qt::AlignCenter);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(20);
  scrollArea_->setStyleSheet("background-color:rgb(56,56,56);");
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  int installedCount = 0;
  for (uint32_t id : applicationIds_) {
    auto* button = new QPushButton(holder);
    button->setCheckable(true);
    button->setFixedSize(128, 128);
    button->setIcon(QIcon(uiApplicationIconPath(id)));
    button->setIconSize(QSize(96, 96));
    button->setToolTip(appTypeDisplayName(id));
    button->setProperty(kTemplateProperty, id);
    button->setProperty(kCheckedProperty, false);
    grid->addWidget(button, 0, static_cast<int>(buttons_.size()));
    buttons_ << button;
    if (hlvContainerListFindUint(installed.get(), CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE, id, 0)) {
      button->setStyleSheet(kChosenStyle);
      button->setCheckable(false);
      button->setProperty(kCheckedProperty, true);
      ++installedCount;
    } else {
      connect(button, &QPushButton::toggled, button, [button](bool checked) { styleButton(button, checked); });
    }
  }
  scrollArea_->setWidget(holder);
  if (installedCount == buttons_.size()) {
    labelSelection_->setText(kAllInstalledText);
    pushButtonInstallAll_->hide();
  }
}

void DialogPluginManagerWizard::startScan() {
  if (scanThread_.isRunning()) return;
  model_->Clear();
  spinner_->SetText("Searching for applications ...");
  spinner_->start();
  pushButtonBack_->setEnabled(false);
  QList<PluginScanChoice> choices;
  for (QPushButton* button : buttons_)
    choices << PluginScanChoice(button->property(kTemplateProperty).toUInt(), button->property(kCheckedProperty).toBool());
  scanThread_.setInputs(farmPlugins_, choices);
  scanThread_.start();
}

void DialogPluginManagerWizard::on_pushButton_clicked() {
  selectAll_ = !selectAll_;
  for (QPushButton* button : buttons_) {
    if (!button->isCheckable()) continue;
    button->setChecked(selectAll_);
    styleButton(button, selectAll_);
  }
}

void DialogPluginManagerWizard::on_pushButtonNext_clicked() {
  if (page_ == 0) {
    page_ = 1;
    showPage();
    return;
  }
  if (!installThread_.isRunning()) startInstall(model_->GetContainers());
}

void DialogPluginManagerWizard::on_pushButtonBack_clicked() {
  if (page_ == 0) return;
  page_ = 0;
  showPage();
}

void DialogPluginManagerWizard::LocalFolderScanSlot(HLV_LIST* found) {
  scanThread_.wait();
  spinner_->stop();
  pushButtonBack_->setEnabled(true);
  int checked = 0, foundChecked = 0;
  for (QPushButton* button : buttons_) {
    if (!button->isChecked()) continue;
    ++checked;
    foundChecked += hlvContainerListFindUint(found, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE,
                                             button->property(kTemplateProperty).toUInt(), 0) != nullptr;
  }
  if (hlvListCount(found) > 0)
    model_->UpdateContainerListThread(found);
  else
    hlvContainerListDestroy(found);
  CheckForInstall();
  if (foundChecked != checked)
    uiMessageBox(QMessageBox::Information, this, windowTitle(),
                 "\nSorry, we couldn't find one or more of your selected application's plugin locations. \n\nPlease "
                 "set your applications script or plugin path manually.\n");
}

void DialogPluginManagerWizard::CheckForInstall() {
  bool pending = false;
  for (HLV_CONTAINER* row : model_->GetContainers()) pending = pending || wantsInstall(row);
  pushButtonNext_->setVisible(pending);
}

void DialogPluginManagerWizard::startInstall(const QList<HLV_CONTAINER*>& rows) {
  if (installThread_.isRunning()) return;
  QList<HLV_CONTAINER*> queue;
  for (HLV_CONTAINER* row : rows)
    if (wantsInstall(row)) queue << row;
  if (queue.isEmpty()) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), "\nNothing to install or update!!!\n");
    return;
  }
  spinner_->SetText("Updating plugins ....");
  spinner_->start();
  installThread_.setInputs(queue, farmText_, farmPlugins_);
  installThread_.start();
}

void DialogPluginManagerWizard::PluginInstallSlot(QStringList closeApplications, QStringList failures) {
  installThread_.wait();
  if (!closeApplications.isEmpty())
    uiMessageBox(QMessageBox::Information, this, windowTitle(),
                 listText("\nOne or more application plugins could not be installed.\n\n Please close the following "
                          "application(s):\n\n",
                          closeApplications));
  if (!failures.isEmpty())
    uiMessageBox(QMessageBox::Information, this, windowTitle(),
                 listText("\nOne or more application plugins could not be installed.\n\n Please check your "
                          "installation:\n\n",
                          failures));
  model_->Refresh();
  HLV_LIST* rows = model_->GetContainerList();
  pluginManagerSaveList(rows);
  hlvListDestroy(rows);
  CheckForInstall();
}

void DialogPluginManagerWizard::PluginInstallSpinnerStopSlot() { spinner_->stop(); }

void DialogPluginManagerWizard::MenuEnable(int id, bool* enabled, bool*) {
  const QList<HLV_CONTAINER*> selected = model_->GetSelectedContainers();
  int pending = 0;
  for (HLV_CONTAINER* row : selected) pending += wantsInstall(row);
  if (id == kPluginMenuInstall) *enabled = !selected.isEmpty() && pending > 0;
  if (id == kPluginMenuRemove || id == kPluginMenuOpen) *enabled = !selected.isEmpty();
}

void DialogPluginManagerWizard::MenuEvent(int id) {
  switch (id) {
    case kPluginMenuInstall:
      if (!installThread_.isRunning()) startInstall(model_->GetSelectedContainers());
      break;
    case kPluginMenuRemove: removeSelected(); break;
    case kPluginMenuOpen:
      for (HLV_CONTAINER* row : model_->GetSelectedContainers()) uiOpenPath(pathOf(row));
      break;
    default: break;
  }
}

void DialogPluginManagerWizard::removeSelected() {
  if (uiMessageBox(QMessageBox::Question, this, windowTitle(), "Uninstall selected plugins ?\n",
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  const QList<HLV_CONTAINER*> selected = model_->GetSelectedContainers();
  for (HLV_CONTAINER* row : selected)
    pluginManagerRemovePlugin(row, QString::fromStdString(hlvContainerGetText(row, CLOUD_KSN_LOCAL_PLUGIN_APP_PREFIX)));
  if (!selected.isEmpty()) {
    model_->RemoveSelection();
    hlvContainerListPtr copies(model_->GetContainerListCopy());
    pluginManagerSaveList(copies.get());
  }
  CheckForInstall();
}

void DialogPluginManagerWizard::on_pushButtonAddManual_clicked() {
  QList<uint32_t> ids;
  for (QPushButton* button : buttons_)
    if (button->isChecked()) ids << button->property(kTemplateProperty).toUInt();
  for (HLV_CONTAINER* row : model_->GetContainers())
    if (!ids.contains(templateOf(row))) ids << templateOf(row);
  DialogPluginManagerAdd dialog(ids, this);
  if (dialog.exec() == QDialog::Accepted) {
    const QByteArray path = dialog.chosenPath().toUtf8();
    hlvContainerListPtr copies(model_->GetContainerListCopy());
    if (hlvContainerListHasStr(copies.get(), CLOUD_KSN_LOCAL_PLUGIN_PATH, path.constData())) {
      uiMessageBox(QMessageBox::Information, this, windowTitle(), "Application path already exists!");
    } else if (hlvFileAccess(path.constData(), 0) != 0) {
      uiMessageBox(QMessageBox::Information, this, windowTitle(),
                   QString("Application path '%1' not found!").arg(dialog.chosenPath()));
    } else {
      HLV_CONTAINER* record = tarvelonContainerKsnLocalPlugin();
      hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_TEMPLATE, dialog.chosenApplicationId());
      hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_PATH, path.constData());
      hlvContainerSet(record, CLOUD_KSN_LOCAL_PLUGIN_STATUS, static_cast<uint32_t>(PLUGIN_INSTALL_STATE_NOT_INSTALLED));
      model_->AddContainer(record);
    }
  }
  CheckForInstall();
}

bool DialogPluginManagerWizard::refuseWhileInstalling() {
  if (!installThread_.isRunning()) return false;
  uiMessageBox(QMessageBox::Information, this, windowTitle(),
               "Plugin install is still running. Please wait for it to complete before closing.");
  return true;
}

void DialogPluginManagerWizard::closeEvent(QCloseEvent* event) {
  if (refuseWhileInstalling()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape must not end the dialog under a running installation either.
void DialogPluginManagerWizard::reject() {
  if (refuseWhileInstalling()) return;
  QDialog::reject();
}
