// The job page of Adobe After Effects (application id 8): projects saved as
// XML (".aepx"), the output file name with its "#" frame markers (unless
// the job makes one video file), the composition or render-queue entry to
// render, the render-settings and output-module templates and the account
// After Effects runs under on Mac nodes. The two template names are picked
// from lists kept in the settings folder ("ae_rs_list.dat",
// "ae_om_list.dat": one line of comma-separated names), which the page's
// choosers extend; the page never opens the project itself.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

#include "kestrin/pages/job_page.h"

class QLineEdit;

// The template names of a list file (trimmed, empty and repeated names
// skipped, letter case ignored), then each built-in name the file lacks
// (letter case counting), in the built-in order.
QStringList aeTemplateList(const QString& path, const QStringList& builtIn);

class DialogJobApp_AE : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_AE(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_AE() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);
  void on_pushButtonRsSelect_clicked();
  void on_pushButtonOmSelect_clicked();

 private:
  struct Form;
  void buildForm();
  JobPageOptionRows optionRows() const;
  bool checkTemplateFields();
  void chooseTemplate(const char* title, QLineEdit* field, QStringList& names, const char* fileName);

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
  QStringList rsTemplates_, omTemplates_;
};
