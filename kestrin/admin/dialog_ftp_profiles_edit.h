// "FTP Profile": the editor of one FTP profile. Test asks the farm to try
// the server (message 311) on a worker thread; Apply is enabled by the
// first successful test and hands the profile, its password in plain text,
// to the caller as the result record. Made on the profiles dialog's stack
// for one modal exec.
//
// Threads: the worker owns the profile under test and reads only the
// session's host and port; its result comes back by a queued signal. The
// destructor waits for it. Plain passwords are wiped from the records that
// held them before they are freed.
#pragma once

#include <QDialog>
#include <QThread>

#include "halvex/container/container.h"
#include "kestrin/shell/window/queued_types.h"
#include "tarvelon/names/names.h"

class QLineEdit;
class QPushButton;

class FtpTestThread : public QThread {
  Q_OBJECT
 public:
  ~FtpTestThread() override;
  // Takes the profile to test; only while the thread is not running.
  void setProfile(HLV_CONTAINER* profile);

 signals:
  // The farm's result; 0 without a request, a connection or an answer.
  void FtpTestThreadSignal(TARVELON_TQ_ERROR result);

 protected:
  void run() override;

 private:
  HLV_CONTAINER* profile_ = nullptr;
};

class DialogFtpProfilesEdit : public QDialog {
  Q_OBJECT
 public:
  // Null for a new profile; otherwise the row, its password in plain text.
  explicit DialogFtpProfilesEdit(HLV_CONTAINER* profile, QWidget* parent = nullptr);
  ~DialogFtpProfilesEdit() override;

  // After exec returned 1: the profile as entered (the editor's).
  HLV_CONTAINER* result_record() const { return result_; }
  FtpTestThread& worker() { return worker_; }

 public slots:
  void on_pushButtonTest_clicked();
  void FtpTestThreadSlot(TARVELON_TQ_ERROR result);
  void on_pushButtonApply_clicked();

 private:
  void buildForm();
  // The profile of the five fields, or null (and the reason shown).
  HLV_CONTAINER* CollectProfile();

  QLineEdit* lineEditProfile_ = nullptr;
  QLineEdit* lineEditHostname_ = nullptr;
  QLineEdit* lineEditUsername_ = nullptr;
  QLineEdit* lineEditPassword_ = nullptr;
  QLineEdit* lineEditFolderName_ = nullptr;
  QPushButton* pushButtonTest_ = nullptr;
  QPushButton* pushButtonApply_ = nullptr;
  FtpTestThread worker_;
  HLV_CONTAINER* result_ = nullptr;
};
