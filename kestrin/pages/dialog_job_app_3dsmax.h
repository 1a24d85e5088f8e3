// The job page of 3D Studio Max (application id 3): a working folder inside
// the project, image settings, a Maxwell switch, GPU rendering, tile
// rendering in rows, and projects synced on the farm (server_project.h).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"
#include "kestrin/pages/server_project.h"

class DialogJobApp_3DSMAX : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_3DSMAX(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_3DSMAX() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);
  void rowChanged(int value);
  void on_pushButtonBrowseWorkingPath_clicked();
  void checkboxClicked();
  void gpuChanged(QString renderer);
  void on_checkBoxShowRootProjects_clicked();

 private:
  struct Form;
  void buildForm();
  void showOptions(HLV_CONTAINER* options);
  void writeOptions(HLV_CONTAINER* options) const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
  ServerProjectWidgets server_;
};
