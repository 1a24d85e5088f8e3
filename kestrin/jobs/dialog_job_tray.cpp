/*
 * Turns each job list of the queue refresh into a grid of cards and the pushed previews into a
 * short film on each card. UpdateJobTray builds, updates or removes cards by job id.
 * AddPreviewImage stores a scaled pixmap per frame number and queues the frames on the player
 * thread, whose signal moves the slider; the slider's own signal then puts the stored pixmap on
 * the card. Buttons and sliders find their card through hashes keyed by the sending widget, so a
 * card and its hash entries have to go together. Cancelling and suspending ask first and then run
 * on worker threads.
 */
#include "kestrin/jobs/dialog_job_tray.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <set>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/jobs/job_windows.h"
#include "kestrin/shell/window/job_tray_rows.h"
#include "kestrin/shell/window/shell_text.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/names/names.h"

namespace {

const char* const kGeometryName = "DialogJobTray";
// The %1 takes the colour of the filled part; buildCard puts it in.
const char* const kBarStyle =
    "font-weight: bold; color: white; font-size:8pt; border: 1px solid rgb(60,60,60); border-radius: "
    "3px;background-color: #303030; text-align: center;}QProgressBar::chunk {background-color: %1;;margin: "
    "0.9px; border-radius: 4px;";
const char* const kButtonStyle = "QToolTip { color: black; background-color: white;border:  1px solid rgb(72,72,72);}";
const char* const kSuspendIcon = ":/ksn/Images/suspend.png";
const char* const kResumeIcon = ":/ksn/Images/resume.png";

constexpr int kTrayWidth = 355, kTrayHeight = 752, kMinimumTrayHeight = 200, kFrameAllowance = 60;
constexpr int kGridColumns = 28, kRowsPerCard = 4, kButtonSize = 15, kImageWidth = 330, kImageHeight = 186;
constexpr uint32_t kNoRenderState = 14;  // no render state has it: the first refresh colours the label
// Start value of Card::lowestFrame: the first preview below it, say frame 101, becomes the
// slider's minimum.
constexpr int kNoFrame = 65535;
constexpr uint32_t kStateRenderQueue = 9, kRenderStateSuspended = 3;

}  // namespace

// One job's data and widgets. The hashes hold plain pointers to it, so it lives behind a
// unique_ptr in cards_, where its address stays the same while the map changes.
struct DialogJobTray::Card {
  HLV_CONTAINER* job = nullptr;  // a copy of the job as first listed, its state kept current
  uint32_t colouredFor = kNoRenderState;
  int lowestFrame = kNoFrame;
  int gridRow = 0;
  QLabel* icon = nullptr;
  QLabel* name = nullptr;
  QPushButton* close = nullptr;
  QLabel* image = nullptr;
  QSlider* slider = nullptr;
  QLabel* state = nullptr;
  QProgressBar* bar = nullptr;
  QPushButton* frames = nullptr;
  QPushButton* suspend = nullptr;
  QPushButton* output = nullptr;

  // Frees only the job copy, so a Card must not be copied. The widgets belong to the scroll area's
  // contents once they are in the grid, and removeCard deletes them earlier when the job goes.
  ~Card() { hlvContainerFree(job); }
  uint32_t number(HLV_CONTAINER_OID oid) const { return jobsNumber(job, oid); }
  QString text(HLV_CONTAINER_OID oid) const { return uiContainerText(job, oid); }
  // Must list every widget of the card: removeCard deletes exactly these, and one left out would
  // stay in the grid.
  std::vector<QWidget*> widgets() const {
    return {icon, name, close, image, slider, state, bar, frames, suspend, output};
  }
};

ImageAutoPlayThread::ImageAutoPlayThread() {
  // Covers the moment when run has found the queue empty but isRunning is still true: play then
  // adds an entry without starting the thread, and this handler starts it.
  connect(this, &QThread::finished, this, [this] {
    if (queued()) start(QThread::InheritPriority);
  });
}

void ImageAutoPlayThread::play(const QString& jobId, std::vector<int> frames) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A job waiting its turn plays the frames received by then.
    for (Entry& entry : entries_)
      if (entry.jobId == jobId) {
        entry.frames = std::move(frames);
        return;
      }
    // run takes an entry out before playing it, so a job now on show is not found above. It gets a
    // new entry and plays again, with the new frames, after those already waiting.
    entries_.push_back({jobId, std::move(frames)});
  }
  if (!isRunning()) start(QThread::InheritPriority);
}

