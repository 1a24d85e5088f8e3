// The main window's queue dashboard: one column per enabled render queue
// with the user's jobs stacked in it, and four summary columns (jobs,
// slices, uploads, downloads). Rebuilt from the dashboard container at every
// queue poll and resize. Also the job queue tab's and the job tray's life
// in the main window, and the tray's colour and order functions.
#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QIcon>
#include <QTabWidget>
#include <QMutexLocker>
#include <QResizeEvent>
#include <algorithm>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/job_tray_rows.h"
#include "kestrin/shell/window/job_views.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/answer_records.h"

namespace {

// Bits of a job record's DASHBOARD_JOB_FLAGS.
constexpr uint32_t kFlagSolidBlue = 0x1, kFlagOwn = 0x2, kFlagMine = 0x4, kFlagOrange = 0x8, kFlagRed = 0x10,
                   kFlagHidden = 0x20;
constexpr uint32_t kQueueCount = 25;
constexpr int kSummaryWidth = 420, kMargin = 30, kBarWidth = 90;

const QColor kGrid(90, 90, 90, 120), kOutline(120, 120, 120, 130), kColumnBack(120, 120, 120, 120);
const QColor kLightBrown(205, 175, 149, 125), kTranslucentBlue(79, 197, 226, 138), kSolidBlue(79, 197, 226, 255),
    kLightOrange(255, 204, 153, 125), kRed(255, 0, 0, 255);

QColor jobBrush(uint32_t flags) {
  if (flags & kFlagSolidBlue) return kSolidBlue;
  if (flags & kFlagOrange) return kLightOrange;
  if (flags & kFlagRed) return kRed;
  if (flags & kFlagMine) return kTranslucentBlue;
  return kLightBrown;
}

// height × part / whole, in floating point and then cut (0 for no whole).
int share(int height, double part, double whole) {
  return whole == 0 ? 0 : static_cast<int>(part / whole * height);
}

}  // namespace

QColor jobStateRowColor(uint32_t state) {
  if (state == 1) return QColor(255, 0, 0);
  if (state == 2 || state == 9 || state == 12) return QColor(45, 140, 235);
  if (state <= 12) return QColor(60, 60, 60);
  return QColor();
}

QColor jobStateTextColor(uint32_t state) { return state <= 9 ? QColor(Qt::white) : QColor(); }

int compareQueuePosition(HLV_CONTAINER* first, HLV_CONTAINER* second) {
  uint32_t a = hlvContainerInternalGetUint(first, DASHBOARD_JOB_POSITION),
           b = hlvContainerInternalGetUint(second, DASHBOARD_JOB_POSITION);
  return a < b ? -1 : a > b ? 1 : 0;
}

void MainWindow::setDashboard(HLV_CONTAINER* dashboard) {
  QMutexLocker locked(&dashboardLock_);
  hlvContainerFree(dashboard_);
  dashboard_ = dashboard;
}

void MainWindow::setPublishedSlices(uint32_t total, uint32_t finished) {
  sliceTotal_ = total;
  slicesFinished_ = finished;
}

void MainWindow::createQueueTab() {
  ShellDialogArgs args;
  args.parent = this;
  queueTab_ = shellCreateDialog(ShellDialog::JobQueue, args);
  if (queueTab_) {
    // The tab's copy of its jobs goes to the tray; its refresh request is
    // the window's too.
    connect(queueTab_, SIGNAL(UpdateJobTraySignal(CHlvContainerList*)), this,
            SLOT(UpdateJobTraySlot(CHlvContainerList*)));
    connect(queueTab_, SIGNAL(UpdateViewSignal()), this, SLOT(UpdateView()));
  } else {
    // "My Queue" holds its place until the job windows' part brings the tab.
    queueTab_ = new QWidget(this);
    queueTab_->setObjectName("tabMyQueue");
  }
  const ShellDialogRow& row = shellDialogRow(ShellDialog::JobQueue);
  ui->tabWidgetMain->addTab(queueTab_, QIcon(row.tabIcon), shellTranslated(row.tabTitle));
}

void MainWindow::clearQueueTab() {
  if (auto* tab = dynamic_cast<ShellQueueTab*>(queueTab_.data())) tab->ClearView();
}

void MainWindow::UpdateJobTraySlot(CHlvContainerList* jobs) {
  if (auto* tray = dynamic_cast<ShellJobTray*>(jobTray_.data()))
    tray->UpdateJobTray(jobs);
  else
    delete jobs;
}

