#include "kestrin/admin/dialog_plugin_manager_add.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "halvex/files/files.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/names/app_types.h"

namespace {

struct FolderHint {
  uint32_t applicationId;
  const char* text;
};
const FolderHint kHints[] = {
    {17,
     " * macOS: ~/Library/Preferences/MAXON/Maxon ***/plugins\n * Windows: C:\\Program Files\\Maxon Cinema 4D "
     "2025\\plugins\n * Linux: /opt/MAXON/Cinema_4D_2025/plugins"},
    {33,
     " * macOS: ~/Library/Preferences/houdini/20.5/package\n * Windows: "
     "C:\\Users\\<YourUsername>\\Documents\\houdini20.5\\packages\n * Linux: ~/houdini20.5/packages"},
    {2,
     " * macOS: ~/Library/Application Support/Blender/4.0/scripts/startup\n * Windows: "
     "C:\\Users<YourUsername>\\AppData\\Roaming\\Blender Foundation\\Blender\\4.0\\scripts\\startup\n * Linux: "
     "~/.config/blender/4.0/scripts/startup"},
};
constexpr uint32_t kFirstOfferedWithoutList = 2;

const char* hintOf(uint32_t applicationId) {
  for (const FolderHint& hint : kHints)
    if (hint.applicationId == applicationId) return hint.text;
  return nullptr;
}

// 120 wide, or as wide as the label's text in the desktop's font.
QLabel* fixedLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setMinimumWidth(120);
  return label;
}

}  // namespace

DialogPluginManagerAdd::DialogPluginManagerAdd(const QList<uint32_t>& applicationIds, QWidget* parent)
    : QDialog(parent) {
  buildForm();
  setWindowFlags(windowFlags() | Qt::Tool);
  textEditHint_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fillApplications(applicationIds);
  comboBoxTemplates_->setCurrentIndex(0);
  showHint();
  connect(comboBoxTemplates_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &DialogPluginManagerAdd::on_comboBoxTemplates_currentIndexChanged);
}

void DialogPluginManagerAdd::buildForm() {
  setWindowTitle("Add Application Path");
  resize(600, 266);
  setFixedWidth(600);
  auto* layout = new QVBoxLayout(this);
  auto* templateRow = new QHBoxLayout;
  templateRow->addWidget(fixedLabel("Application Template:", this));
  comboBoxTemplates_ = uiNamedWidget<QComboBox>("comboBoxTemplates", this);
  comboBoxTemplates_->setMinimumWidth(200);
  templateRow->addWidget(comboBoxTemplates_);
  templateRow->addStretch();
  layout->addLayout(templateRow);
  layout->addWidget(uiHorizontalLine(this, "line"));
  groupBoxHint_ = uiNamedWidget<QGroupBox>("groupBoxHint", "Script and plugin folder location hints:", this);
  groupBoxHint_->setMinimumHeight(80);
  auto* hintLayout = new QVBoxLayout(groupBoxHint_);
  textEditHint_ = uiNamedWidget<QTextEdit>("textEditHint", groupBoxHint_);
  textEditHint_->setReadOnly(true);
  hintLayout->addWidget(textEditHint_);
  layout->addWidget(groupBoxHint_);
  layout->addWidget(uiHorizontalLine(this, "line_2"));
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(fixedLabel("Script/plugin  path:", this));
  lineEditPath_ = uiNamedWidget<QLineEdit>("lineEditPath", this);
  pathRow->addWidget(lineEditPath_);
  auto* browse = uiNamedWidget<QPushButton>("pushButtonBrowse", "Browse", this);
  pathRow->addWidget(browse);
  layout->addLayout(pathRow);
  layout->addWidget(uiHorizontalLine(this, "line_3"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* apply = uiNamedWidget<QPushButton>("pushButtonApply", "Apply", this);
  auto* cancel = uiNamedWidget<QPushButton>("pushButtonCancel", "Cancel", this);
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(browse, &QPushButton::clicked, this, &DialogPluginManagerAdd::on_pushButtonBrowse_clicked);
  connect(apply, &QPushButton::clicked, this, &DialogPluginManagerAdd::on_pushButtonApply_clicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DialogPluginManagerAdd::fillApplications(const QList<uint32_t>& applicationIds) {
  QList<uint32_t> ids = applicationIds;
  if (ids.isEmpty())
    for (uint32_t id = kFirstOfferedWithoutList; id < ZQV_APP_TYPE_COUNT; ++id) ids << id;
  for (uint32_t id : ids) {
    const char* name = appTypeDisplayName(id);
    comboBoxTemplates_->addItem(uiApplicationIcon(uiApplicationId(name)), name, appTypeFromDisplayName(name));
  }
}

void DialogPluginManagerAdd::showHint() {
  applicationId_ = comboBoxTemplates_->currentData().toUInt();
  textEditHint_->clear();
  groupBoxHint_->show();
  if (const char* hint = hintOf(applicationId_))
    textEditHint_->setPlainText(hint);
  else
    groupBoxHint_->hide();
  adjustSize();
}

void DialogPluginManagerAdd::on_comboBoxTemplates_currentIndexChanged(int) { showHint(); }

void DialogPluginManagerAdd::on_pushButtonApply_clicked() {
  applicationId_ = comboBoxTemplates_->currentData().toUInt();
  path_ = lineEditPath_->text().trimmed();
  if (hlvFileAccess(path_.toUtf8().constData(), 0) != 0) return;
  // The path is where plug-ins are installed: a file there is no place for them.
  if (!QFileInfo(path_).isDir()) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), QString("Not a folder: %1").arg(path_));
    return;
  }
  accept();
}

void DialogPluginManagerAdd::on_pushButtonBrowse_clicked() {
  const QString folder = shellPickFolder(this, "Select folder", lineEditPath_->text());
  if (!folder.isEmpty()) lineEditPath_->setText(QDir::toNativeSeparators(folder));
}
