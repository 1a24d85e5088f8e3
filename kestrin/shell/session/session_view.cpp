// The main window's two looks (with and without a session), its status-bar
// message queue, the status panel's rings and the transfer counts.
#include <QAction>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/list.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/gradient_progress_bar.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/shell_seams.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tarvelon-ui/images/bounded_image.h"
#include "tarvelon-ui/images/image_label.h"

namespace {

// The test in statusMessageSlot is strictly greater: a message shown at second 100 is still there
// at 105 and goes at 106.
constexpr uint32_t kStatusClearSeconds = 5;
constexpr uint32_t kLeaseTypeReserved = 1;
const char* const kPoweredBy = "Powered by Tarvelon Distributed Computing and Render Farm Manager";

// The member pointer picks the action out of the form, and address points at the global itself, so
// the loop tests the text as it is at that moment.
struct WebAction {
  QAction* Ui_MainWindow::*action;
  const QString* address;
};

}  // namespace

// Puts one ring into each of the four row labels and files it in rings_ under its ProgressRing
// value. It has to run before the first setRing, which uses rings_ without a test, and only once
// per form, since a Qt widget accepts just one layout.
void MainWindow::createProgressRings() {
  struct Ring {
    ProgressRing which;
    QLabel* Ui_MainWindow::*row;
    const char* label;
  };
  const Ring rings[] = {{kUploadRing, &Ui_MainWindow::labelProgressUpload, "Upload\nProgress"},
                        {kRenderRing, &Ui_MainWindow::labelProgressRendering, "Render\nProgress"},
                        {kDownloadRing, &Ui_MainWindow::labelProgressDownload, "Download\nProgress"},
                        {kCreditRing, &Ui_MainWindow::labelProgressCredits, "Render\nCredit\nBalance"}};
  for (const Ring& ring : rings) {
    QLabel* row = ui->*ring.row;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    rings_[ring.which] = new GradientProgressBar(ring.label, row);
    // Adding the ring to the layout makes it a child of the row label, so hiding the row hides the
    // ring and deleting the row deletes it.
    layout->addWidget(rings_[ring.which], 0, Qt::AlignCenter);
  }
}

// Works out the whole look of the window from g_cloudSession and the session globals, so it can be
// called again after any change of them. On sign-in the answer and the lease have to be copied
// first, because the menu entries and the reserved box are decided from their values here.
void MainWindow::UpdateSessionView() {
  // Read once, so that all the later tests in this call agree even if g_cloudSession changes
  // meanwhile.
  const bool session = static_cast<bool>(g_cloudSession);
  // The status-bar bars show only what the job queue tab puts in them: it
  // shows each one it fills and hides the others. Empty, they would be four
  // bare "0%" bars.
  if (!session)
    for (QProgressBar* bar : g_statusProgressBars) bar->hide();
  userButton_->setVisible(session);
  if (session)
    userButton_->setText(QString("    %1 '%2'    ").arg(shellTranslated("Logged in as"), g_sessionUserName));
  logoutButton_->setVisible(session);

  if (!session) clearQueueTab();
  if (!session) {
    // The lock covers this block only. Resetting the values has to come before the visibility
    // lines below: the false flags hide the account manager and the credit fields, and the empty
    // lease id hides the reserved box.
    QMutexLocker locked(&g_sessionValuesLock);
    g_sessionStudioAdmin = g_sessionShowCredits = g_sessionManageAllJobs = false;
    g_sessionCid.clear();
    g_sessionUid.clear();
    g_sessionLid.clear();
    g_appProfileList.clear();
    ui->lineEditSubmitedCompleted->clear();
    ui->lineEditRenderCredits->clear();
    ui->lineEditLeaseStart->clear();
  }

  // Both tests are needed. The lease type is not reset at sign-out or by a null lease, so the id
  // is what tells whether a lease is still held.
  ui->groupBoxReserved->setVisible(!g_sessionLid.isEmpty() && g_sessionLeaseType == kLeaseTypeReserved);
  ui->actionRender_Account_Manager->setVisible(g_sessionStudioAdmin);
  ui->actionOpen_log_window->setVisible(session && g_sessionStudioAdmin);
  const WebAction webActions[] = {{&Ui_MainWindow::actionSupport_Page, &g_sessionSupportUrl},
                                  {&Ui_MainWindow::actionPuchase_Render_Credits, &g_sessionPurchaseCreditsUrl},
                                  {&Ui_MainWindow::actionCredit_Calculator, &g_sessionCreditCalculatorUrl},
                                  {&Ui_MainWindow::actionForum, &g_sessionForumUrl}};
  // The addresses outlive the session in their globals, so the session test is what hides these
  // entries after sign-out. An empty address hides its entry during a session too.
  for (const WebAction& web : webActions) (ui->*web.action)->setVisible(session && !web.address->isEmpty());
  ui->actionPlugins->setVisible(session && g_sessionPluginsAllowed);
  for (QAction* action : {ui->actionKXD_terminal, ui->actionChange_Password}) action->setVisible(session);
  // The list type is spelled out because the elements are of different widget classes, from which
  // the loop could not deduce a common type.
  for (QWidget* widget : std::initializer_list<QWidget*>{ui->lineDashboard, ui->line_5, ui->groupBoxStatus,
                                                         ui->tabWidgetMain, ui->labelLastEvent, ui->labelLogo})
    widget->setVisible(session);
  ui->actionClose->setVisible(!session);
  const bool thumbnails = session && (g_uiSettingsFlags & SHELL_SETTING_THUMBNAILS);
  for (QWidget* widget : std::initializer_list<QWidget*>{ui->groupBoxThumbnail, ui->scrollAreaThumbNail,
                                                         ui->progressBarThumbnail})
    widget->setVisible(thumbnails);
  ui->graphicsView->setVisible(session && (g_uiSettingsFlags & SHELL_SETTING_QUEUE_GRAPHIC));
  // The ring rows start hidden after each update, in both looks. They return only when
  // SetUploadProgress and its siblings, or SetRenderCreditVisible, are called with true.
  for (QLabel* row : {ui->labelProgressUpload, ui->labelProgressRendering, ui->labelProgressDownload,
                      ui->labelProgressCredits})
    row->hide();
  ui->lineEditRenderCredits->setVisible(g_sessionShowCredits);
  ui->labelRenderCredits->setVisible(g_sessionShowCredits);
  // At sign-out the text was cleared above, so this hides the row.
  showSubmissionsRow();

  if (session) {
    // The id selector keeps the style on the central widget; without it the child widgets would
    // inherit the rule.
    ui->centralWidget->setStyleSheet("QWidget#centralWidget {image: none: bottom left;}");
    statusBar()->showMessage(QString("Successfully connected to '%1'").arg(g_sessionFarmName));
  } else {
    // A backslash is an escape character in a style sheet, so the path needs forward slashes:
    // "C:\a\b.dat" becomes "C:/a/b.dat". The global itself is changed, not a copy.
    g_backgroundImagePath.replace('\\', '/');
    // Without a branded background there is no file to name; one that
    // announces more pixels than the budget is not drawn.
    ui->centralWidget->setStyleSheet(
        g_backgroundImagePath.isEmpty() || !uiImageFileAllowed(g_backgroundImagePath)
            ? QString()
            : QString("QWidget#centralWidget {image: url(%1);background-position: bottom left;}")
                  .arg(g_backgroundImagePath));
    statusBar()->showMessage(kPoweredBy);
  }
}