void MainWindow::on_actionJob_tray_triggered() {
  if (!jobTray_) {
    ShellDialogArgs args;
    args.parent = this;
    jobTray_ = shellCreateDialog(ShellDialog::JobTray, args);
    if (!jobTray_) {
      ui->actionJob_tray->setChecked(false);
      return;
    }
    connect(jobTray_, SIGNAL(hideWindow()), this, SLOT(hideJobTrayWindow()), Qt::UniqueConnection);
  }
  const bool show = jobTray_->isHidden();
  jobTray_->setVisible(show);
  ui->actionJob_tray->setChecked(show);
}

void MainWindow::hideJobTrayWindow() {
  ui->actionJob_tray->setChecked(false);
  if (jobTray_) jobTray_->hide();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!resized_) {
    resized_ = true;
    return;
  }
  DrawQueueDashboard();
}

void MainWindow::addQueueGraphicText(int x, int y, QString text, QColor colour) {
  auto* item = thumbnailScene_->addSimpleText(text, QFont("Lucida Grande", 8));
  item->setBrush(QBrush(colour, Qt::SolidPattern));
  item->setPos(x - item->boundingRect().width() / 2, y);
}

void MainWindow::drawSummaryColumn(int centre, int x, uint32_t part, uint32_t whole, int h) {
  addQueueGraphicText(centre, 14, QString("%1 of %2").arg(part).arg(whole), Qt::white);
  thumbnailScene_->addRect(x, kMargin, kBarWidth, h - 2 * kMargin, QPen(kOutline), QBrush(kColumnBack));
  const int bar = share(h - 2 * kMargin, part, whole);
  thumbnailScene_->addRect(x, h - kMargin - bar, kBarWidth, bar, QPen(kOutline), QBrush(kTranslucentBlue));
}

