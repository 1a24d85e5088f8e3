/*
 * Collects a machine profile, a node count, a name prefix and a pool, and sends them as one
 * allocation request once the user has typed a matching confirmation. The constructor builds the
 * form, fills both combo boxes and shows the first profile's figures; after that each change of
 * profile looks the profile up again by name. Nothing chosen is stored in members: the Create
 * handler reads the widgets at the moment of the click.
 */
#include "kestrin/admin/dialog_render_farm_create_pool.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "cloudapi/core/requests_farm.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/admin/admin_session.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/render/render_pools.h"
#include "tarvelon-ui/render/service_status.h"

namespace {

const char* const kValueStyle =
    "QLabel {font-size: 36px;font-family:Ariel;font-weight:bold; color: rgb(128,128,128); "
    "background-color: rgb(40,40,40);}";
const char* const kGpuStyle =
    "QLabel {font-size: 16px;font-family:Ariel;font-weight:bold; color: rgb(128,128,128); "
    "background-color: rgb(40,40,40);}";
const char* const kNotAvailable = "N/A";
// The prefix field's placeholder text states this limit too, so the two must change together.
constexpr int kPrefixMaxLength = 10;

// One figure of the top row: a value label over its caption.
QVBoxLayout* figureBox(QLabel* value, const char* caption, int width, const char* style, QWidget* parent) {
  value->setFixedSize(width, 100);
  value->setAlignment(Qt::AlignCenter);
  // Stays visible until vmIndexChanged finds a profile to show.
  value->setText(kNotAvailable);
  value->setStyleSheet(style);
  auto* box = new QVBoxLayout;
  box->addWidget(value);
  auto* label = new QLabel(caption, parent);
  label->setAlignment(Qt::AlignCenter);
  box->addWidget(label);
  // The layout has no parent yet; the caller's addLayout takes ownership of it.
  return box;
}

QString profileText(HLV_CONTAINER* profile, HLV_CONTAINER_OID oid) { return uiContainerText(profile, oid); }
uint32_t profileNumber(HLV_CONTAINER* profile, HLV_CONTAINER_OID oid) {
  return hlvContainerInternalGetUint(profile, oid);
}

}  // namespace

DialogRenderFarmCreatePool::DialogRenderFarmCreatePool(QWidget* parent) : QDialog(parent) {
  buildForm();
  lineEditNodePrefix_->setMaxLength(kPrefixMaxLength);
  // Lets through letters, digits, "-" and "_". The pattern also matches an empty text, which is
  // why the Create handler checks for that itself. The line edit owns the validator.
  lineEditNodePrefix_->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9a-zA-Z-_]*"), lineEditNodePrefix_));
  comboBoxPool_->addItems(uiSplitString(uiRenderPoolNames(), ","));
  // Filled before the signal is connected, so adding the items does not run vmIndexChanged once
  // the first one becomes current. The call at the end of the constructor shows that first profile
  // instead.
  fillProfiles();
  connect(comboBoxVmProfiles_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this](int index) { vmIndexChanged(comboBoxVmProfiles_->itemText(index)); });
  vmIndexChanged(QString());
}

void DialogRenderFarmCreatePool::buildForm() {
  setObjectName("DialogRenderFarmCreatePool");
  setWindowTitle("Create Render Pool");
  setFixedSize(600, 475);
  auto* layout = new QVBoxLayout(this);
  // The specs text runs to nine lines: the rows above keep tight.
  layout->setSpacing(4);
  labelCores_ = uiNamedWidget<QLabel>("labelCores", this);
  labelMemory_ = uiNamedWidget<QLabel>("labelMemory", this);
  labelGPU_ = uiNamedWidget<QLabel>("labelGPU", this);
  labelRenderCredits_ = uiNamedWidget<QLabel>("labelRenderCredits", this);
  auto* figures = new QHBoxLayout;
  figures->addLayout(figureBox(labelCores_, "CPU Cores", 100, kValueStyle, this));
  figures->addLayout(figureBox(labelMemory_, "Memory (GB)", 100, kValueStyle, this));
  figures->addLayout(figureBox(labelGPU_, "GPU", 175, kGpuStyle, this));
  figures->addLayout(figureBox(labelRenderCredits_, "Render Credits/HR", 120, kValueStyle, this));
  layout->addLayout(figures);

  auto* form = new QFormLayout;
  form->setVerticalSpacing(2);
  comboBoxVmProfiles_ = uiNamedWidget<QComboBox>("comboBoxVmProfiles", this);
  comboBoxVmProfiles_->setMinimumWidth(300);
  lineEditCount_ = uiNamedWidget<QLineEdit>("lineEditCount", "1", this);
  lineEditCount_->setMaximumWidth(100);
  lineEditCount_->setAlignment(Qt::AlignCenter);
  lineEditNodePrefix_ = uiNamedWidget<QLineEdit>("lineEditNodePrefix", this);
  lineEditNodePrefix_->setPlaceholderText("< node prefix -- max 10 characters >");
  comboBoxPool_ = uiNamedWidget<QComboBox>("comboBoxPool", this);
  comboBoxPool_->setEditable(false);
  form->addRow("VM Profile:", comboBoxVmProfiles_);
  form->addRow("Count:", lineEditCount_);
  form->addRow("Node Prefix:", lineEditNodePrefix_);
  form->addRow("Pool:", comboBoxPool_);
  layout->addLayout(form);

  auto* specs = uiNamedWidget<QGroupBox>("groupBoxSpecs", "Hardware Specs:", this);
  specs->setMinimumHeight(140);
  auto* specsLayout = new QVBoxLayout(specs);
  specsLayout->setContentsMargins(4, 0, 4, 0);
  labelSpecs_ = uiNamedWidget<QLabel>("labelSpecs", "< hadware specs >", specs);
  labelSpecs_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont small = labelSpecs_->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  labelSpecs_->setFont(small);
  specsLayout->addWidget(labelSpecs_);
  layout->addWidget(specs, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(uiNamedWidget<QPushButton>("pushButtonCreatePool", "Create", this));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Cancel is connected by hand, as no slot carries its object name. The Create button relies on
  // connectSlotsByName below, which needs the name pushButtonCreatePool and the finished form.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
}

// Adds the profile names in list order. The list and its containers belong to the session: they
// are read under the lock and not freed here.
void DialogRenderFarmCreatePool::fillProfiles() {
  HLV_LIST* profiles = g_sessionVmProfiles;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(profiles)) return;
  while (auto* profile = static_cast<HLV_CONTAINER*>(hlvListNext(profiles, &pos)))
    comboBoxVmProfiles_->addItem(profileText(profile, VM_PROFILE_NAME));
  hlvListUnlock(profiles);
}