bool ImageAutoPlayThread::queued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !entries_.empty();
}

// Returns only when the queue is empty. The lock is held just to take an entry out, not during the
// pauses, so play on the GUI thread does not wait for a film to end. With a pause of 100 ms, 24
// frames take about 2.4 seconds.
void ImageAutoPlayThread::run() {
  const auto pause = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_JOBS_TRAY_FRAME_MS));
  for (;;) {
    Entry entry;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (entries_.empty()) return;
      entry = std::move(entries_.front());
      entries_.pop_front();
    }
    for (int frame : entry.frames) {
      emit ImageAutoPlaySignal(entry.jobId, frame);
      hlvSleepMs(pause);
    }
  }
}

DialogJobTray::DialogJobTray(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogJobTray");
  setWindowTitle("Job Tray");
  // 752 high where the screen has room, else what it has (a 768-pixel
  // screen keeps some for the frame and the panel).
  const QScreen* shownOn = QGuiApplication::primaryScreen();
  const int room = shownOn ? shownOn->availableGeometry().height() - kFrameAllowance : kTrayHeight;
  // With 728 pixels available the height is 728 - 60 = 668; with 1040 the 980 left are cut to 752;
  // with 240 the 180 left are raised to 200.
  resize(kTrayWidth, std::max(kMinimumTrayHeight, std::min(kTrayHeight, room)));
  setMinimumWidth(kTrayWidth);
  setMaximumWidth(kTrayWidth);
  setSizeGripEnabled(true);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName("verticalLayout");
  scrollArea = uiNamedWidget<QScrollArea>("scrollArea", this);
  scrollArea->setWidgetResizable(true);
  scrollArea->setContextMenuPolicy(Qt::CustomContextMenu);
  scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea->setStyleSheet("background-color:rgb(56,56,56);");
  layout->addWidget(scrollArea);
  auto* contents = new QWidget;
  contents->setObjectName("scrollAreaWidgetContents");
  contents->resize(335, 732);
  grid_ = new QGridLayout(contents);
  grid_->setAlignment(Qt::AlignTop);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(1);
  scrollArea->setWidget(contents);
  setWindowFlags(Qt::Tool);
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  connect(&player_, &ImageAutoPlayThread::ImageAutoPlaySignal, this, &DialogJobTray::ImageAutoPlaySlot);
  uiRestoreWindowGeometry(kGeometryName, this);
  uiTranslateDialog(this);
}

DialogJobTray::~DialogJobTray() {
  // The workers are members, and Qt aborts the program when a running QThread is destroyed, so
  // each must have returned before the destructor ends.
  for (QThread* worker : std::initializer_list<QThread*>{&cancelThread_, &stateThread_, &player_}) worker->wait();
  uiSaveWindowGeometry(kGeometryName, this);
}

QPushButton* DialogJobTray::cardButton(Card& card, Button kind, const char* icon, const char* tip, int row,
                                       int column) {
  auto* button = new QPushButton(QIcon(icon), QString());
  button->setFixedSize(kButtonSize, kButtonSize);
  button->setToolTip(shellTranslated(tip));
  button->setStyleSheet(kButtonStyle);
  connect(button, &QPushButton::clicked, this, &DialogJobTray::buttonClicked);
  // One slot serves all card buttons; this entry tells it which card and which action the sender
  // stands for.
  buttons_.insert(button, {&card, kind});
  grid_->addWidget(button, row, column, 1, 2);
  return button;
}

