#include "kestrin/shell/sign_in/dialog_lease_select.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "halvex/container/container_list.h"
#include "halvex/core/time_text.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/names/names.h"

namespace {

const char* kWindowName = "DialogLeaseSelect";
constexpr uint32_t kOnDemand = 0;
constexpr uint32_t kReserved = 1;

QString localInstant(uint32_t seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds).toString("ddd MMM d hh:mmap yyyy");
}

QString reservedText(HLV_CONTAINER* lease, uint32_t start, uint32_t end) {
  const uint32_t nodes = hlvContainerInternalGetUint(lease, LEASE_NODES);
  const QString nodesText =
      QString("  %1 nodes  ").arg(nodes == 0 ? QString("<unlimited>") : QString::number(nodes));
  const QString usedText =
      uiFormat("%.2f render credits used", hlvContainerGetDouble(lease, LEASE_CREDITS_USED));
  // The whole length of the reservation, not what is left of it from now.
  char span[HLV_TIME_TEXT_MIN];
  hlvDurationTextRange(0, end >= start ? end - start : 0, span, sizeof span);
  return QString("%1  |  %2  |  %3 thru %4  Time left: %5")
      .arg(nodesText, usedText, localInstant(start), localInstant(end), QString::fromUtf8(span));
}

QVariant leaseCell(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex&, int role,
                   void*) {
  if (role != Qt::DisplayRole && role != CTableViewModel::kSortValueRole) return {};
  if (column->key == LEASE_TYPE_OID)
    return QString::fromUtf8(leaseTypeName(static_cast<LEASE_TYPE>(hlvContainerInternalGetUint(row, LEASE_TYPE_OID))));
  if (column->key == LEASE_CREDIT_STATUS) return leaseCreditStatusText(row);
  return {};
}

}  // namespace

QString leaseCreditStatusText(HLV_CONTAINER* lease) {
  const uint32_t type = hlvContainerInternalGetUint(lease, LEASE_TYPE_OID);
  if (type == kOnDemand)
    return uiFormat("%.2f of %u render credits", hlvContainerGetDouble(lease, LEASE_CREDITS_USED),
                             hlvContainerInternalGetUint(lease, LEASE_CREDITS));
  const uint32_t start = hlvContainerInternalGetUint(lease, LEASE_START);
  const uint32_t end = hlvContainerInternalGetUint(lease, LEASE_END);
  if (type == kReserved && start != 0 && end != 0) return reservedText(lease, start, end);
  return "-";
}

DialogLeaseSelect::DialogLeaseSelect(HLV_LIST* leases, QWidget* parent) : QDialog(parent) {
  buildForm();
  setWindowFlags(Qt::Tool);
  model_ = new CTableViewModel(this);
  if (leases) fillTable(leases);
  connect(tableView_, &QTableView::doubleClicked, this, &DialogLeaseSelect::doubleClickedLicense);
  uiRestoreWindowGeometry(kWindowName, this);
  uiTranslateDialog(this);
}

DialogLeaseSelect::~DialogLeaseSelect() { uiSaveWindowGeometry(kWindowName, this); }

void DialogLeaseSelect::buildForm() {
  setObjectName("DialogLeaseSelect");
  resize(722, 178);
  setMinimumSize(615, 0);
  setMaximumSize(1000, 1000);
  auto* layout = new QVBoxLayout(this);
  tableView_ = new QTableView(this);
  tableView_->setObjectName("tableView");
  layout->addWidget(tableView_);
  auto* buttons = new QHBoxLayout;
  auto* select = new QPushButton("Select", this);
  select->setObjectName("pushButtonSelect");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("pushButton_2");
  buttons->addWidget(select);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  setWindowTitle("Render Lease Selection");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
}

void DialogLeaseSelect::fillTable(HLV_LIST* leases) {
  model_->AddColumn(LEASE_NAME, "Lease", "", VIEW_COLUMN_ALIGN_LEFT);
  model_->AddColumn(LEASE_TYPE_OID, "Type", "", VIEW_COLUMN_CALLBACK_TEXT);
  model_->AddColumn(LEASE_DESCRIPTION, "Description", "", 0);
  model_->AddColumn(LEASE_CREDIT_STATUS, "Credit Status", "", VIEW_COLUMN_ALIGN_LEFT | VIEW_COLUMN_CALLBACK_TEXT);
  model_->SetupView(LEASE_ID, tableView_, leaseCell, this);
  model_->SortByKey(LEASE_NAME, Qt::DescendingOrder);
  model_->SetSingleSelection();
  // The merge takes the containers it keeps out of its list: hand it copies.
  HLV_LIST* copies = hlvContainerListCreate();
  hlvContainerListCopy(copies, leases, HLV_LIST_COPY_DUPLICATE);
  model_->UpdateContainerList(copies);
  hlvContainerListDestroy(copies);
}

void DialogLeaseSelect::on_pushButtonSelect_clicked() {
  for (HLV_CONTAINER* lease : model_->GetSelectedContainers()) selectedLease_ = lease;
  if (selectedLease_) done(1);
}

void DialogLeaseSelect::doubleClickedLicense(QModelIndex) { on_pushButtonSelect_clicked(); }
