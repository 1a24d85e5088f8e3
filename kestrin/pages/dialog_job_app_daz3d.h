// The job page of Daz 3D (application id 35): the common frames, where a
// frame list leaves the step free, the image prefix, format, width and
// height, and an optional camera.
#pragma once

#include <QDialog>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Daz3d : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Daz3d(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Daz3d() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);

 private:
  struct Form;
  void buildForm();
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
