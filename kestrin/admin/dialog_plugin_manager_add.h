// "Add Application Path": the user names a plug-in folder that the wizard's
// search did not find, for one of the applications offered. Only a path that
// exists is accepted; the caller reads the choice after an accepted exec.
// GUI thread only.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QTextEdit;

class DialogPluginManagerAdd : public QDialog {
  Q_OBJECT
 public:
  // The applications offered, in order; an empty list offers ids 2 to 40.
  DialogPluginManagerAdd(const QList<uint32_t>& applicationIds, QWidget* parent);

  uint32_t chosenApplicationId() const { return applicationId_; }
  const QString& chosenPath() const { return path_; }

 public slots:
  void on_comboBoxTemplates_currentIndexChanged(int index);
  void on_pushButtonApply_clicked();
  void on_pushButtonBrowse_clicked();

 private:
  void buildForm();
  void fillApplications(const QList<uint32_t>& applicationIds);
  void showHint();

  QComboBox* comboBoxTemplates_ = nullptr;
  QGroupBox* groupBoxHint_ = nullptr;
  QTextEdit* textEditHint_ = nullptr;
  QLineEdit* lineEditPath_ = nullptr;
  uint32_t applicationId_ = 0;
  QString path_;
};
