/*
 * Requests a picture at intervals and shows what comes back. The timer calls UpdateView, which
 * starts the thread unless it is still busy; run makes one request, stores the reply under the
 * mutex and signals. The queued signal brings the slot onto the GUI thread, where it takes the
 * stored replies and shows each through a short-lived file in the temporary folder, since the
 * picture window loads from paths. Whoever takes a reply from the list must free it.
 */
#include "tarvelon-ui/images/progressive_preview.h"

#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <cstdio>
#include <string>

#include "cloudapi/core/requests_jobs.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "halvex/files/confined.h"
#include "tarvelon-ui/common/session_access.h"
#include "tarvelon-ui/images/image_window.h"
#include "tarvelon/layouts/requests.h"

namespace {

constexpr int kModeProgressive = 0;
constexpr int kModeTile = 1;

constexpr size_t kMaxSuffixLength = 16;
constexpr int kNameAttempts = 100;

struct ReplyPicture {
  const void* bytes = nullptr;
  size_t length = 0;
  std::string suffix;  // "" or "." and letters and digits
  const char* namePrefix = "";
};

// The extension of a name the server sent, when it is plain letters and
// digits; everything before it (folders, "..") is dropped.
std::string plainSuffix(const char* name) {
  if (!name) return "";
  std::string text(name);
  size_t dot = text.rfind('.');
  if (dot == std::string::npos) return "";
  std::string extension = text.substr(dot + 1);
  // What follows the last dot must be 1 to 16 plain characters: "a/b.PNG" gives ".PNG", while
  // "photo." and "x.a/b" give "". LoadImage later uses the suffix to pick its loader.
  if (extension.empty() || extension.size() > kMaxSuffixLength) return "";
  for (char c : extension)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return "";
  return "." + extension;
}

ReplyPicture pictureOf(int mode, HLV_CONTAINER* reply) {
  ReplyPicture picture;
  if (mode == kModeProgressive) {
    picture.bytes = hlvContainerBinaryGet(reply, ZQV_REQUEST_TABLE, &picture.length);
    picture.suffix = plainSuffix(hlvContainerInternalGetStr(reply, ZQV_REQUEST_TEXT2));
    picture.namePrefix = "progressive-";
  } else if (mode == kModeTile) {
    picture.bytes = hlvContainerBinaryGet(reply, ZQV_REQUEST_IMAGE, &picture.length);
    picture.suffix = plainSuffix(hlvContainerInternalGetStr(reply, ZQV_REQUEST_TEXT));
    picture.namePrefix = "tile-preview-";
  }
  // Any other mode leaves the bytes null, which showReply takes as nothing to draw.
  return picture;
}

// Creates a new file of our own name below the root and writes the bytes;
// the name, or "" when nothing could be written (a partial file is removed).
std::string writeNewFile(HLV_CONFINED* root, const ReplyPicture& picture) {
  // Shared by all preview windows of the process; the process id in the name keeps two running
  // processes apart.
  static std::atomic<uint32_t> counter{0};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = std::string(picture.namePrefix) + std::to_string(getpid()) + "-" +
                       std::to_string(counter.fetch_add(1)) + picture.suffix;
    int result = HLV_CONFINED_OK;
    FILE* file = hlvConfinedFopen(root, name, HLV_CONFINED_CREATE_NEW, &result);
    // Only a taken name is worth another number; any other failure ends the search at once.
    if (result == HLV_CONFINED_EXISTS) continue;
    if (!file) return "";
    bool written = std::fwrite(picture.bytes, 1, picture.length, file) == picture.length;
    // fclose stands first so that it runs even after a short write; it can itself fail when the
    // buffered bytes are flushed, and that counts as a failed write.
    written = std::fclose(file) == 0 && written;
    if (written) return name;
    hlvConfinedRemove(root, name);
    return "";
  }
  return "";
}

}  // namespace

