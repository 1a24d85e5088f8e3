#include "kestrin/shell/window/main_window_form.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QGroupBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

#include "tarvelon-ui/images/image_label.h"

namespace {

using ActionMember = QAction* Ui_MainWindow::*;

// The status rows' strips and the thumbnail rows.
constexpr int kStatusStripWidth = 381, kStatusStripHeight = 26, kStatusStripMargin = 11, kStatusStripSpacing = 6;
constexpr int kStatusLabelMinWidth = 140, kStatusEditMinWidth = 200, kStatusEditMaxWidth = 300;
constexpr int kThumbnailMargin = 10, kThumbnailSpacing = 6, kThumbnailRowHeight = 22, kThumbnailRowPitch = 30;
// The smallest point size a status label is shrunk to.
constexpr qreal kSmallestLabelPoints = 6;

struct ActionRow {
  ActionMember member;
  const char* objectName;
  const char* text;
  const char* icon;  // "" for none
  bool checkable;
};

const ActionRow kActions[] = {
    {&Ui_MainWindow::actionPreferences, "actionPreferences", "Preferences ...", ":/icons/settings2.png", false},
    {&Ui_MainWindow::actionConnect, "actionConnect", "Log in ...", "", false},
    {&Ui_MainWindow::actionRender_Account_Manager, "actionRender_Account_Manager", "Users ...",
     ":/ksn/Images/KSN_ICON_USERS.png", false},
    {&Ui_MainWindow::actionChange_Password, "actionChange_Password", "Change Password ...",
     ":/ksn/Images/KSN_ICON_PW_RESET.png", false},
    {&Ui_MainWindow::actionProcessor_Performace_Index_PPI, "actionProcessor_Performace_Index_PPI",
     "Processor Performance Index (PPI) ...", ":/icons/Ok-icon.png", false},
    {&Ui_MainWindow::actionRender_Farm_Calculator, "actionRender_Farm_Calculator", "Render Farm Calculator ...",
     ":/icons/calculator.png", false},
    {&Ui_MainWindow::actionDisconnect, "actionDisconnect", "Log out ...", ":/ksn/Images/cancel.png", false},
    {&Ui_MainWindow::actionOpen_log_window, "actionOpen_log_window", "Log window ...",
     ":/ksn/Images/KSN_ICON_ACTIVITY.png", false},
    {&Ui_MainWindow::actionSupport_Page, "actionSupport_Page", "Support ...", ":/ksn/Images/KSN_ICON_SUPPORT.png",
     false},
    {&Ui_MainWindow::actionProject_Job_Submissions, "actionProject_Job_Submissions", "Job Profiles", "", true},
    {&Ui_MainWindow::actionQuit, "actionQuit", "Quit", "", false},
    {&Ui_MainWindow::actionShow_Detached_Image_Preview, "actionShow_Detached_Image_Preview",
     "Detached Image Preview ", "", true},
    {&Ui_MainWindow::actionClose, "actionClose", "Exit ...", "", false},
    {&Ui_MainWindow::actionShow_Activity_Log, "actionShow_Activity_Log", "Activity Log", "", true},
    {&Ui_MainWindow::actionShow_Synced_Projects, "actionShow_Synced_Projects", "Synced Projects", "", true},
    {&Ui_MainWindow::actionShow_Transfer_Queue, "actionShow_Transfer_Queue", "Transfer Queue", "", true},
    {&Ui_MainWindow::actionShow_Archived_Images, "actionShow_Archived_Images", "Archived Images", "", true},
    {&Ui_MainWindow::actionShow_Job_Events, "actionShow_Job_Events", "Event List", "", true},
    {&Ui_MainWindow::actionShow_Job_Reports, "actionShow_Job_Reports", "Job Reports", "", true},
    {&Ui_MainWindow::actionPuchase_Render_Credits, "actionPuchase_Render_Credits", "Purchase Render Credits ...",
     ":/ksn/Images/KSN_ICON_LEASE.png", false},
    {&Ui_MainWindow::actionCredit_Calculator, "actionCredit_Calculator", "Credit Calculator ...",
     ":/ksn/Images/KSN_ICON_CALC.png", false},
    {&Ui_MainWindow::actionForum, "actionForum", "Forum ...", ":/ksn/Images/KSN_ICON_FORUM.png", false},
    {&Ui_MainWindow::actionRender_Farm, "actionRender_Farm", "Render Farm", "", true},
    {&Ui_MainWindow::actionKXD_terminal, "actionKXD_terminal", "KXD terminal  ...",
     ":/ksn/Images/KSN_ICON_FORUM.png", false},
    {&Ui_MainWindow::actionRecent_Jobs, "actionRecent_Jobs", "Recent Jobs", "", true},
    {&Ui_MainWindow::actionPlugins, "actionPlugins", "Plugins ...", ":/icons/plugins.png", false},
    {&Ui_MainWindow::actionJob_tray, "actionJob_tray", "Job Tray", "", true},
    {&Ui_MainWindow::actionAnalysis, "actionAnalysis", "Analysis", "", true},
};

// A null entry is a separator.
const ActionMember kAdminMenu[] = {
    &Ui_MainWindow::actionConnect,      nullptr, &Ui_MainWindow::actionRender_Account_Manager, nullptr, nullptr,
    &Ui_MainWindow::actionKXD_terminal, nullptr, &Ui_MainWindow::actionDisconnect,             nullptr,
    &Ui_MainWindow::actionQuit,         nullptr, &Ui_MainWindow::actionClose,                  nullptr,
};
const ActionMember kViewMenu[] = {
    &Ui_MainWindow::actionShow_Activity_Log,     &Ui_MainWindow::actionShow_Archived_Images,
    &Ui_MainWindow::actionShow_Detached_Image_Preview, &Ui_MainWindow::actionJob_tray,
    &Ui_MainWindow::actionShow_Job_Events,       &Ui_MainWindow::actionProject_Job_Submissions,
    &Ui_MainWindow::actionShow_Job_Reports,      &Ui_MainWindow::actionShow_Synced_Projects,
    &Ui_MainWindow::actionShow_Transfer_Queue,   &Ui_MainWindow::actionRender_Farm,
    &Ui_MainWindow::actionRecent_Jobs,           &Ui_MainWindow::actionAnalysis,
    nullptr,                                     nullptr,
};
const ActionMember kHelpMenu[] = {
    nullptr, nullptr, &Ui_MainWindow::actionPreferences, nullptr,
    &Ui_MainWindow::actionProcessor_Performace_Index_PPI, nullptr, &Ui_MainWindow::actionOpen_log_window,
    nullptr, &Ui_MainWindow::actionChange_Password, nullptr, &Ui_MainWindow::actionSupport_Page,
    &Ui_MainWindow::actionPuchase_Render_Credits, &Ui_MainWindow::actionCredit_Calculator,
    &Ui_MainWindow::actionForum, nullptr, nullptr, nullptr, &Ui_MainWindow::actionPlugins,
};
const ActionMember kToolBar[] = {
    &Ui_MainWindow::actionConnect,      &Ui_MainWindow::actionRender_Account_Manager,
    &Ui_MainWindow::actionSupport_Page, &Ui_MainWindow::actionPuchase_Render_Credits,
    &Ui_MainWindow::actionCredit_Calculator, &Ui_MainWindow::actionForum, &Ui_MainWindow::actionPlugins,
};

QString tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

template <typename T>
T* named(T* object, const char* name) {
  object->setObjectName(name);
  return object;
}

QLineEdit* readOnlyEdit(QWidget* parent, const char* name, bool centred) {
  auto* edit = named(new QLineEdit(parent), name);
  edit->setReadOnly(true);
  if (centred) edit->setAlignment(Qt::AlignCenter);
  return edit;
}

QFrame* line(QWidget* parent, const char* name, QFrame::Shape shape) {
  auto* frame = named(new QFrame(parent), name);
  frame->setFrameShape(shape);
  frame->setFrameShadow(QFrame::Sunken);
  return frame;
}

// One row of the connection status box: a label and a read-only edit.
void statusRow(QWidget* box, int y, QLabel*& label, const char* labelName, QLineEdit*& edit,
               const char* editName) {
  auto* strip = new QWidget(box);
  strip->setGeometry(10, y, kStatusStripWidth, kStatusStripHeight);
  auto* layout = new QHBoxLayout(strip);
  layout->setSpacing(kStatusStripSpacing);
  layout->setContentsMargins(kStatusStripMargin, 0, kStatusStripMargin, 0);
  label = named(new QLabel(strip), labelName);
  label->setMinimumWidth(kStatusLabelMinWidth);
  edit = readOnlyEdit(strip, editName, true);
  edit->setMinimumWidth(kStatusEditMinWidth);
  edit->setMaximumWidth(kStatusEditMaxWidth);
  layout->addWidget(label);
  layout->addWidget(edit);
}

int widestText(std::initializer_list<QLabel*> labels, const QFont& font) {
  QFontMetrics metrics(font);
  int widest = 0;
  for (QLabel* label : labels) widest = std::max(widest, metrics.horizontalAdvance(label->text()));
  return widest;
}

// The box's font, made smaller in half points until every text fits the width.
QFont fontFitting(const QFont& boxFont, std::initializer_list<QLabel*> labels, int width) {
  QFont font = boxFont;
  bool points = font.pointSizeF() > 0;
  qreal size = points ? font.pointSizeF() : font.pixelSize();
  qreal smallest = points ? kSmallestLabelPoints : kSmallestLabelPoints * 4 / 3;
  while (size > smallest && widestText(labels, font) > width) {
    size -= 0.5;
    if (points)
      font.setPointSizeF(size);
    else
      font.setPixelSize(static_cast<int>(size));
  }
  return font;
}

template <size_t N>
void fill(Ui_MainWindow* form, QWidget* target, const ActionMember (&entries)[N]) {
  for (ActionMember member : entries) {
    if (!member) {
      if (auto* menu = qobject_cast<QMenu*>(target)) menu->addSeparator();
      continue;
    }
    target->addAction(form->*member);
  }
}

}  // namespace

