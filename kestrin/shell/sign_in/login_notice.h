// The notice the service may attach to the sign-in answer, shown once the
// session stands unless the user asked not to see that very notice again
// (its checksum is kept in the registry value "LoginUserNotifyCrc").
// The thread lives in worker_threads.h, the window's slot in
// login_notice.cpp. GUI thread only.
#pragma once

#include <QDialog>
#include <cstdint>

#include "halvex/container/container.h"
#include "tarvelon/layouts/answer_records.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// True when the notice is to be shown: a kind other than 0 and a checksum
// other than the one last dismissed for good (none kept reads as
// 0xFFFFFFFF).
bool loginNoticeWanted(HLV_CONTAINER* notice);

class DialogLoginUserNotify : public QDialog {
  Q_OBJECT
 public:
  // Reads the notice; does not keep it.
  DialogLoginUserNotify(HLV_CONTAINER* notice, QWidget* parent);
  // Keeps the checksum when "do not show again" is ticked.
  ~DialogLoginUserNotify() override;

 public slots:
  // Opens the link in the web browser when it is an http or https address;
  // the dialog stays open.
  void on_pushButtonLink_clicked();

 private:
  void buildForm();

  QLabel* labelMessage_ = nullptr;
  QLabel* labelDesc_ = nullptr;
  QLineEdit* lineEditLink_ = nullptr;
  QPushButton* pushButtonLink_ = nullptr;
  QPlainTextEdit* plainTextEdit_ = nullptr;
  QCheckBox* checkBoxDontShow_ = nullptr;
  uint32_t checksum_ = 0;
};