ProgressiveImageThread::~ProgressiveImageThread() {
  // run uses the mutex and the list, so they must outlive it.
  wait();
  for (HLV_CONTAINER* reply : takeReplies()) hlvContainerFree(reply);
}

std::vector<HLV_CONTAINER*> ProgressiveImageThread::takeReplies() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<HLV_CONTAINER*> taken;
  // The swap empties the list under the lock, and the slow work on the replies is done outside it.
  // One slot call may take two replies and the next find none.
  taken.swap(replies_);
  return taken;
}

void ProgressiveImageThread::run() {
  if (mode != kModeProgressive && mode != kModeTile) return;
  std::string host;
  uint32_t port = 0;
  HLV_CONTAINER* reply = nullptr;
  if (uiSessionAddress(host, port)) {
    QByteArray job = (mode == kModeProgressive ? second : first).toUtf8();
    reply = mode == kModeProgressive ? zqvCloudProgressiveImage(host.c_str(), port, job.constData())
                                     : zqvCloudProgressiveTileImage(host.c_str(), port, job.constData());
  }
  if (reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.push_back(reply);
  }
  // Sent even without a reply; the slot then finds an empty list.
  emit ProgressiveImageThreadSignal();
}

DialogImageProgressive::DialogImageProgressive(int mode, const QString& first, const QString& second,
                                               QWidget* parent)
    : QDialog(parent), mode_(mode), first_(first), second_(second) {
  picture_ = uiBuildPictureForm(this, "DialogImageProgressive", &label_);
  timer_ = new QTimer(this);
  connect(&thread_, &ProgressiveImageThread::ProgressiveImageThreadSignal, this,
          &DialogImageProgressive::ProgressiveImageThreadSlot, Qt::QueuedConnection);
  connect(timer_, &QTimer::timeout, this, &DialogImageProgressive::UpdateView);
  // Another mode has nothing to ask for; a timer without its interval would
  // fire without pause.
  if (mode_ != kModeProgressive && mode_ != kModeTile) return;
  timer_->setInterval(static_cast<int>(hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_UI_PROGRESSIVE_REFRESH_MS)))));
  timer_->start();
  UpdateView();
}

DialogImageProgressive::~DialogImageProgressive() {
  timer_->stop();
  // Waits before taking the replies, because a request still running may add one.
  thread_.wait();
  for (HLV_CONTAINER* reply : thread_.takeReplies()) hlvContainerFree(reply);
}

void DialogImageProgressive::UpdateView() {
  // A tick during a slow request is dropped, and the job fields below are written only while run
  // is not reading them.
  if (thread_.isRunning()) return;
  thread_.mode = mode_;
  thread_.first = first_;
  thread_.second = second_;
  thread_.start();
}

void DialogImageProgressive::ProgressiveImageThreadSlot() {
  for (HLV_CONTAINER* reply : thread_.takeReplies()) showReply(reply);
}

void DialogImageProgressive::showReply(HLV_CONTAINER* reply) {
  ReplyPicture picture = pictureOf(mode_, reply);
  QByteArray folder = uiTempFolder().toUtf8();
  HLV_CONFINED* opened = nullptr;
  if (picture.bytes && !folder.isEmpty() &&
      hlvConfinedOpenRoot(folder.constData(), 0, &opened) == HLV_CONFINED_OK) {
    hlvConfinedRootPtr root(opened);
    std::string name = writeNewFile(root.get(), picture);
    if (!name.empty()) {
      picture_->LoadImage(QString::fromStdString(hlvConfinedJoin(folder.toStdString(), name)));
      picture_->update();
      // The picture is already in memory, so the file can go, whether or not it could be decoded.
      hlvConfinedRemove(root.get(), name);
    }
  }
  hlvContainerFree(reply);
}

void DialogImageProgressive::mousePressEvent(QMouseEvent* event) { drag_.press(this, event); }
void DialogImageProgressive::mouseMoveEvent(QMouseEvent* event) { drag_.move(this, event); }
void DialogImageProgressive::mouseReleaseEvent(QMouseEvent*) { drag_.release(this); }