// A card takes four grid rows: icon, name and close button; preview; slider; state, bar and three
// buttons. The third card built starts at row 8 and ends at row 11. Rows of removed cards are not
// used again, so new cards always go to the bottom. In the last row the state fills columns 0 to
// 5, the bar 6 to 21, and the buttons two columns each from 22 to 27.
void DialogJobTray::buildCard(Card& card) {
  const int r = card.gridRow = nextRow_;
  nextRow_ += kRowsPerCard;
  card.icon = new QLabel;
  card.icon->setFixedSize(kButtonSize, kButtonSize);
  card.icon->setPixmap(uiApplicationIcon(card.number(CLOUD_JOB_TEMPLATE_ID)).pixmap(kButtonSize, kButtonSize));
  grid_->addWidget(card.icon, r, 0);
  const QString jobId = card.text(CLOUD_JOB_JOB_ID);
  card.name = new QLabel(jobId);
  card.name->setToolTip(jobId);
  grid_->addWidget(card.name, r, 1, 1, 24);
  card.close = cardButton(card, Button::Close, ":/ksn/Images/close_icon_alpha.png", "Cancel Job", r, 26);
  card.image = new QLabel;
  card.image->setFixedSize(kImageWidth, kImageHeight);
  card.image->hide();
  grid_->addWidget(card.image, r + 1, 0, 1, kGridColumns);
  card.slider = new QSlider(Qt::Horizontal);
  // A placeholder range until the first preview; AddPreviewImage moves both ends to the frames
  // received.
  card.slider->setRange(1, 1);
  card.slider->setValue(1);
  card.slider->hide();
  sliders_.insert(card.slider, &card);
  // valueChanged is the signal that follows the player's setValue; sliderMoved comes only while
  // the user drags the handle.
  connect(card.slider, &QSlider::valueChanged, this, &DialogJobTray::sliderMoved);
  connect(card.slider, &QSlider::sliderMoved, this, &DialogJobTray::sliderMoved);
  grid_->addWidget(card.slider, r + 2, 0, 1, kGridColumns);
  card.state = new QLabel;
  card.state->setAlignment(Qt::AlignCenter);
  grid_->addWidget(card.state, r + 3, 0, 1, 6);
  card.bar = new QProgressBar;
  card.bar->setRange(0, 100);
  card.bar->setStyleSheet(QString(kBarStyle).arg("rgb(120,120,120)"));
  grid_->addWidget(card.bar, r + 3, 6, 1, 16);
  card.frames = cardButton(card, Button::Frames, ":/ksn/Images/hamburger_icon_white.png", "Slices", r + 3, 22);
  card.suspend = cardButton(card, Button::Suspend, kSuspendIcon, "Suspend and resume", r + 3, 24);
  card.output = cardButton(card, Button::Output, ":/ksn/Images/studio_logo.png", "Ouput folder", r + 3, 26);
}

// Up to state 8 the card shows the job state and the transfer percentage, above it the render
// state and the render percentage. Percentages over 100 are shown as 100. The label's colours
// follow the render state in both cases.
void DialogJobTray::refreshCard(Card& card) {
  const uint32_t state = card.number(CLOUD_JOB_STATE), renderState = card.number(CLOUD_JOB_RENDER_STATE);
  if (state > 8) {
    card.state->setText(QString::fromUtf8(renderStateName(static_cast<RENDER_STATE>(renderState))));
    card.bar->setValue(static_cast<int>(std::min(100u, card.number(CLOUD_JOB_PCT_COMPLETE))));
  } else {
    card.state->setText(QString::fromUtf8(jobStateName(static_cast<JOB_STATE>(state))));
    card.bar->setValue(static_cast<int>(std::min(100u, card.number(CLOUD_JOB_TRANSFER_PCT_COMPLETE))));
  }
  // Style sheet and icon are set only when the render state changes, which spares parsing the
  // style at each refresh and leaves alone an icon that askStateChange has already switched.
  if (renderState == card.colouredFor) return;
  const QColor row = jobStateRowColor(renderState), text = jobStateTextColor(renderState);
  card.state->setStyleSheet(uiFormat("QLabel {background-color: rgb(%u,%u,%u);color: rgb(%u,%u,%u);}", row.red(),
                                     row.green(), row.blue(), text.red(), text.green(), text.blue()));
  card.colouredFor = renderState;
  card.suspend->setIcon(QIcon(renderState == kRenderStateSuspended ? kResumeIcon : kSuspendIcon));
}