// Shows at most one queued message per call, so the queue drains at the pace of the calls, oldest
// first. The lock is held throughout because the list is shared with whoever appends to it.
void MainWindow::statusMessageSlot() {
  QMutexLocker locked(&g_statusMessagesLock);
  // Without a session the waiting messages are dropped, and the early return leaves the text now
  // in the status bar alone.
  if (!g_cloudSession) {
    g_statusMessages.clear();
    return;
  }
  const uint32_t now = shellNowSeconds();
  if (!g_statusMessages.isEmpty()) {
    statusBar()->showMessage(g_statusMessages.takeFirst());
    lastStatusShown_ = now;
  }
  // A message shown in this same call has an age of 0 and so is never cleared at once.
  if (now - lastStatusShown_ > kStatusClearSeconds) statusBar()->clearMessage();
}

// The value is set before the row is shown, so the row does not appear with an old percentage.
// repaint draws a visible ring immediately, without waiting for the event loop.
void MainWindow::setRing(ProgressRing ring, QLabel* row, bool visible, int percent) {
  rings_[ring]->setValue(percent);
  rings_[ring]->repaint();
  row->setVisible(visible);
}

void MainWindow::SetUploadProgress(bool visible, int percent) {
  setRing(kUploadRing, ui->labelProgressUpload, visible, percent);
}

void MainWindow::SetRenderProgress(bool visible, int percent) {
  setRing(kRenderRing, ui->labelProgressRendering, visible, percent);
}

void MainWindow::SetDownloadProgress(bool visible, int percent) {
  setRing(kDownloadRing, ui->labelProgressDownload, visible, percent);
}

// Changes visibility only; the ring keeps the value it had.
void MainWindow::SetRenderCreditVisible(bool visible) { ui->labelProgressCredits->setVisible(visible); }

void MainWindow::CompletedJobsSlot(QString text) {
  ui->lineEditSubmitedCompleted->setText(text);
  showSubmissionsRow();
}

// The job queue tab's summary is the only text of the row: without one the
// row is left out rather than shown empty.
void MainWindow::showSubmissionsRow() {
  const bool shown = !ui->lineEditSubmitedCompleted->text().isEmpty();
  ui->label_16->setVisible(shown);
  ui->lineEditSubmitedCompleted->setVisible(shown);
}

// The lists are only counted here, neither kept nor freed, and a null list counts as 0. The active
// numbers come from the UDM client at the time of the call and not from the lists, so the two need
// not describe the same instant.
void MainWindow::CloudClientUdmThreadStatsSlot(HLV_LIST* uploads, HLV_LIST* downloads) {
  totalUploads_ = uploads ? static_cast<uint32_t>(hlvListCount(uploads)) : 0;
  activeUploads_ = zqvCloudUdmClientActiveUploads();
  totalDownloads_ = downloads ? static_cast<uint32_t>(hlvListCount(downloads)) : 0;
  activeDownloads_ = zqvCloudUdmClientActiveDownloads();
}

// The slot ends the container's life, so whoever emits the signal must not use or free it
// afterwards.
void MainWindow::DownloadCompleteSlot(HLV_CONTAINER* container, void*) { hlvContainerFree(container); }
