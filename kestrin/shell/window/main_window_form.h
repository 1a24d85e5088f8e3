// The main window's form: central widgets, the Admin, View and Help menus,
// the main toolbar, the status bar and the actions behind the menus. The
// actions reach the window's slots by name (on_<object name>_triggered);
// actions whose windows are not part of the client yet stay disabled.
#pragma once

#include <QString>

class QAction;
class QComboBox;
class QFrame;
class QGraphicsView;
class QGroupBox;
class QHBoxLayout;
class QImageLabel;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QVBoxLayout;
class QWidget;

class Ui_MainWindow {
 public:
  QAction *actionPreferences, *actionConnect, *actionRender_Account_Manager, *actionChange_Password,
      *actionProcessor_Performace_Index_PPI, *actionRender_Farm_Calculator, *actionDisconnect,
      *actionOpen_log_window, *actionSupport_Page, *actionProject_Job_Submissions, *actionQuit,
      *actionShow_Detached_Image_Preview, *actionClose, *actionShow_Activity_Log,
      *actionShow_Synced_Projects, *actionShow_Transfer_Queue, *actionShow_Archived_Images,
      *actionShow_Job_Events, *actionShow_Job_Reports, *actionPuchase_Render_Credits,
      *actionCredit_Calculator, *actionForum, *actionRender_Farm, *actionKXD_terminal,
      *actionRecent_Jobs, *actionPlugins, *actionJob_tray, *actionAnalysis;

  QWidget* centralWidget;
  QVBoxLayout* verticalLayout;
  QHBoxLayout* horizontalLayout;
  QLabel* labelLastEvent;
  QLabel *labelProgressUpload, *labelProgressRendering, *labelProgressDownload, *labelProgressCredits;
  QGroupBox* groupBoxStatus;
  QGroupBox* groupBoxReserved;
  QLineEdit* lineEditLeaseStart;
  QLabel *label_17, *label_16, *labelRenderCredits;
  QLineEdit *lineEditStudioName, *lineEditSubmitedCompleted, *lineEditRenderCredits;
  QImageLabel* labelLogo;
  QFrame* line_5;
  QTabWidget* tabWidgetMain;
  QWidget *tab_3, *tab_4;
  QFrame* lineDashboard;
  QHBoxLayout* horizontalLayout_12;
  QGroupBox* groupBoxThumbnail;
  QLabel *label_3, *label_4, *label_5, *label_10, *label_13, *label_14, *label_6;
  QComboBox* comboBoxFrameFormat;
  QLineEdit *lineEditThumbNailJobID, *lineEditThumbNailStart, *lineEditThumbNailEnd,
      *lineEditThumbNailStep, *lineEditThumbNailOutputDir, *lineEditThumbNailCount;
  QPushButton* pushButtonThumnailRefresh;
  QScrollArea* scrollAreaThumbNail;
  QWidget* scrollAreaWidgetContents;
  QProgressBar* progressBarThumbnail;
  QGraphicsView* graphicsView;
  QMenuBar* menuBar;
  QMenu *menuAdmin, *menuView, *menuHelp;
  QToolBar* mainToolBar;
  QStatusBar* statusBar;

  void setupUi(QMainWindow* window);
  void retranslateUi(QMainWindow* window);
  // After the status rows' texts change (translation, the queue poll's
  // credit label): fits them whole into their fixed strips.
  void fitStatusLabels();

 private:
  void createActions(QMainWindow* window);
  void createStatusArea(QWidget* parent);
  void createThumbnailArea(QWidget* parent);
  void createMenus(QMainWindow* window);
};

