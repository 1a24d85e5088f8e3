// The job page of Redshift (application id 32): a project and an output
// folder, no scene (every job's scene is "None"), the frame range or its
// detection by the farm, the image format and size. The page keeps the
// sync upload list of the job it was opened with and carries it, unchanged,
// into every job it fills.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Redshift : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Redshift(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Redshift() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void disableStartEndStepButtons(QString text);
  void on_checkBoxAutoDetect_stateChanged(int state);

 private:
  struct Form;
  void buildForm();
  void showOptions(HLV_CONTAINER* options);

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
  // The job's SyncUploadList as stored (its terminator included), empty
  // when the job had none.
  QByteArray syncUploadList_;
};
