// DialogProjectCopyMove: asks for the project that the job profiles tab
// copies or moves the selected profiles to. Modal; it does no work of its
// own. Apply accepts (1) only a target that is not empty and differs from
// the current project (letter case counts); otherwise the dialog stays open.
// Cancel, Escape or closing give 0.
//
// GUI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;

class DialogProjectCopyMove : public QDialog {
  Q_OBJECT
 public:
  // The projects are offered in the given order (the current one among them).
  DialogProjectCopyMove(const QString& currentProject, bool move, const QStringList& projects, QWidget* parent);

  // The chosen project, after result 1.
  QString targetProject;

 public slots:
  void on_pushButtonApply_clicked();

 private:
  QString currentProject_;
  QLabel* label = nullptr;
  QComboBox* comboBox = nullptr;
};
