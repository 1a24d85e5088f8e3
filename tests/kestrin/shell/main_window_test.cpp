// One main window per process (its destructor ends the process): built once
// over a temporary base folder holding a translation, then looked at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include "cloudapi/core/events.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/tray/tray_server.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/images/image_label.h"
#include "tarvelon-ui/images/image_popup.h"
#include "tarvelon-ui/windows/splash_screen.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"
#include "tests/kestrin/shell/shared_window.h"

namespace {

// Entries by object name (the translation pass may retouch their texts).
QStringList entries(QWidget* menuOrBar) {
  // The order of the actions is kept and separators count as entries, so a test can compare a
  // whole menu at once. An action that opens a submenu is listed by the submenu's object name,
  // which is how the menu bar yields "menuAdmin". Hidden actions are listed too, because actions()
  // does not filter by visibility.
  QStringList out;
  for (QAction* a : menuOrBar->actions())
    out << (a->isSeparator() ? "|" : a->menu() ? a->menu()->objectName() : a->objectName());
  return out;
}

}  // namespace

TEST(MainWindowForm, SettingsWordsAndFoldersOfAFreshStore) {
  sharedWindow();
  // These words are globals shared by the whole process, so the start values hold here only
  // because tests that change them put them back, as SignedInLook does for the settings word.
  EXPECT_EQ(g_uiSettingsFlags, 32u);
  // 23 is 0x17, the bits 0x1, 0x2, 0x4 and 0x10. The last of them is one of the bits that keep the
  // tray icon visible in the tray test below.
  EXPECT_EQ(g_uiNotificationFlags, 23u);
  EXPECT_EQ(g_uiSoundFlags, 0u);
  EXPECT_EQ(g_gracefulShutdownCount, 1u);
  EXPECT_TRUE(g_firstStartup);
  EXPECT_TRUE(g_newInstallation);
  EXPECT_FALSE(g_programChecksum.isEmpty());
  EXPECT_EQ(g_logFolder, g_appDataFolder + "/log");
  // SignedInLook stores null again when it ends, so this holds even after a test that looked
  // signed in.
  EXPECT_TRUE(g_cloudSession == nullptr);
}

TEST(MainWindowForm, MenusToolbarAndHiddenActions) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  saveScreenshot(window);
  EXPECT_EQ(window->objectName(), "MainWindow");
  EXPECT_EQ(entries(ui->menuBar), (QStringList{"menuAdmin", "menuView", "menuHelp"}));
  // Neighbouring and trailing separators are part of the expected list. QMenu collapses them on
  // screen by default, but actions() still returns them.
  EXPECT_EQ(entries(ui->menuAdmin), (QStringList{"actionConnect", "|", "actionRender_Account_Manager", "|", "|", "actionKXD_terminal", "|",
                         "actionDisconnect", "|", "actionQuit", "|", "actionClose", "|"}));
  // The list says what was added to the bar, not what a user sees: actionRender_Account_Manager
  // and actionSupport_Page stand in it and are checked as hidden further down.
  EXPECT_EQ(entries(ui->mainToolBar),
            (QStringList{"actionConnect", "actionRender_Account_Manager", "actionSupport_Page",
                         "actionPuchase_Render_Credits", "actionCredit_Calculator", "actionForum", "actionPlugins"}));
  EXPECT_EQ(ui->actionKXD_terminal->text(), "KXD terminal ...");
  EXPECT_EQ(ui->actionShow_Job_Events->text(), "Event List");
  // "Quit" sits in the menu but hidden: only "Exit ..." ends the program there.
  EXPECT_FALSE(ui->actionQuit->isVisible());
  EXPECT_TRUE(ui->actionClose->isVisible());
  EXPECT_TRUE(ui->actionClose->isEnabled());
  for (QAction* hidden : {ui->actionRender_Account_Manager, ui->actionProcessor_Performace_Index_PPI,
                          ui->actionRender_Farm_Calculator, ui->actionSupport_Page})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
  // The calculator is in no menu: only code triggers it.
  for (QMenu* menu : {ui->menuAdmin, ui->menuView, ui->menuHelp})
    EXPECT_FALSE(menu->actions().contains(ui->actionRender_Farm_Calculator));
  // Entries of this menu are switches, so one that cannot be checked would be a mistake unless it
  // is a separator.
  for (QAction* view : ui->menuView->actions())
    EXPECT_TRUE(view->isSeparator() || view->isCheckable()) << view->text().toStdString();
  // isHidden() asks whether the widget itself was hidden, while isVisible() would also be false
  // merely because a parent is not shown.
  EXPECT_TRUE(ui->groupBoxReserved->isHidden());
}

