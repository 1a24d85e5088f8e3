// The job page of Octane (application id 36): a render target, the image
// format and the GPUs per slice; every Octane job renders on GPUs. The page
// has no step field: the submission dialog gives the job its step.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Octane : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Octane(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Octane() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void sceneFileChange(QString scene);
  void disableStartEndStepButtons(QString text);

 private:
  struct Form;
  void buildForm();
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