void Ui_MainWindow::createActions(QMainWindow* window) {
  for (const ActionRow& row : kActions) {
    QAction* action = named(new QAction(window), row.objectName);
    if (*row.icon) action->setIcon(QIcon(row.icon));
    action->setCheckable(row.checkable);
    this->*row.member = action;
  }
}

void Ui_MainWindow::createStatusArea(QWidget* parent) {
  horizontalLayout = named(new QHBoxLayout(), "horizontalLayout");
  horizontalLayout->setSpacing(6);
  labelLastEvent = named(new QLabel(parent), "labelLastEvent");
  labelLastEvent->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  labelLastEvent->setScaledContents(false);
  labelLastEvent->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  labelLastEvent->setWordWrap(true);
  labelLastEvent->setMargin(5);
  horizontalLayout->addWidget(labelLastEvent);
  QLabel** progress[] = {&labelProgressUpload, &labelProgressRendering, &labelProgressDownload,
                         &labelProgressCredits};
  const char* progressNames[] = {"labelProgressUpload", "labelProgressRendering", "labelProgressDownload",
                                 "labelProgressCredits"};
  for (int i = 0; i < 4; ++i) {
    *progress[i] = named(new QLabel(parent), progressNames[i]);
    (*progress[i])->setFixedSize(130, 130);
    horizontalLayout->addWidget(*progress[i]);
  }
  groupBoxStatus = named(new QGroupBox(parent), "groupBoxStatus");
  groupBoxStatus->setFixedSize(600, 130);
  groupBoxReserved = named(new QGroupBox(groupBoxStatus), "groupBoxReserved");
  groupBoxReserved->setGeometry(623, 100, 361, 60);
  groupBoxReserved->setFixedHeight(60);
  lineEditLeaseStart = readOnlyEdit(groupBoxReserved, "lineEditLeaseStart", true);
  lineEditLeaseStart->setMinimumWidth(143);
  lineEditLeaseStart->setGeometry(10, 21, 341, lineEditLeaseStart->sizeHint().height());
  statusRow(groupBoxStatus, 18, label_17, "label_17", lineEditStudioName, "lineEditStudioName");
  statusRow(groupBoxStatus, 56, label_16, "label_16", lineEditSubmitedCompleted, "lineEditSubmitedCompleted");
  statusRow(groupBoxStatus, 93, labelRenderCredits, "labelRenderCredits", lineEditRenderCredits,
            "lineEditRenderCredits");
  labelLogo = named(new QImageLabel(groupBoxStatus), "labelLogo");
  labelLogo->setGeometry(410, 17, 183, 103);
  labelLogo->setFixedSize(183, 103);
  labelLogo->setFrameShape(QFrame::Box);
  labelLogo->setFrameShadow(QFrame::Raised);
  horizontalLayout->addWidget(groupBoxStatus);
}

