// "Render Account": the form of one render account, to create one or to
// edit one of the manager's rows; Apply checks the fields and saves the
// account on the farm (message 242), with the leases of the studio
// (message 259) to choose from. Made on the manager's stack for one modal
// exec; the requests run on the GUI thread; exec returns 1 when the account
// was saved. A refusal is shown and the form keeps its values.
//
// Passwords: an edit shows the stored digest, masked, in both password
// fields and sends a digest only for a newly typed password; the plain
// password goes to the farm only for the registration e-mail, and only
// when that box is both enabled and checked.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

#include "halvex/container/container.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class DialogRenderAccountCreate : public QDialog {
  Q_OBJECT
 public:
  // Null creates; otherwise the account to edit, read in the constructor only.
  explicit DialogRenderAccountCreate(HLV_CONTAINER* account, QWidget* parent = nullptr);

 public slots:
  void on_pushButton_clicked();
  void UpdateView();

 private:
  void buildForm();
  void fillLeases();
  void fillFrom(HLV_CONTAINER* account);
  // The registration e-mail can go: an address, and a new account or a
  // newly typed password.
  bool emailAllowed() const;
  // The first failed check's message, or an empty text.
  QString refusal() const;
  uint32_t flags() const;

  QComboBox* comboBoxStatus_ = nullptr;
  QLineEdit* lineEditUserId_ = nullptr;
  QLineEdit* lineEditFullname_ = nullptr;
  QLineEdit* lineEditPassword_ = nullptr;
  QLineEdit* lineEditPasswordConfirm_ = nullptr;
  QLineEdit* lineEditEmail_ = nullptr;
  QLabel* labelAssignedLease_ = nullptr;
  QComboBox* comboBoxAssignedLease_ = nullptr;
  QCheckBox* checkBoxSendEmail_ = nullptr;
  QCheckBox* checkBoxManageOtherJobs_ = nullptr;
  QCheckBox* checkBoxIsAdmin_ = nullptr;
  QTimer timer_;
  QString accountId_;
  QString storedDigest_;
};
