// The job page of Blender (application id 2): image format and prefix, the
// render engine, bake jobs, GPU rendering with a choice of GPU renderer,
// tile rendering over a grid of rows and columns, and projects synced on
// the farm (server_project.h).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"
#include "kestrin/pages/server_project.h"

class DialogJobApp_Blender : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Blender(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Blender() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);
  void checkboxClicked();
  void sliderChanged(int value);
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
