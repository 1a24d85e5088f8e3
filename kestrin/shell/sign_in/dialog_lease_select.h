// "Render Lease Selection": the user picks one of the render leases that
// the sign-in answer offers. Made on the session set-up's stack for one
// modal exec on the GUI thread.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include "halvex/container/container.h"

struct HLV_LIST;
class CTableViewModel;
class QPushButton;
class QTableView;

// Objects of a lease record (one entry of the sign-in answer's lease list).
constexpr HLV_CONTAINER_OID LEASE_ID = 0x70000;
constexpr HLV_CONTAINER_OID LEASE_NAME = 0x70002;
constexpr HLV_CONTAINER_OID LEASE_TYPE_OID = 0x10003;
constexpr HLV_CONTAINER_OID LEASE_DESCRIPTION = 0x7002a;
constexpr HLV_CONTAINER_OID LEASE_CREDIT_STATUS = 0x10004;  // column key; its text is computed
constexpr HLV_CONTAINER_OID LEASE_CREDITS_USED = 0x8003a;
constexpr HLV_CONTAINER_OID LEASE_CREDITS = 0x1000c;
constexpr HLV_CONTAINER_OID LEASE_START = 0x1001b;  // seconds since 1970
constexpr HLV_CONTAINER_OID LEASE_END = 0x10011;
constexpr HLV_CONTAINER_OID LEASE_NODES = 0x1000f;  // 0: unlimited
constexpr HLV_CONTAINER_OID LEASE_FLAGS = 0x10005;
constexpr uint32_t LEASE_FLAG_PREFLIGHT = 0x1000;

// The text of the "Credit Status" column of one lease: the credits of an
// on-demand lease, the nodes, use and window of a reserved one, else "-".
QString leaseCreditStatusText(HLV_CONTAINER* lease);

class DialogLeaseSelect : public QDialog {
  Q_OBJECT
 public:
  // The list stays the caller's: the table holds copies of its entries
  // (one row per lease id). A null list gives an empty dialog.
  DialogLeaseSelect(HLV_LIST* leases, QWidget* parent);
  ~DialogLeaseSelect() override;

  // The chosen lease once exec returned 1, else null; a row of the table,
  // valid while the dialog exists.
  HLV_CONTAINER* selectedLease() const { return selectedLease_; }
  CTableViewModel* model() const { return model_; }
  QTableView* tableView() const { return tableView_; }

 public slots:
  void on_pushButtonSelect_clicked();
  void doubleClickedLicense(QModelIndex index);

 private:
  void buildForm();
  void fillTable(HLV_LIST* leases);

  QTableView* tableView_ = nullptr;
  HLV_CONTAINER* selectedLease_ = nullptr;
  CTableViewModel* model_ = nullptr;
};
