// The job submission dialog's form: every widget by the object name that
// the dialog's slots and the tests find it by, in two columns (the job's
// own settings on the left, the application page's scroll area on the
// right) that fit a 1366 x 768 screen. The widgets are children of the
// dialog; the form only points at them.
#pragma once

class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;

class DialogJobSubmitForm {
 public:
  void setupUi(QDialog* dialog);

  QLabel* label;
  QComboBox* comboBoxTemplates;
  QPushButton* pushButtonColor;
  QLabel* labelColor;
  QLabel *labelApplyToCustomer, *labelCustomer;
  QComboBox* comboBoxApplyToCustomer;
  QLineEdit* lineEditCustomerFilter;
  QLabel *labelProjectFolder_2, *labelPreflightEmail;
  QCheckBox* checkBoxPreflight;
  QLineEdit* lineEditPreflightEmail;
  QLabel* labelProjectFolder;
  QComboBox* comboBoxProjectFolder;
  QLabel* label_4;
  QComboBox* comboBoxShotname;
  QLabel* label_2;
  QLineEdit* lineEditJobId;
  QPushButton* pushButtonAutoGenId;
  QLabel* label_3;
  QLineEdit* lineEditDesc;
  QLabel* labelRenderQueue;
  QComboBox* comboBoxPriority;
  QLabel* labelRenderPool;
  QComboBox* comboBoxRenderingPool;
  QLabel* labelDeliveryMethod;
  QComboBox* comboBoxFrameDeliveryMethod;
  QGroupBox* groupBoxFtpProfiles;
  QLabel* labelRenderPool_2;
  QComboBox* comboBoxFtpProfiles;
  QLabel* labelFramesPerNode;
  QLineEdit* lineEditFramesPerNode;
  QPushButton* pushButtonSceneAnalysisLog;
  QCheckBox* checkBoxRandomFrames;
  QGroupBox* groupBoxVideoCreate;
  QLabel* label_6;
  QLineEdit* lineEditVideoPath;
  QPushButton* pushButtonVideoPath;
  QLabel *label_7, *label_8, *label_10, *label_11;
  QComboBox *comboBoxVideoResolution, *comboBoxVideoFrameRate, *comboBoxVideoFormat;
  QSlider* horizontalSliderVideoQuality;
  QLabel* labelVideoQuality;
  QGroupBox* groupBoxNotes;
  QPlainTextEdit* plainTextEditNotes;
  QGroupBox* groupBoxJobCompletion;
  QLabel *label_9, *labelHrs;
  QComboBox *comboBoxRemovalMethod, *comboBoxHrs;
  QCheckBox* checkBoxEmailJobReport;
  QGroupBox* groupBoxAllocateRenderNodes;
  QLabel *label_5, *label_12, *label_13;
  QComboBox* comboBoxVmProfiles;
  QLineEdit *lineEditVmPrefix, *lineEditVmQty;
  QLabel *labelAppLogo, *labelAppTitle;
  QScrollArea* scrollArea;
  QPushButton *pushButtonSubmit, *pushButtonSaveProject, *pushButtonShowRenderCommand, *pushButtonCancel;
};
