// The job page of LightWave (application id 28): the content folder (the
// project), image prefix, format and size presets, camera and a GPU switch,
// with projects synced on the farm (server_project.h). The GPU box can be
// ticked whatever the studio's GPU right (the farm decides what runs); the
// right decides only whether a record's tick comes back.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"
#include "kestrin/pages/server_project.h"

class DialogJobApp_Lightwave : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Lightwave(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Lightwave() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);
  void on_checkBoxShowRootProjects_clicked();

 private:
  struct Form;
  void buildForm();
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
  ServerProjectWidgets server_;
};