// The thumbnail details: five rows 30 pixels apart, labels in a column as
// wide as the widest of them, so that every text shows whole in any font
// and translation; the edits keep their widths.
// The status rows sit in strips of a fixed width beside the logo: each label
// takes the room its edit leaves, and the three share the largest font in
// which their texts show whole there.
void Ui_MainWindow::fitStatusLabels() {
  const int room = kStatusStripWidth - 2 * kStatusStripMargin - kStatusStripSpacing - kStatusEditMinWidth;
  QFont font = fontFitting(groupBoxStatus->font(), {label_17, label_16, labelRenderCredits}, room);
  for (QLabel* label : {label_17, label_16, labelRenderCredits}) {
    label->setFont(font);
    label->setMinimumWidth(std::max(kStatusLabelMinWidth, room));
  }
}

void Ui_MainWindow::createThumbnailArea(QWidget* parent) {
  horizontalLayout_12 = named(new QHBoxLayout(), "horizontalLayout_12");
  horizontalLayout_12->setSpacing(6);
  groupBoxThumbnail = named(new QGroupBox(parent), "groupBoxThumbnail");
  groupBoxThumbnail->setMinimumSize(500, 170);
  groupBoxThumbnail->setMaximumHeight(170);
  auto* grid = new QGridLayout(groupBoxThumbnail);
  grid->setContentsMargins(kThumbnailMargin, 0, kThumbnailMargin, 0);
  grid->setHorizontalSpacing(kThumbnailSpacing);
  grid->setVerticalSpacing(kThumbnailRowPitch - kThumbnailRowHeight);
  auto place = [&](QWidget* w, int row, int column, int width, int span = 1) {
    w->setFixedHeight(kThumbnailRowHeight);
    if (width) w->setFixedWidth(width);
    grid->addWidget(w, row, column, 1, span, Qt::AlignLeft | Qt::AlignVCenter);
  };
  auto label = [&](QLabel*& target, const char* name, int row, int column) {
    target = named(new QLabel(groupBoxThumbnail), name);
    place(target, row, column, 0);
  };
  constexpr int kWide = 391, kFrame = 71, kCount = 131, kButton = 90, kRest = 5;
  label(label_3, "label_3", 0, 0);
  lineEditThumbNailJobID = readOnlyEdit(groupBoxThumbnail, "lineEditThumbNailJobID", false);
  place(lineEditThumbNailJobID, 0, 1, kWide, kRest);
  label(label_4, "label_4", 1, 0);
  lineEditThumbNailStart = readOnlyEdit(groupBoxThumbnail, "lineEditThumbNailStart", true);
  place(lineEditThumbNailStart, 1, 1, kFrame);
  label(label_5, "label_5", 1, 2);
  lineEditThumbNailEnd = readOnlyEdit(groupBoxThumbnail, "lineEditThumbNailEnd", true);
  place(lineEditThumbNailEnd, 1, 3, kFrame);
  label(label_10, "label_10", 1, 4);
  lineEditThumbNailStep = readOnlyEdit(groupBoxThumbnail, "lineEditThumbNailStep", true);
  place(lineEditThumbNailStep, 1, 5, kFrame);
  label(label_13, "label_13", 2, 0);
  lineEditThumbNailOutputDir = readOnlyEdit(groupBoxThumbnail, "lineEditThumbNailOutputDir", false);
  place(lineEditThumbNailOutputDir, 2, 1, kWide, kRest);
  label(label_14, "label_14", 3, 0);
  lineEditThumbNailCount = readOnlyEdit(groupBoxThumbnail, "lineEditThumbNailCount", true);
  place(lineEditThumbNailCount, 3, 1, kCount, 2);
  pushButtonThumnailRefresh = named(new QPushButton(groupBoxThumbnail), "pushButtonThumnailRefresh");
  place(pushButtonThumnailRefresh, 3, 3, kButton, 2);
  label(label_6, "label_6", 4, 0);
  comboBoxFrameFormat = named(new QComboBox(groupBoxThumbnail), "comboBoxFrameFormat");
  place(comboBoxFrameFormat, 4, 1, kWide, kRest);
  grid->setColumnStretch(kRest + 1, 1);
  // Height the box has beyond its five rows goes below them, so that the
  // rows keep their pitch whatever the style gives the box's frame.
  grid->setRowStretch(5, 1);
  horizontalLayout_12->addWidget(groupBoxThumbnail);

  scrollAreaThumbNail = named(new QScrollArea(parent), "scrollAreaThumbNail");
  scrollAreaThumbNail->setFixedHeight(170);
  scrollAreaThumbNail->setFrameShape(QFrame::Panel);
  scrollAreaThumbNail->setFrameShadow(QFrame::Raised);
  scrollAreaThumbNail->setWidgetResizable(true);
  scrollAreaWidgetContents = named(new QWidget(), "scrollAreaWidgetContents");
  scrollAreaWidgetContents->setGeometry(0, 0, 1385, 168);
  scrollAreaThumbNail->setWidget(scrollAreaWidgetContents);
  horizontalLayout_12->addWidget(scrollAreaThumbNail);

  progressBarThumbnail = named(new QProgressBar(parent), "progressBarThumbnail");
  progressBarThumbnail->setFixedHeight(170);
  progressBarThumbnail->setValue(0);
  progressBarThumbnail->setTextVisible(false);
  progressBarThumbnail->setOrientation(Qt::Vertical);
  progressBarThumbnail->setTextDirection(QProgressBar::BottomToTop);
  horizontalLayout_12->addWidget(progressBarThumbnail);
}

