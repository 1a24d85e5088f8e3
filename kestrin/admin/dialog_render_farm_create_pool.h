// "Create Render Pool": asks the farm to allocate a number of cloud machines
// of one of the session's VM profiles, named by a prefix, into a render pool
// (message 489), after the user typed the confirmation "Allocate <n> nodes".
// Made on the render farm page's stack for one modal exec; the request runs
// on the GUI thread. A refused or failed request is reported and the dialog
// stays open; an accepted one closes it with result 1.
#pragma once

#include <QDialog>
#include <QString>

#include "halvex/container/container.h"
#include "tarvelon/layouts/answer_records.h"

class QComboBox;
class QLabel;
class QLineEdit;


class DialogRenderFarmCreatePool : public QDialog {
  Q_OBJECT
 public:
  explicit DialogRenderFarmCreatePool(QWidget* parent = nullptr);

 public slots:
  void on_pushButtonCreatePool_clicked();
  // Shows the figures of the profile the combo box names (the argument is
  // not read).
  void vmIndexChanged(QString);

 private:
  void buildForm();
  void fillProfiles();

  QLabel* labelCores_ = nullptr;
  QLabel* labelMemory_ = nullptr;
  QLabel* labelGPU_ = nullptr;
  QLabel* labelRenderCredits_ = nullptr;
  QLabel* labelSpecs_ = nullptr;
  QComboBox* comboBoxVmProfiles_ = nullptr;
  QComboBox* comboBoxPool_ = nullptr;
  QLineEdit* lineEditCount_ = nullptr;
  QLineEdit* lineEditNodePrefix_ = nullptr;
};