// Takes over the list and deletes it at the end. Null changes nothing, while an empty list removes
// every card. A job id listed twice updates the one card a second time.
void DialogJobTray::UpdateJobTray(CHlvContainerList* jobs) {
  if (!jobs) return;
  QMutexLocker locked(&rows_);
  std::set<QString> stale;
  // Starts with the ids of all cards; each listed job takes its own out, so what is left has gone
  // from the queue.
  for (const auto& entry : cards_) stale.insert(entry.first);
  // The four values refreshCard reads. Everything else in the card's copy, such as the QID and the
  // output folder, stays as first listed, so a new value shown there has to be added here.
  static constexpr HLV_CONTAINER_OID kKept[] = {CLOUD_JOB_STATE, CLOUD_JOB_RENDER_STATE, CLOUD_JOB_PCT_COMPLETE,
                                                CLOUD_JOB_TRANSFER_PCT_COMPLETE};
  for (HLV_CONTAINER* job : *jobs) {
    const QString jobId = uiContainerText(job, CLOUD_JOB_JOB_ID);
    stale.erase(jobId);
    std::unique_ptr<Card>& card = cards_[jobId];
    if (card) {
      for (HLV_CONTAINER_OID oid : kKept) hlvContainerSet(card->job, oid, jobsNumber(job, oid));
    } else {
      card = std::make_unique<Card>();
      // The card needs its own copy because the list is deleted below.
      card->job = _hlvContainerDup(job);
      buildCard(*card);
    }
    refreshCard(*card);
  }
  for (const QString& jobId : stale) removeCard(jobId);
  delete jobs;
}

// The caller holds rows_. The hash entries go with the widgets, so that no lookup can return the
// freed card.
void DialogJobTray::removeCard(const QString& jobId) {
  auto found = cards_.find(jobId);
  if (found == cards_.end()) return;
  Card& card = *found->second;
  for (QWidget* widget : card.widgets()) {
    grid_->removeWidget(widget);
    buttons_.remove(widget);
    delete widget;
  }
  sliders_.remove(card.slider);
  // Without its frames, a player signal still on its way for this job is ignored by
  // ImageAutoPlaySlot.
  frames_.erase(jobId);
  // Last, because it destroys the Card that the lines above still read.
  cards_.erase(found);
}

// Images for a job without a card are dropped, and all checks, decoding included, come before the
// first change, so a bad image leaves the card as it was.
void DialogJobTray::AddPreviewImage(QString jobId, int frame, const void* bytes, size_t length) {
  QMutexLocker locked(&rows_);
  auto found = cards_.find(jobId);
  if (found == cards_.end() || !bytes || length > static_cast<size_t>(INT_MAX)) return;
  Card& card = *found->second;
  QImage image;
  if (!image.loadFromData(static_cast<const uchar*>(bytes), static_cast<int>(length))) return;
  // Only the scaled picture is kept: 1920x1080 becomes about 330x186, the size of the label.
  const QPixmap pixmap = QPixmap::fromImage(image.scaledToWidth(kImageWidth, Qt::SmoothTransformation));
  card.image->setPixmap(pixmap);
  card.image->show();
  std::map<int, QPixmap>& stored = frames_[jobId];
  // Must come before the slider changes: setMinimum can move the slider's value and so call
  // sliderMoved at once, which looks the frame up here. A frame sent again replaces its older
  // picture.
  stored[frame] = pixmap;
  if (frame < card.lowestFrame) {
    card.lowestFrame = frame;
    // For a first frame 101, Qt raises the maximum and the value along with the minimum, giving
    // the range 101 to 101.
    card.slider->setMinimum(frame);
  }
  if (frame > card.slider->maximum()) card.slider->setMaximum(frame);
  card.slider->setVisible(stored.size() > 1);
  // The player walks the frames received, not every number of the range:
  // a farm's gap of a million frame numbers would keep it busy for hours.
  std::vector<int> play;
  // The map is sorted, so the frames come out ascending. After frames 101, 105 and 103 the range
  // is 101 to 105 and the player gets 101, 103, 105.
  for (auto it = stored.lower_bound(card.slider->minimum()); it != stored.end() && it->first <= card.slider->maximum(); ++it)
    play.push_back(it->first);
  player_.play(jobId, std::move(play));
}

void DialogJobTray::ImageAutoPlaySlot(QString jobId, int frame) {
  QMutexLocker locked(&rows_);
  auto found = cards_.find(jobId);
  auto stored = frames_.find(jobId);
  // The signal is queued, so the card may have been removed since it was sent.
  if (found == cards_.end() || stored == frames_.end() || !stored->second.count(frame)) return;
  QSlider* slider = found->second->slider;
  locked.unlock();
  slider->setValue(frame);
}