void Ui_MainWindow::createMenus(QMainWindow* window) {
  menuBar = named(new QMenuBar(window), "menuBar");
  menuBar->setGeometry(0, 0, 1940, 20);
  menuAdmin = named(new QMenu(menuBar), "menuAdmin");
  menuView = named(new QMenu(menuBar), "menuView");
  menuHelp = named(new QMenu(menuBar), "menuHelp");
  window->setMenuBar(menuBar);
  mainToolBar = named(new QToolBar(window), "mainToolBar");
  window->addToolBar(Qt::TopToolBarArea, mainToolBar);
  statusBar = named(new QStatusBar(window), "statusBar");
  window->setStatusBar(statusBar);
  menuBar->addAction(menuAdmin->menuAction());
  menuBar->addAction(menuView->menuAction());
  menuBar->addAction(menuHelp->menuAction());
  fill(this, menuAdmin, kAdminMenu);
  fill(this, menuView, kViewMenu);
  fill(this, menuHelp, kHelpMenu);
  fill(this, mainToolBar, kToolBar);
}

void Ui_MainWindow::setupUi(QMainWindow* window) {
  if (window->objectName().isEmpty()) window->setObjectName("MainWindow");
  window->resize(1940, 865);
  createActions(window);
  centralWidget = named(new QWidget(window), "centralWidget");
  verticalLayout = named(new QVBoxLayout(centralWidget), "verticalLayout");
  verticalLayout->setSpacing(6);
  verticalLayout->setContentsMargins(11, 11, 11, 11);
  createStatusArea(centralWidget);
  verticalLayout->addLayout(horizontalLayout);
  line_5 = line(centralWidget, "line_5", QFrame::VLine);
  verticalLayout->addWidget(line_5);
  tabWidgetMain = named(new QTabWidget(centralWidget), "tabWidgetMain");
  tabWidgetMain->setMinimumHeight(220);
  tabWidgetMain->setTabPosition(QTabWidget::North);
  tabWidgetMain->setElideMode(Qt::ElideMiddle);
  tabWidgetMain->setMovable(true);
  tab_3 = named(new QWidget(), "tab_3");
  tab_4 = named(new QWidget(), "tab_4");
  tabWidgetMain->addTab(tab_3, QString());
  tabWidgetMain->addTab(tab_4, QString());
  verticalLayout->addWidget(tabWidgetMain);
  lineDashboard = line(centralWidget, "lineDashboard", QFrame::HLine);
  verticalLayout->addWidget(lineDashboard);
  createThumbnailArea(centralWidget);
  verticalLayout->addLayout(horizontalLayout_12);
  graphicsView = named(new QGraphicsView(centralWidget), "graphicsView");
  graphicsView->setFixedHeight(100);
  verticalLayout->addWidget(graphicsView);
  window->setCentralWidget(centralWidget);
  createMenus(window);
  for (QWidget* w : {static_cast<QWidget*>(line_5), static_cast<QWidget*>(graphicsView),
                     static_cast<QWidget*>(lineDashboard), static_cast<QWidget*>(tabWidgetMain)})
    w->raise();
  retranslateUi(window);
  QMetaObject::connectSlotsByName(window);
}