void MainWindow::DrawQueueDashboard() {
  if (!(g_uiSettingsFlags & SHELL_SETTING_QUEUE_GRAPHIC)) return;
  QMutexLocker locked(&dashboardLock_);
  const int w = ui->graphicsView->rect().width(), h = ui->graphicsView->rect().height();
  QGraphicsScene* scene = thumbnailScene_;
  if (resized_ && scene) {
    scene->clear();
    scene->setSceneRect(0, 0, w, h);
    for (int y = 0; y < h; y += std::max(1, h / 12)) scene->addLine(0, y, w, y, QPen(kGrid));
    for (int x = 0; x < w; x += std::max(1, w / 40)) scene->addLine(x, 0, x, h, QPen(kGrid));
  }
  const uint32_t columns = dashboard_ ? hlvContainerInternalGetUint(dashboard_, DASHBOARD_COLUMNS) : 0;
  if (!dashboard_ || columns == 0 || !scene || !resized_) return;
  const int W = (w - kSummaryWidth) / static_cast<int>(columns);
  const QPen axis(Qt::white);
  scene->addLine(10, kMargin, 10, h - kMargin, axis);
  scene->addLine(w - kSummaryWidth, kMargin, w - kSummaryWidth, h - kMargin, axis);
  scene->addLine(10, h - kMargin, w - 10, h - kMargin, axis);

  const uint32_t mask = hlvContainerInternalGetUint(dashboard_, DASHBOARD_QUEUE_MASK);
  const QFont nameFont("Lucida Grande", 6);
  for (uint32_t i = 0, k = 0; i < kQueueCount; ++i) {
    if (!(mask & (1u << i))) continue;
    auto* name = scene->addSimpleText(uiRenderQueueName(i), nameFont);
    name->setBrush(Qt::white);
    const qreal width = name->boundingRect().width();
    if (width < W)
      name->setPos(k * W + 10 + W / 2 - width / 2, h - kMargin);
    else
      delete name;
    ++k;
  }
  struct Legend {
    const char* text;
    int fromRight;
  };
  for (const Legend& legend : {Legend{"My Jobs", 360}, {"My Slices", 260}, {"My Uploads", 160}, {"My Downloads", 60}})
    addQueueGraphicText(w - legend.fromRight, h - kMargin, shellTranslated(legend.text), Qt::white);

  // The job records by queue; hidden ones and those of unknown queues go.
  HLV_LIST* jobs = hlvContainerBinaryTableGet(dashboard_, DASHBOARD_JOBS);
  const uint32_t total = static_cast<uint32_t>(hlvListCount(jobs));
  HLV_LIST* byQueue[kQueueCount];
  for (HLV_LIST*& list : byQueue) list = hlvContainerListCreate();
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListPopHead(jobs))) {
    const uint32_t queue = hlvContainerInternalGetUint(job, DASHBOARD_JOB_QUEUE);
    if ((hlvContainerInternalGetUint(job, DASHBOARD_JOB_FLAGS) & kFlagHidden) || queue >= kQueueCount)
      hlvContainerFree(job);
    else
      hlvListAdd(byQueue[queue], job);
  }
  hlvContainerListDestroy(jobs);

  const uint32_t fullHeight = hlvContainerInternalGetUint(dashboard_, DASHBOARD_FULL_HEIGHT);
  const QFont countFont("Lucida Grande", 8);
  uint32_t clientJobs = 0, myJobs = 0;
  for (uint32_t i = 0, k = 0; i < kQueueCount; ++i) {
    if (!(mask & (1u << i))) continue;
    HLV_LIST* list = byQueue[i];
    hlvContainerListSort(list, compareQueuePosition);
    const uint32_t n = static_cast<uint32_t>(hlvListCount(list));
    const int U = share(h - 2 * kMargin, n, fullHeight);
    const int x = static_cast<int>(k++) * W + 10;
    scene->addRect(x, h - U - kMargin, W - 10, U, QPen(kOutline), QBrush(kColumnBack));
    auto* count = scene->addSimpleText(QString::number(n), countFont);
    count->setBrush(Qt::white);
    if (count->boundingRect().width() < W)
      count->setPos(x + W / 2 - count->boundingRect().width() / 2, h - U - 46);
    else
      delete count;
    // An enabled queue without jobs has no slots to divide.
    if (n == 0) continue;
    const int Z = U / static_cast<int>(n);
    int j = 0;
    HLV_LIST_POS cursor{};
    hlvListLock(list);
    while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(list, &cursor))) {
      const uint32_t flags = hlvContainerInternalGetUint(job, DASHBOARD_JOB_FLAGS);
      if (!(flags & kFlagOwn)) continue;
      ++clientJobs;
      if (flags & kFlagMine) ++myJobs;
      const uint32_t position = hlvContainerInternalGetUint(job, DASHBOARD_JOB_POSITION);
      if (position != 0 || (flags & (kFlagSolidBlue | kFlagOrange | kFlagRed))) {
        auto* slot = scene->addRect(x, h - U - kMargin + j * Z, W - 10, Z, QPen(kOutline), QBrush(jobBrush(flags)));
        slot->setToolTip(QString("%1 Queue Position:%2 %%3 complete")
                             .arg(QString::fromStdString(hlvContainerGetText(job, DASHBOARD_JOB_NAME)),
                                  QString::number(position),
                                  QString::number(hlvContainerInternalGetUint(job, DASHBOARD_JOB_PERCENT))));
      }
      ++j;
    }
    hlvListUnlock(list);
  }

  addQueueGraphicText(750, 5,
                      QString("%1: %2    %3: %4   %5: %6")
                          .arg(shellTranslated("My Jobs"), QString::number(myJobs), shellTranslated("Client Jobs"),
                               QString::number(clientJobs), shellTranslated("Total Jobs"), QString::number(total)),
                      Qt::white);
  const int height = h - 2 * kMargin;
  if (total != 0) {
    addQueueGraphicText(w - 365, 14, QString("%1 of %2").arg(myJobs).arg(total), Qt::white);
    scene->addRect(w - 410, kMargin, kBarWidth, height, QPen(kOutline), QBrush(kColumnBack));
    const int client = share(height, clientJobs, total), mine = share(height, myJobs, total);
    scene->addRect(w - 410, h - kMargin - client, kBarWidth, client, QPen(kOutline), QBrush(kLightBrown));
    scene->addRect(w - 410, h - kMargin - mine, kBarWidth, mine, QPen(kOutline), QBrush(kTranslucentBlue));
    if (sliceTotal_ != 0) drawSummaryColumn(w - 265, w - 310, slicesFinished_, sliceTotal_, h);
  }
  if (totalUploads_ != 0) drawSummaryColumn(w - 165, w - 210, activeUploads_, totalUploads_, h);
  if (totalDownloads_ != 0) drawSummaryColumn(w - 65, w - 110, activeDownloads_, totalDownloads_, h);
  for (HLV_LIST* list : byQueue) hlvContainerListDestroy(list);
}
