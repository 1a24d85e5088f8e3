// The job page of Cinema 4D (application id 17): CPU and GPU renderers, a
// take, multipass output, tile rendering over a square grid, and projects
// synced on the farm (server_project.h).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"
#include "kestrin/pages/server_project.h"

class DialogJobApp_C4D : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_C4D(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_C4D() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void sceneFileChange(QString scene);
  void disableStartEndStepButtons(QString text);
  void sliderChanged(int value);
  void tileRenderCliclked();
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
