// The job page of Nuke (application id 23): project, scene and output, a
// start and an end frame that take any text, the Write nodes to render,
// and projects synced on the farm (server_project.h). No step, no frame
// list.
#pragma once

#include <QDialog>
#include <memory>

#include "kestrin/pages/job_page.h"
#include "kestrin/pages/server_project.h"

class DialogJobApp_Nuke : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Nuke(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Nuke() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void on_checkBoxShowRootProjects_clicked();

 private:
  struct Form;
  void buildForm();

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
  ServerProjectWidgets server_;
};