TEST(MainWindowForm, NamedWidgetsCarryTheirTexts) {
  MainWindow* window = sharedWindow();
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"labelLastEvent", "-"},          {"label_17", "Render Client:"},
      {"label_16", "Submissions:"},     {"labelRenderCredits", "Render Credits remaining:"},
      {"labelLogo", ""},                {"label_3", "Job ID:"},
      {"label_6", "Frame Format:"},     {"pushButtonThumnailRefresh", "Refresh"},
      {"groupBoxStatus", "Connection Status:"}, {"groupBoxThumbnail", "Thumbnail Image Details:"},
  };
  // QLabel, QPushButton and QGroupBox do not derive from one another, so at most one of the casts
  // below succeeds. A widget of some other class leaves the text empty and fails every row but
  // labelLogo, whose expected text is empty.
  for (const Case& c : cases) {
    QWidget* w = window->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text();
    if (auto* box = qobject_cast<QGroupBox*>(w)) text = box->title();
    EXPECT_EQ(text, c.text) << c.name;
  }
  for (const char* fixed : {"labelProgressUpload", "labelProgressRendering", "labelProgressDownload",
                            "labelProgressCredits"})
    EXPECT_EQ(window->findChild<QLabel*>(fixed)->size(), QSize(130, 130)) << fixed;
  EXPECT_EQ(window->form()->groupBoxStatus->size(), QSize(600, 130));
  // The word comes from the "Logout" entry of the table that sharedWindow() writes before it
  // builds the window. Trimming keeps blanks around the caption out of the comparison.
  EXPECT_EQ(window->findChild<QPushButton*>("pushButtonLogout")->text().trimmed(), "Abmelden");
}

TEST(MainWindowForm, TabsAndTabTitlesUnderATranslation) {
  MainWindow* window = sharedWindow();
  QTabWidget* tabs = window->form()->tabWidgetMain;
  // The form's two placeholders are gone; "My Queue" is the one tab.
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0), "Meine Warteschlange");
  // The map goes from the English title to the shown one and holds titles whose tabs are not open,
  // so its size is independent of the single tab above.
  EXPECT_EQ(g_tabTitles.size(), 11);
  EXPECT_EQ(g_tabTitles.value("My Analysis"), "Meine Analyse");
  EXPECT_EQ(g_tabTitles.value("My Queue"), "Meine Warteschlange");
  // The table has no entry for this title, so it stands for itself. The check also proves that the
  // key exists, since value() gives an empty string for a missing one.
  EXPECT_EQ(g_tabTitles.value("My Events"), "My Events");
  // No branding: built-in logo, no splash, so start-up did not pause.
  EXPECT_TRUE(g_splashImagePath.isEmpty());
  EXPECT_EQ(window->findChild<DialogSplashScreen*>(), nullptr);
  EXPECT_EQ(window->trayIcon()->toolTip(), "Vantrel");
}

// A hidden icon shows no messages: it shows while any of them is wanted.
TEST(MainWindowForm, TheTrayIconShowsWhileAnyTrayMessageIsWanted) {
  MainWindow* window = sharedWindow();
  EXPECT_FALSE(window->trayIcon()->icon().isNull());
  EXPECT_TRUE(window->trayIcon()->isVisible()) << "the default notifications";
  // Window and flags outlive this test, so the word is put back at the end and the icon updated
  // once more to match it.
  const uint32_t saved = g_uiNotificationFlags;
  // The samples cover no bit, two bits that each suffice alone, and one that does not count: 0x8
  // and 0x10 show the icon, 0x0 and 0x20 hide it.
  for (uint32_t word : {0x0u, 0x8u, 0x10u, 0x20u}) {
    g_uiNotificationFlags = word;
    window->updateTrayIcon();
    EXPECT_EQ(window->trayIcon()->isVisible(), word != 0 && word != 0x20u) << word;
  }
  g_uiNotificationFlags = saved;
  window->updateTrayIcon();
}

