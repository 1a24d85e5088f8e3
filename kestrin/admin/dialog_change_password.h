// "Change Password": replaces the signed-in user's own render account
// password on the farm (message 306), sending the digests of the current and
// of the new password. Made on the caller's stack for one modal exec; the
// request runs on the GUI thread. A refusal is shown and the dialog stays
// open with what was typed; a change closes it with result 1. Nothing of the
// request reaches a log.
#pragma once

#include <QDialog>

class QLineEdit;

class DialogChangePassword : public QDialog {
  Q_OBJECT
 public:
  explicit DialogChangePassword(QWidget* parent = nullptr);

 public slots:
  void on_pushButtonApply_clicked();

 private:
  void buildForm();

  QLineEdit* lineEditUserId_ = nullptr;
  QLineEdit* lineEditPasswordExisting_ = nullptr;
  QLineEdit* lineEditPassword_ = nullptr;
  QLineEdit* lineEditPasswordConfirm_ = nullptr;
};
