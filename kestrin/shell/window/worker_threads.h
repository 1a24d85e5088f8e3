// The main window's worker threads. Each is a QThread member of the window,
// given its request before it starts; it hands its result to the GUI thread
// through its queued signal, whose receiving slot owns what it carries.
//
// The bandwidth test and the plug-in threads have headers of their own.
#pragma once

#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QByteArray>
#include <atomic>
#include <memory>
#include <string>
#include <vector>
#include <sys/types.h>

#include "halvex/files/image_list.h"
#include "kestrin/shell/update/bandwidth_thread.h"
#include "kestrin/shell/update/plugin_checks.h"
#include "kestrin/shell/window/queued_types.h"
#include "tarvelon-ui/images/image_window.h"
#include "tarvelon/protocol/status.h"

struct ShellSession;
class hlvMsQuicClient;

// What a queue poll needs of the session, copied when it starts.
struct QueuePollIds {
  std::string host;
  uint32_t port = 0;
  std::string uid, studio, user;
};

// The queue-status poll: consumes its request, emits the reply. The GUI
// thread sets `request` and `ids` only while it is not running. When the
// farm asked for the log, the poll attaches it whenever its CRC differs
// from the last one sent (0: none sent; the GUI thread clears it when the
// farm stops asking).
class QueueThread : public QThread {
  Q_OBJECT
 public:
  HLV_CONTAINER* request = nullptr;
  QueuePollIds ids;
  std::atomic<bool> logWanted{false};
  std::atomic<uint32_t> lastLogCrc{0};
 signals:
  void QueueThreadSignal(HLV_CONTAINER* reply, ZQV_CLOUD_STATUS status, u_int reason);
 protected:
  void run() override;
};

// Drains the cloud API's event list and the window's own user events once
// a second, one signal per event, for the life of the process (a request
// for interruption ends it, for tests).
class KsnEventThread : public QThread {
  Q_OBJECT
 public:
  // The locally made events (created when the thread starts; the GUI thread
  // appends, the thread takes them out).
  std::atomic<HLV_LIST*> userEvents{nullptr};
 signals:
  void KsnEventSignal(HLV_CONTAINER* event);
  void KsnUserEventSignal(HLV_CONTAINER* event);
 protected:
  void run() override;
};

// Ends the farm session it was started for: withdraws that session from
// g_cloudSession, tells the farm (353), stops that session's QUIC client,
// then signals. A session signed in meanwhile is left alone. The connection
// closes when the last reader's copy goes.
//
// Threads: the GUI thread aims the thread while it is not running; run
// takes the target over at its start, so nothing of it outlives the run.
class CloseConnectionThread : public QThread {
  Q_OBJECT
 public:
  struct Target {
    std::shared_ptr<const ShellSession> session;
    std::shared_ptr<hlvMsQuicClient> quic;
    QByteArray cid, uid, token;
  };
  // The session held now, with its ids and QUIC token.
  void aim();
 signals:
  void CloseConnectionSignal();
 protected:
  void run() override;
 private:
  Target target_;
};

// Holds the sign-in's notice container, set only while the thread is not
// running; run waits the notice pause (shell.login_notice_wait_ms, scaled)
// and hands the notice on with its signal (the receiver owns it).
class LoginUserNotifyThread : public QThread {
  Q_OBJECT
 public:
  HLV_CONTAINER* notice = nullptr;
 signals:
  void LoginUserNotifySignal(HLV_CONTAINER* notice);
 protected:
  void run() override;
};

// One numbered placeholder per frame of the strip's range, 25 ms apart.
class InitThumbnailThread : public QThread {
  Q_OBJECT
 public:
  int firstFrame = 0, lastFrame = 0, step = 0;
  std::atomic<bool> stop{false};
 signals:
  void InitThumbnailThreadSignal(u_int frame);
 protected:
  void run() override;
};

// An image sequence of the strip's job: the folder's image list (which
// lives until the process ends) and one of its sequences.
struct ThumbnailFormat {
  HLV_IMG_LIST* list = nullptr;
  HLV_IMG_SEQ* sequence = nullptr;
  bool operator==(const ThumbnailFormat&) const = default;
};

// False for a missing sequence and for packed or encrypted files (suffix
// holding ".tar.gz", ".enc" or ".pack"), which the strip never offers.
bool shellThumbnailSequenceShown(const HLV_IMG_SEQ* sequence);

// An image list rescanned by the create thread may be the one the GUI thread
// is reading for an earlier signal: both hold this lock.
QMutex& shellImageListLock();

// Loads one thumbnail: the picture of `path`, scaled to fit the strip's
// 183 x 103 keeping its aspect ratio. The image is made on the heap and
// belongs to the receiving slot; null when nothing loaded.
class LoadThumbnailImageThread : public QThread {
  Q_OBJECT
 public:
  u_int frame = 0;
  QString path;
  // Sends the result of a load of an empty path (no image) for `frame`
  // without running the thread; any thread may call it.
  void sendNothingLoaded(u_int frame);
 signals:
  void SetImageSignal(u_int frame, QString path, QImage* image);
 protected:
  void run() override;
 private:
  xImageWindow imageWindow_;  // used only for its loading
};

// One pass over the strip's job: discovers the image sequences of the
// folder and its sub-folders (emitting each folder's list with its name),
// then loads the chosen sequence's frames on up to eight loaders, starts
// paced 50 ms apart. With `reset` every thumbnail first returns to its
// placeholder. The GUI thread writes the fields only while it is not
// running, except `stop`.
class CreateThumbnailThread : public QThread {
  Q_OBJECT
 public:
  static constexpr int kLoaderCount = 8;
  int firstFrame = 0, lastFrame = 0, step = 0;
  QString folder;
  std::atomic<bool> stop{false};
  bool reset = false;
  std::vector<ThumbnailFormat> formats;
  ThumbnailFormat chosen;
  LoadThumbnailImageThread loaders[kLoaderCount];
 signals:
  void AddImageFormatSignal(HLV_IMG_LIST* images, QString name);
  void CreateThumbnailDoneSignal();
 protected:
  void run() override;
 private:
  void registerFolder(const QString& path, const QString& name);
  void discoverFormats();
  LoadThumbnailImageThread& freeLoader();
  void startLoader(u_int frame, const QString& path);
};