// What the signed-in window shows before the job queue tab and the farm
// fill it: no placeholder text, no empty row, no bare bar.
TEST(MainWindowForm, NoPlaceholderReachesASignedInWindow) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  // The path must be empty before the view is refreshed, because an earlier value could otherwise
  // end up in the style sheet checked next.
  g_backgroundImagePath.clear();
  window->UpdateSessionView();
  // Signed out without a branded background: no picture file is named.
  EXPECT_TRUE(ui->centralWidget->styleSheet().isEmpty()) << ui->centralWidget->styleSheet().toStdString();
  {
    // The guard refreshes the view when it is made and again when it ends, so the block marks
    // exactly the signed-in stretch. The word 0x800 replaces the guard's default of 0x804.
    SignedInLook signedIn(window, 0x800);
    EXPECT_TRUE(ui->labelLogo->text().isEmpty());
    for (QWidget* row : std::initializer_list<QWidget*>{ui->label_16, ui->lineEditSubmitedCompleted})
      EXPECT_FALSE(row->isVisibleTo(window)) << row->objectName().toStdString();
    for (QProgressBar* bar : g_statusProgressBars) EXPECT_FALSE(bar->isVisibleTo(window));
    // Text for the row is what brings it up: label and edit were hidden a moment ago under the
    // same session and settings.
    window->CompletedJobsSlot("Jobs: 4   Frames: 400");
    EXPECT_TRUE(ui->lineEditSubmitedCompleted->isVisibleTo(window));
    EXPECT_TRUE(ui->label_16->isVisibleTo(window));
    saveScreenshot(ui->groupBoxStatus);
  }
  // Nothing has cleared the text by now, so it is the signed-out refresh in the guard's destructor
  // that takes the row away.
  EXPECT_FALSE(ui->lineEditSubmitedCompleted->isVisibleTo(window));
  // A toolbar whose entries are all hidden goes with them.
  QList<QAction*> shown;
  // Only entries visible now are remembered. Showing all of them afterwards would reveal actions
  // such as actionSupport_Page that are meant to stay hidden.
  for (QAction* entry : ui->mainToolBar->actions())
    if (entry->isVisible()) shown << entry;
  for (QAction* entry : shown) entry->setVisible(false);
  EXPECT_FALSE(ui->mainToolBar->isVisibleTo(window));
  // One visible entry is enough to bring the bar back.
  ui->actionConnect->setVisible(true);
  EXPECT_TRUE(ui->mainToolBar->isVisibleTo(window));
  for (QAction* entry : shown) entry->setVisible(true);
  ASSERT_NE(window->imagePopup(), nullptr);
  EXPECT_EQ(window->imagePopup()->windowTitle(), "Detached Image Preview");
}

// A new user's screen of 1366 x 768, less a panel and a title bar: the
// window fits it signed in with every row and bar it can show at once, and
// nothing of it lies outside.
TEST(MainWindowFit, EverythingASessionShowsFitsA1366By768Screen) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  SignedInLook signedIn(window, 0x800);
  // The texts are deliberately long, since the width a bar asks for may depend on them.
  // QProgressBar replaces %p with the percentage, and the percent sign after it is printed as it
  // stands.
  const char* const barTexts[] = {"    Jobs : 12  340 of 1200 Slices  %p%   Complete",
                                  "  Compressing: 1,234,567,890 of 9,876,543,210  %p%",
                                  "  Uploading: 1,234,567,890 of 9,876,543,210   123.45 Mbit/s  %p%",
                                  "    Downloading: 1,234,567,890 of 9,876,543,210   123.45 Mbit/s  %p%"};
  for (int i = 0; i < 4; ++i) {
    g_statusProgressBars[i]->setFormat(barTexts[i]);
    g_statusProgressBars[i]->setValue(40);
    g_statusProgressBars[i]->show();
  }
  window->updateButton()->show();
  window->findChild<QPushButton*>("pushButtonUser")
      ->setText(" User 'artist-of-the-studio'    Ingress: 1023.9GB of 1.0TB   Egress: 1023.9GB of Unlimited");
  window->SetUploadProgress(true, 30);
  window->SetRenderProgress(true, 60);
  window->SetDownloadProgress(true, 90);
  window->SetRenderCreditVisible(true);
  window->CompletedJobsSlot("Jobs: 12   Frames: 1200");
  ui->labelLastEvent->setText("Admin Message: This is a friendly warning: You are currently low on credits.");

  // The height left for the window is 768 - 32 - 30 = 706 pixels.
  constexpr int kWidth = 1366, kHeight = 768 - 32 - 30;
  // The layout's hint and an explicit minimum can differ, and expandedTo() takes the larger value
  // in each direction: 900 x 500 and 800 x 600 would give 900 x 600.
  const QSize needed = window->minimumSizeHint().expandedTo(window->minimumSize());
  EXPECT_LE(needed.width(), kWidth);
  EXPECT_LE(needed.height(), kHeight);
  const QSize saved = window->size();
  window->resize(kWidth, kHeight);
  // A window system may apply a resize later, so the geometry is read only once the new size has
  // arrived and pending layout events have run.
  ASSERT_EVENTUALLY_QT(window->size() == QSize(kWidth, kHeight));
  QApplication::processEvents();
  const QRect inside = window->rect();
  for (QWidget* shown : window->findChildren<QWidget*>()) {
    // Widgets that are windows of their own, such as popups, have screen positions unrelated to
    // this one and are passed over along with hidden widgets.
    if (!shown->isVisible() || shown->isWindow() || shown->parentWidget() == nullptr) continue;
    // findChildren() descends through all levels, but only direct children of the status bar and
    // the central widget are measured. Deeper ones, such as the inner parts of a combo box or a
    // scroll area, may rightly extend past what is shown.
    if (shown->parentWidget() != window->statusBar() && shown->parentWidget() != ui->centralWidget) continue;
    EXPECT_TRUE(inside.contains(QRect(shown->mapTo(window, QPoint()), shown->size())))
        << shown->objectName().toStdString();
  }
  saveScreenshot(window, "1366x768");

  // The guard restores only the session and the settings word, so the bars, the button, the
  // progress labels and the row's text are reset by hand for later tests on the same window.
  for (QProgressBar* bar : g_statusProgressBars) bar->hide();
  window->updateButton()->hide();
  for (QLabel* row : {ui->labelProgressUpload, ui->labelProgressRendering, ui->labelProgressDownload,
                      ui->labelProgressCredits})
    row->hide();
  ui->lineEditSubmitedCompleted->clear();
  window->resize(saved);
}