void Ui_MainWindow::retranslateUi(QMainWindow* window) {
  window->setWindowTitle(tr("Tessaly"));
  for (const ActionRow& row : kActions) (this->*row.member)->setText(tr(row.text));
  actionJob_tray->setToolTip(tr("Job Tray"));
  labelLastEvent->setText(tr("-"));
  for (QLabel* label : {labelProgressUpload, labelProgressRendering, labelProgressDownload, labelProgressCredits})
    label->setText(QString());
  groupBoxStatus->setTitle(tr("Connection Status:"));
  groupBoxReserved->setTitle(tr("Reserved Lease Period:"));
  label_17->setText(tr("Render Client:"));
  label_16->setText(tr("Submissions:"));
  labelRenderCredits->setText(tr("Render Credits remaining:"));
  labelLogo->setText(tr("TextLabel - Logo"));
  tabWidgetMain->setTabText(tabWidgetMain->indexOf(tab_3), tr("Tab 1"));
  tabWidgetMain->setTabText(tabWidgetMain->indexOf(tab_4), tr("Tab 2"));
  groupBoxThumbnail->setTitle(tr("Thumbnail Image Details:"));
  label_3->setText(tr("Job ID:"));
  label_4->setText(tr("Start Frame:"));
  label_5->setText(tr("End Frame:"));
  label_10->setText(tr("Step Frame:"));
  label_13->setText(tr("Output Dir:"));
  label_14->setText(tr("Num Images:"));
  pushButtonThumnailRefresh->setText(tr("Refresh"));
  label_6->setText(tr("Frame Format:"));
  progressBarThumbnail->setToolTip(tr("Thumbnail load progress"));
  menuAdmin->setTitle(tr("Admin"));
  menuView->setTitle(tr("View"));
  menuHelp->setTitle(tr("Help"));
  fitStatusLabels();
}

