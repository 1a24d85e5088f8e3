// One main window per process (its destructor ends the process): built once
// over a temporary base folder holding a translation, then looked at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>

#include "cloudapi/core/events.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/tray/tray_server.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/images/image_label.h"
#include "tarvelon-ui/windows/splash_screen.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"
#include "tests/kestrin/shell/shared_window.h"

namespace {

// Entries by object name (the translation pass may retouch their texts).
QStringList entries(QWidget* menuOrBar) {
  QStringList out;
  for (QAction* a : menuOrBar->actions())
    out << (a->isSeparator() ? "|" : a->menu() ? a->menu()->objectName() : a->objectName());
  return out;
}

}  // namespace

TEST(MainWindowForm, SettingsWordsAndFoldersOfAFreshStore) {
  sharedWindow();
  EXPECT_EQ(g_uiSettingsFlags, 32u);
  EXPECT_EQ(g_uiNotificationFlags, 23u);
  EXPECT_EQ(g_uiSoundFlags, 0u);
  EXPECT_EQ(g_gracefulShutdownCount, 1u);
  EXPECT_TRUE(g_firstStartup);
  EXPECT_TRUE(g_newInstallation);
  EXPECT_FALSE(g_programChecksum.isEmpty());
  EXPECT_EQ(g_logFolder, g_appDataFolder + "/log");
  EXPECT_TRUE(g_cloudSession == nullptr);
}

TEST(MainWindowForm, MenusToolbarAndHiddenActions) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  saveScreenshot(window);
  EXPECT_EQ(window->objectName(), "MainWindow");
  EXPECT_EQ(entries(ui->menuBar), (QStringList{"menuAdmin", "menuView", "menuHelp"}));
  EXPECT_EQ(entries(ui->menuAdmin), (QStringList{"actionConnect", "|", "actionRender_Account_Manager", "|", "|", "actionKXD_terminal", "|",
                         "actionDisconnect", "|", "actionQuit", "|", "actionClose", "|"}));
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
  for (QAction* view : ui->menuView->actions())
    EXPECT_TRUE(view->isSeparator() || view->isCheckable()) << view->text().toStdString();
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
      {"labelLogo", "TextLabel - Logo"}, {"label_3", "Job ID:"},
      {"label_6", "Frame Format:"},     {"pushButtonThumnailRefresh", "Refresh"},
      {"groupBoxStatus", "Connection Status:"}, {"groupBoxThumbnail", "Thumbnail Image Details:"},
  };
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
  EXPECT_EQ(window->findChild<QPushButton*>("pushButtonLogout")->text().trimmed(), "Abmelden");
}

TEST(MainWindowForm, TabsAndTabTitlesUnderATranslation) {
  MainWindow* window = sharedWindow();
  QTabWidget* tabs = window->form()->tabWidgetMain;
  // The form's two placeholders are gone; "My Queue" is the one tab.
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0), "Meine Warteschlange");
  EXPECT_EQ(g_tabTitles.size(), 11);
  EXPECT_EQ(g_tabTitles.value("My Analysis"), "Meine Analyse");
  EXPECT_EQ(g_tabTitles.value("My Queue"), "Meine Warteschlange");
  EXPECT_EQ(g_tabTitles.value("My Events"), "My Events");
  // No branding: built-in logo, no splash, so start-up did not pause.
  EXPECT_TRUE(g_splashImagePath.isEmpty());
  EXPECT_EQ(window->findChild<DialogSplashScreen*>(), nullptr);
  EXPECT_FALSE(window->trayIcon()->isVisible());
  EXPECT_EQ(window->trayIcon()->toolTip(), "Vantrel");
}

TEST(MainWindowForm, FixedBoxesShowTheirLabelsWholeAndKeepTheirSizes) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  SignedInLook signedIn(window);
  ASSERT_EVENTUALLY_QT(window->isVisible() && ui->groupBoxThumbnail->isVisible());
  for (QGroupBox* box : {ui->groupBoxStatus, ui->groupBoxThumbnail}) {
    saveScreenshot(box, box->objectName());
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || label == static_cast<QLabel*>(ui->labelLogo)) continue;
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
  EXPECT_LT(ui->label_4->geometry().right(), ui->lineEditThumbNailStart->x());
}

TEST(MainWindowEvents, AnActivationRequestShowsTheWindowAgain) {
  MainWindow* window = sharedWindow();
  ASSERT_TRUE(window->eventThread().isRunning());
  window->showMinimized();
  ASSERT_EVENTUALLY_QT(window->isMinimized());
  zqvCloudPostActivateEvent();
  EXPECT_EVENTUALLY_QT(!window->isMinimized() && window->isVisible());
  // The tray servers run beside the window.
  EXPECT_NE(trayServerBoundPort(false), 0);
}
