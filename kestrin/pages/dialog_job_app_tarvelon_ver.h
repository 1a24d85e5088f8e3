// The job page of the service's own verification application (application
// id 9): a throw-away test job. Without a job record the page proposes a
// project it generates in the client's temporary folder; submitted with that
// proposal, the page fills the folder with random data files and marks the
// job (Flags3 0x10) so that the upload removes the folder afterwards. Its
// settings are the simulated processing time, its bound, the size of the
// results and a chance of a random exit code ("ZQV JOB" record).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class DialogJobApp_TarvelonVer : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_TarvelonVer(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_TarvelonVer() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);

 private:
  struct Form;
  void buildForm();
  // Writes the proposed project's scene and data files; true when the
  // folders and the scene exist, so that the job may carry the mark.
  bool generateProject();
  // The page's own widgets and the options they show.
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
  // Drawn once, when the page is built.
  QString generatedProject_, generatedScene_, generatedOutput_;
};
