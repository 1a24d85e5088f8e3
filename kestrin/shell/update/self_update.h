// The client replacing itself: the update button's question, the download
// dialog with its three roads (an https address fetched with progress, an
// installer already in the private update folder, a path the farm delivers
// with its file download) and the start of the installer, which ends the
// process.
//
// An installer is started only when its SHA-256 matches the digest the farm
// delivers over the signed-in session (the file "<source>.sha256"), and only
// from the private update folder (made once per process by mkdtemp, 0700,
// below the client's temporary folder).
//
// Threads: the dialog and its slots run on the GUI thread; each download
// thread runs its download and the digest's fetch, then signals through a
// queued connection. Closing the dialog waits for a running download; a
// download that ends after the dialog closed starts nothing.
#pragma once

#include <QDialog>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <sys/types.h>

class QLabel;
class QProgressBar;

// The private update folder ("" when it cannot be made).
QString shellInstallerFolder();

// How the process ends once the installer has started: by default at once
// with exit code 0, without the main window's end. A test puts a recorder in
// its place (an empty function gives the default back).
void shellSetProcessEnd(std::function<void()> end);

// The farm's digest of the installer being fetched: written by a download
// thread before it signals, read by the dialog's slot.
class InstallerDigest {
 public:
  void set(const QString& digest);
  QString get() const;
 private:
  mutable QMutex lock_;
  QString digest_;
};

// Runs the https download, storing each percentage reported.
class ChilkatProgressThread : public QThread {
  Q_OBJECT
 public:
  ChilkatProgressThread(QString source, QString destination, std::atomic<int>* percentage)
      : source_(std::move(source)), destination_(std::move(destination)), percentage_(percentage) {}
 protected:
  void run() override;
 private:
  QString source_, destination_;
  std::atomic<int>* percentage_;
};

// The https road: the download on its progress thread, its percentage sent
// at the pace of shell.update_progress_ms (scaled) and once more at its end,
// then the farm's digest.
class ChilkatDownloadThread : public QThread {
  Q_OBJECT
 public:
  QString source, destination;
  InstallerDigest* digest = nullptr;
 signals:
  void ChilkatDownloadProgressSignal(u_int percent);
  void ChilkatDownloadCompleteSignal();
 protected:
  void run() override;
 private:
  std::atomic<int> percentage_{0};
};

// The farm's road: its file download (580) of the source path, then the
// digest; signals only when the download gave status 1.
class SslDownloadThread : public QThread {
  Q_OBJECT
 public:
  QString source, destination;
  InstallerDigest* digest = nullptr;
 signals:
  void SslDownloadSignal();
 protected:
  void run() override;
};

class DialogDownloadKSN : public QDialog {
  Q_OBJECT
 public:
  // Shows `text` and starts the road the source takes. An installer already
  // in the update folder is checked and started at once.
  DialogDownloadKSN(QString text, QString source, QWidget* parent);
  ~DialogDownloadKSN() override;
  QProgressBar* progressBar() const { return progressBar_; }
  QString installerPath() const { return installerPath_; }
  bool downloadRunning() const { return chilkatThread_.isRunning() || sslThread_.isRunning(); }

 public slots:
  void ChilkatDownloadProgressSlot(u_int percent);
  // Also receives SslDownloadSignal.
  void ChilkatDownloadCompleteSlot();
  void done(int result) override;

 private:
  void buildForm();
  bool inUpdateFolder(const QString& path) const;
  // The installer at `path` matches the farm's digest: started (the
  // process ends); otherwise the error box.
  void startVerified(const QString& path);
  // Records the stamp, starts the installer and ends the process.
  void startInstaller(QString path);

  QLabel* label_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QString installerPath_;
  bool closed_ = false;
  InstallerDigest digest_;
  ChilkatDownloadThread chilkatThread_;
  SslDownloadThread sslThread_;
};
