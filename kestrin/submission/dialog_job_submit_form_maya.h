// DialogJobSubmitForm_Maya: "AutoDesk Maya Job Submit", the job of a Maya
// scene the farm has analysed. Built once from the analysis profile (the
// settings document of analysis_job.h shown as panels of the render
// schema); Submit fills a job from the edited values and sends the add-job
// request itself, on the GUI thread (the window waits for the answer).
// Status 1 closes it accepted; another status shows why and keeps it open.
//
// The profile is read only while the form is built: the form keeps copies
// of what it needs, so the list that owns the record may refresh meanwhile.
#pragma once

#include <QDialog>
#include <QString>

#include "halvex/util/render_schema/render_schema.h"
#include "kestrin/submission/analysis_job.h"

struct HLV_CONTAINER;
class QScrollArea;
class xPanelsWidget;

class DialogJobSubmitForm_Maya : public QDialog {
  Q_OBJECT
 public:
  // A null profile gives a form without panels.
  DialogJobSubmitForm_Maya(HLV_CONTAINER* profile, QWidget* parent);
  ~DialogJobSubmitForm_Maya() override;

  void BuildPanels(const QString& documentText);
  const hlvRenderSchema& schema() const { return schema_; }
  xPanelsWidget* panels() const { return panels_; }
  const AnalysisFields& fields() const { return fields_; }

 public slots:
  void on_pushButton_clicked();

 private:
  void buildForm();
  void setUpPanels();

  QScrollArea* scrollArea_ = nullptr;
  xPanelsWidget* panels_ = nullptr;
  hlvRenderSchema schema_;
  QString syncList_;
  QString profileKey_;
  AnalysisFields fields_;
};
