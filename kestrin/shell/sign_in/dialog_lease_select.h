// "Render Lease Selection": the user picks one of the render leases that
// the sign-in answer offers. Made on the session set-up's stack for one
// modal exec on the GUI thread.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include "halvex/container/container.h"
#include "tarvelon/layouts/answer_records.h"

struct HLV_LIST;
class CTableViewModel;
class QPushButton;
class QTableView;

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
