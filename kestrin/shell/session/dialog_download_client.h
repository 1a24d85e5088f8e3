// "Download Client Configuration": the studio's one machine that receives
// the rendered frames of all its jobs, and its network folder. Shows the
// designation of the last queue poll and sends a new one (message 302);
// run modally from the preferences dialog on the GUI thread, which the
// request blocks while it runs. The geometry is kept under the class name.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class DialogDownloadClient : public QDialog {
  Q_OBJECT
 public:
  explicit DialogDownloadClient(QWidget* parent);
  ~DialogDownloadClient() override;

 public slots:
  // Apply: a path that is given must exist; on success both values become
  // the session's designation and the dialog is accepted. Both fields empty
  // removes the designation.
  void on_pushButton_clicked();
  // Empties both fields; nothing is sent until Apply.
  void on_pushButtonClear_clicked();
  void on_pushButtonBrowse_clicked();

 private:
  void buildForm();

  QLineEdit* lineEditDownloadClientNode = nullptr;
  QLineEdit* lineEditDownloadClientPath = nullptr;
};
