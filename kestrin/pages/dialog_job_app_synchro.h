// The job page of Synchro (application id 31): the range to render as two
// percentages (kept in the job's start and end frame), the image prefix
// and format, and the animation to render. No step, no frame list.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Synchro : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Synchro(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Synchro() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void sceneFileChange(QString scene);

 private:
  struct Form;
  void buildForm();
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