// Takes no lock on purpose: it can run inside AddPreviewImage, which already holds rows_, and that
// mutex is not recursive. With frames 101 and 103 stored, a drag to 102 finds nothing and clears
// the picture.
void DialogJobTray::sliderMoved(int frame) {
  Card* card = sliders_.value(sender());
  if (!card) return;
  const auto stored = frames_.find(card->text(CLOUD_JOB_JOB_ID));
  QPixmap pixmap;
  if (stored != frames_.end()) {
    auto image = stored->second.find(frame);
    if (image != stored->second.end()) pixmap = image->second;
  }
  card->image->setPixmap(pixmap);
}

void DialogJobTray::buttonClicked(bool) {
  // An unknown sender gives a null card and ends below; the Close in the default value is never
  // acted on.
  const auto pressed = buttons_.value(sender(), {nullptr, Button::Close});
  Card* card = pressed.first;
  if (!card) return;
  switch (pressed.second) {
    case Button::Close:
      askCancel(*card);
      break;
    case Button::Frames:
      // The same border as in refreshCard: up to state 8 the button does nothing.
      if (card->number(CLOUD_JOB_STATE) > 8) jobsOpenFrames(card->job, this);
      break;
    case Button::Suspend:
      askStateChange(*card);
      break;
    case Button::Output: {
      // A farm-sent path that names a file would be run by the desktop:
      // only an existing folder opens.
      const QString folder = card->text(CLOUD_JOB_USER_OUTPUT_DIR);
      if (!folder.isEmpty() && QFileInfo(folder).isDir()) uiOpenPath(folder);
      break;
    }
  }
}

void DialogJobTray::askCancel(Card& card) {
  // Read before the question, since the job list can refresh, and the card go, while the box is
  // open.
  const QString qid = card.text(CLOUD_JOB_QID);
  if (uiMessageBox(QMessageBox::Information, this, windowTitle(), shellTranslated("Delete selected jobs"),
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // The worker sends every QID queued since its last look, each once.
  cancelThread_.cancel(QStringList(qid), QString());
}

void DialogJobTray::askStateChange(Card& card) {
  const bool resume = card.number(CLOUD_JOB_RENDER_STATE) == kRenderStateSuspended;
  const QByteArray jobId = card.text(CLOUD_JOB_JOB_ID).toUtf8();
  const QString question = resume ? uiFormat("Resume job '%s' ??", jobId.constData())
                                  : uiFormat("Suspend job '%s' ??", jobId.constData());
  if (uiMessageBox(QMessageBox::Information, this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  // The fields below are read by the running worker, so a change confirmed while an earlier one is
  // being sent is dropped.
  if (stateThread_.isRunning()) return;
  stateThread_.qids = QStringList(card.text(CLOUD_JOB_QID));
  stateThread_.command = resume ? JobStateThread::kResume : JobStateThread::kSuspend;
  stateThread_.cancelActiveFrames = true;
  // Shows the next possible action at once, without waiting for a refresh to bring the new render
  // state.
  card.suspend->setIcon(QIcon(resume ? kSuspendIcon : kResumeIcon));
  stateThread_.start(QThread::InheritPriority);
}

void DialogJobTray::closeEvent(QCloseEvent* event) {
  hide();
  // Keeps Qt from closing the window after the slot returns; the cards and their previews stay for
  // the next show.
  event->ignore();
  emit hideWindow();
  uiSaveWindowGeometry(kGeometryName, this);
}

// The lock covers only the lookup. The pointers returned are valid until the job leaves the queue
// and removeCard deletes the widgets.
DialogJobTray::CardView DialogJobTray::card(const QString& jobId) const {
  QMutexLocker locked(&rows_);
  auto found = cards_.find(jobId);
  if (found == cards_.end()) return {};
  const Card& c = *found->second;
  return {c.name, c.close, c.image, c.slider, c.state, c.bar, c.frames, c.suspend, c.output, c.gridRow};
}

// In the order of the ids, not in that of the grid rows.
QStringList DialogJobTray::jobIds() const {
  QMutexLocker locked(&rows_);
  QStringList ids;
  for (const auto& entry : cards_) ids << entry.first;
  return ids;
}

size_t DialogJobTray::storedFrames(const QString& jobId) const {
  QMutexLocker locked(&rows_);
  auto found = frames_.find(jobId);
  return found == frames_.end() ? 0 : found->second.size();
}
