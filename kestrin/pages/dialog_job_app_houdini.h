// The job page of Houdini (application id 33): the render node, image
// prefix, format and size, and GPU rendering with Redshift or Octane, which
// leaves the size to the scene. The box can be ticked whatever the studio's
// GPU right (the farm decides what runs); the right decides only whether a
// record's GPU choice comes back. "Parse" has nothing to do yet.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Houdini : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Houdini(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Houdini() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void sceneFileChange(QString scene);
  void disableStartEndStepButtons(QString text);
  void on_pushButtonParse_clicked();
  void on_checkBoxUseGPU_stateChanged(int state);

 private:
  struct Form;
  void buildForm();
  void showOptions(HLV_CONTAINER* options);
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