// The combo box is read directly, so the constructor can call this with an empty string and still
// get the current profile.
void DialogRenderFarmCreatePool::vmIndexChanged(QString) {
  const QByteArray name = comboBoxVmProfiles_->currentText().toUtf8();
  HLV_CONTAINER* profile = hlvContainerListFindStr(g_sessionVmProfiles, VM_PROFILE_NAME, name.constData(), 0);
  // With no match the labels keep what they showed before, at first "N/A" and the placeholder for
  // the specs.
  if (!profile) return;
  const QString memory = profileText(profile, VM_PROFILE_MEMORY_GB), gpuType = profileText(profile, VM_PROFILE_GPU_TYPE);
  const double credits = hlvContainerGetDouble(profile, VM_PROFILE_CREDITS_PER_HOUR);
  // The toUtf8() temporaries live until the whole statement ends, so their constData() pointers
  // hold during the call. The arguments must keep the order and types of the format. Idle shutdown
  // is stored in seconds and divided as an integer: 900 shows as 15 mins, 59 as 0.
  labelSpecs_->setText(uiFormat(
      "\n   %s\n\n   Cores: %u   Memory: %s GB    Idle Shutdown: %u mins\n\n   GPUs: %u   Type: %s\n\n   Credits Per "
      "Hour: %.3f\n\n",
      profileText(profile, VM_PROFILE_DESCRIPTION).toUtf8().constData(), profileNumber(profile, VM_PROFILE_CORES),
      memory.toUtf8().constData(), profileNumber(profile, VM_PROFILE_IDLE_SHUTDOWN_SECONDS) / 60,
      profileNumber(profile, VM_PROFILE_GPU_COUNT), gpuType.toUtf8().constData(), credits));
  labelCores_->setText(QString::number(profileNumber(profile, VM_PROFILE_CORES)));
  labelMemory_->setText(memory);
  labelGPU_->setText(gpuType.isEmpty() ? QString(kNotAvailable) : gpuType.toUpper());
  // Two decimals here against three in the specs text: 2.346 credits read 2.35 in the figure and
  // 2.346 below.
  labelRenderCredits_->setText(uiFormat("%.2f", credits));
}

// Runs the checks from cheap to costly: prefix, typed confirmation, then the request. Each failure
// reports itself and returns without closing, so the user's input is kept for another try.
void DialogRenderFarmCreatePool::on_pushButtonCreatePool_clicked() {
  const QByteArray profile = comboBoxVmProfiles_->currentText().toUtf8();
  bool isNumber = false;
  uint32_t count = lineEditCount_->text().toUInt(&isNumber);
  if (!isNumber) count = 0;
  // The pool name is sent in upper case, whatever case the combo box shows.
  const QByteArray pool = comboBoxPool_->currentText().toUpper().toUtf8();
  const QByteArray prefix = lineEditNodePrefix_->text().trimmed().toUtf8();
  if (prefix.isEmpty()) {
    uiMessageBox(QMessageBox::Warning, this, windowTitle(), "No node prefix specified !!");
    return;
  }
  // The count is part of the text to type, so the user confirms the number itself. For a count of
  // 3 it is "Allocate 3 nodes".
  const QString confirmation = QString("Allocate %1 nodes").arg(count);
  QString typed;
  const bool confirmed = uiTextInput(this, "Create Render Pool",
                                     QString("Enter \"%1\" text to create render pool.\n").arg(confirmation), typed);
  // The comparison is exact and respects case, so "allocate 3 nodes" is refused. Cancelling the
  // prompt ends in the same message.
  if (!confirmed || typed != confirmation) {
    uiMessageBox(QMessageBox::Warning, this, windowTitle(), "Confirmation mismatch !!");
    return;
  }
  // Copied after the prompt has closed, so the request uses the session as it is then, not as it
  // was when the dialog opened. The copy and the byte arrays above must outlive the call, which
  // receives pointers into them.
  const AdminSession session = adminSessionCopy();
  const ZQV_CLOUD_STATUS status =
      zqvCloudCreateRenderPool(session.host(), session.port(), session.cidOrNull(), session.uid.constData(),
                               session.lid.constData(), profile.constData(), count, prefix.constData(), pool.constData());
  if (status != ZQV_CLOUD_STATUS_OK) {
    uiShowServiceStatus(windowTitle(), status, 0, QString(), this);
    return;
  }
  uiMessageBox(QMessageBox::Information, this, windowTitle(),
               "\nRequest submitted successfully !!!\n\nNote: It may take a few minutes for nodes to startup.    \n\n");
  // Reached only after an accepted request and once the user has dismissed the message; it ends
  // the caller's exec().
  done(1);
}
