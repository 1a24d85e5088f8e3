// "3D Application Plugin Wizard": installs, updates and removes the farm's
// plug-ins of the user's 3D applications. Page 0 has one toggle button per
// application the farm offers a plug-in for; page 1 lists the plug-in
// folders found on this computer with their state.
//
// Threads: the dialog, its buttons and its table live on the GUI thread.
// LocalFolderScanThread searches the folders of the selected applications
// (a snapshot of the buttons' choices, taken when it starts);
// PluginInstallThread installs the queued rows, changing those records in
// place (each container call takes the container's own lock) while the
// spinner keeps the dialog disabled. One scan and one installation run at a
// time; their results arrive queued on the GUI thread.
//
// Ownership: the farm's text and records stay the caller's for the dialog's
// life. The scan's list belongs to LocalFolderScanSlot, which hands it to
// the table. The destructor waits for both threads.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <cstdint>

class CTableViewModel;
class QGroupBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QScrollArea;
class QTableView;
class WaitingSpinnerWidget;
struct CViewColumn;
struct HLV_CONTAINER;
struct HLV_LIST;

// The plug-in table's cells by role.
QVariant pluginManagerViewCallback(QTableView* view, HLV_CONTAINER* row, CViewColumn* column,
                                   const QModelIndex& index, int role, void* user);

// An application button's choice: its application id and whether it
// searches (chosen by the user, or installed).
using PluginScanChoice = QPair<uint32_t, bool>;

class LocalFolderScanThread : public QThread {
  Q_OBJECT
 public:
  void setInputs(HLV_LIST* farmPlugins, QList<PluginScanChoice> choices);
 signals:
  // The folders found and those of the list file, each once; the slot owns
  // the list.
  void LocalFolderScanSignal(HLV_LIST* found);

 protected:
  void run() override;

 private:
  HLV_LIST* farmPlugins_ = nullptr;
  QList<PluginScanChoice> choices_;
};

class PluginInstallThread : public QThread {
  Q_OBJECT
 public:
  // The rows to install (the table's own records), the farm's text and list.
  void setInputs(QList<HLV_CONTAINER*> queue, const QString& farmText, HLV_LIST* farmPlugins);
 signals:
  void PluginInstallSignal(QStringList closeApplications, QStringList failures);
  void PluginInstallSpinnerStop();

 protected:
  void run() override;

 private:
  QList<HLV_CONTAINER*> queue_;
  QString farmText_;
  HLV_LIST* farmPlugins_ = nullptr;
};

// Context menu entries of the table.
enum PluginMenuItem { kPluginMenuInstall = 0, kPluginMenuRemove = 2, kPluginMenuOpen = 3 };

class DialogPluginManagerWizard : public QDialog {
  Q_OBJECT
 public:
  DialogPluginManagerWizard(const QString& farmText, HLV_LIST* farmPlugins, QWidget* parent);
  ~DialogPluginManagerWizard() override;

  CTableViewModel* model() const { return model_; }
  QTableView* tableView() const { return tableView_; }
  int page() const { return page_; }
  const QList<QPushButton*>& applicationButtons() const { return buttons_; }
  LocalFolderScanThread& scanThread() { return scanThread_; }
  PluginInstallThread& installThread() { return installThread_; }

 public slots:
  void on_pushButton_clicked();
  void on_pushButtonNext_clicked();
  void on_pushButtonBack_clicked();
  void on_pushButtonAddManual_clicked();
  void LocalFolderScanSlot(HLV_LIST* found);
  void PluginInstallSlot(QStringList closeApplications, QStringList failures);
  void PluginInstallSpinnerStopSlot();
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);
  void CheckForInstall();
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildForm();
  void setupTable();
  void showPage();
  void buildApplicationButtons();
  void startScan();
  void startInstall(const QList<HLV_CONTAINER*>& rows);
  void removeSelected();
  bool refuseWhileInstalling();

  QString farmText_;
  HLV_LIST* farmPlugins_;
  QList<uint32_t> applicationIds_;
  QList<QPushButton*> buttons_;
  int page_ = 0;
  bool selectAll_ = false;
  bool buttonsBuilt_ = false;
  QGroupBox* groupBoxSelection_ = nullptr;
  QGroupBox* groupBoxPaths_ = nullptr;
  QLabel* labelSelection_ = nullptr;
  QLabel* labelPaths_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QPushButton* pushButtonInstallAll_ = nullptr;
  QPushButton* pushButtonBack_ = nullptr;
  QPushButton* pushButtonNext_ = nullptr;
  QTableView* tableView_ = nullptr;
  CTableViewModel* model_ = nullptr;
  WaitingSpinnerWidget* spinner_ = nullptr;
  LocalFolderScanThread scanThread_;
  PluginInstallThread installThread_;
};
