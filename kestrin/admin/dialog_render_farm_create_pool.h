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

class QComboBox;
class QLabel;
class QLineEdit;

// Objects of a VM profile of the sign-in answer.
constexpr HLV_CONTAINER_OID VM_PROFILE_NAME = 0x7001B;
constexpr HLV_CONTAINER_OID VM_PROFILE_DESCRIPTION = 0x7001D;
constexpr HLV_CONTAINER_OID VM_PROFILE_CORES = 0x1000E;
constexpr HLV_CONTAINER_OID VM_PROFILE_MEMORY_GB = 0x7000D;  // text
constexpr HLV_CONTAINER_OID VM_PROFILE_GPU_COUNT = 0x10009;
constexpr HLV_CONTAINER_OID VM_PROFILE_GPU_TYPE = 0x7000A;
constexpr HLV_CONTAINER_OID VM_PROFILE_IDLE_SHUTDOWN_SECONDS = 0x10016;
constexpr HLV_CONTAINER_OID VM_PROFILE_CREDITS_PER_HOUR = 0x8001C;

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