TEST(MainWindowForm, FixedBoxesShowTheirLabelsWholeAndKeepTheirSizes) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  SignedInLook signedIn(window);
  // Label geometry means little before the boxes have been shown and laid out, hence the wait.
  ASSERT_EVENTUALLY_QT(window->isVisible() && ui->groupBoxThumbnail->isVisible());
  for (QGroupBox* box : {ui->groupBoxStatus, ui->groupBoxThumbnail}) {
    saveScreenshot(box, box->objectName());
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || label == static_cast<QLabel*>(ui->labelLogo)) continue;
      // A label can lie wholly inside its box and still cut off its text, so the text width is
      // checked apart from the position. contentsRect() leaves out the frame and margins, where no
      // text is drawn.
      int needed = label->fontMetrics().horizontalAdvance(label->text());
      EXPECT_LE(needed, label->contentsRect().width()) << label->objectName().toStdString();
      EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box, QPoint()), label->size())))
          << label->objectName().toStdString();
    }
  }
  EXPECT_EQ(ui->groupBoxStatus->size(), QSize(600, 130));
  EXPECT_EQ(ui->lineEditThumbNailJobID->width(), 391);
  EXPECT_EQ(ui->lineEditThumbNailStart->width(), 71);
  EXPECT_EQ(ui->lineEditThumbNailCount->width(), 131);
  EXPECT_EQ(ui->comboBoxFrameFormat->width(), 391);
  EXPECT_GE(ui->lineEditRenderCredits->width(), 200);
  // Rows stay 30 pixels apart, the labels' column left of the edits.
  EXPECT_EQ(ui->lineEditThumbNailStart->y() - ui->lineEditThumbNailJobID->y(), 30);
  EXPECT_EQ(ui->comboBoxFrameFormat->y() - ui->lineEditThumbNailCount->y(), 30);
  EXPECT_EQ(ui->lineEditThumbNailJobID->x(), ui->lineEditThumbNailOutputDir->x());
  // right() is the last pixel inside the rectangle: a label at x 10 with width 100 ends at 109, so
  // an edit starting at 110 passes without overlap.
  EXPECT_LT(ui->label_4->geometry().right(), ui->lineEditThumbNailStart->x());
}

TEST(MainWindowEvents, AnActivationRequestShowsTheWindowAgain) {
  MainWindow* window = sharedWindow();
  // The request posted below reaches the window by way of this thread, so without it the test
  // could only time out.
  ASSERT_TRUE(window->eventThread().isRunning());
  window->showMinimized();
  // Minimizing may take effect late. Without this wait the final condition could be true at once,
  // before the request had done anything.
  ASSERT_EVENTUALLY_QT(window->isMinimized());
  zqvCloudPostActivateEvent();
  EXPECT_EVENTUALLY_QT(!window->isMinimized() && window->isVisible());
  // The tray servers run beside the window.
  EXPECT_NE(trayServerBoundPort(false), 0);
}
