#include "kestrin/shell/update/self_update.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <algorithm>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cloudapi/core/requests_downloads.h"
#include "halvex/core/settings.h"
#include "halvex/kit/chilkat/http.h"
#include "halvex/platform/process/process.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/restart.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/translate.h"

namespace {

const char* const kWindowName = "DialogDownloadKSN";
const char* const kInstallerName = "new-ksn-version.exe";
const char* const kDigestSuffix = ".sha256";
const char* const kUpdateFailed = "Error updating to latest installer. Plese contact Render Farm Administrator";
const char* const kProgressStyle =
    "QProgressBar {height: 19;border: 3px solid rgb(60,60,60);border-radius: 5px;background-color: rgb(10,10,10); "
    "width: 8px;text-align: right;}QProgressBar::chunk {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: "
    "1, stop: 0 rgb(79,197,226), stop: 1 rgb(60,60,60));width: 5px;margin: 0.0px; border-radius: 0px}";
constexpr int kSha256HexLength = 64;

std::function<void()>& processEnd() {
  static std::function<void()> end;
  return end;
}

void storeProgress(const char*, unsigned percent, uint64_t, uint64_t, void* user) {
  static_cast<std::atomic<int>*>(user)->store(static_cast<int>(percent));
}

// The first word of a digest file when it is a SHA-256 in hex, lower-cased.
QString digestOf(const QByteArray& text) {
  const QString word = QString::fromLatin1(text).simplified().section(' ', 0, 0).toLower();
  if (word.size() != kSha256HexLength) return {};
  for (QChar c : word)
    if (!c.isDigit() && (c < 'a' || c > 'f')) return {};
  return word;
}

// The farm's digest of the source, delivered over the signed-in session;
// "" when there is none.
QString fetchDigest(const QString& source) {
  const ShellSessionRef session = g_cloudSession.share();
  const QString folder = shellInstallerFolder();
  if (!session || folder.isEmpty()) return {};
  QByteArray cid, uid;
  {
    QMutexLocker locked(&g_sessionValuesLock);
    cid = g_sessionCid.toUtf8();
    uid = g_sessionUid.toUtf8();
  }
  const QString local = QString("%1/%2%3").arg(folder, kInstallerName, kDigestSuffix);
  QFile::remove(local);
  const ZQV_CLOUD_STATUS status =
      zqvCloudDownloadFile(session->host.c_str(), session->port, cid.constData(), uid.constData(),
                           (source + kDigestSuffix).toUtf8().constData(), local.toUtf8().constData());
  QFile file(local);
  const QByteArray text = status == ZQV_CLOUD_STATUS_OK && file.open(QIODevice::ReadOnly) ? file.read(4096) : "";
  file.remove();
  return digestOf(text);
}

QString fileSha256(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

QString shellInstallerFolder() {
  static const QString folder = [] {
    QDir().mkpath(g_tempFolder);
    QByteArray pattern = QString("%1/update-XXXXXX").arg(g_tempFolder).toUtf8();
    return mkdtemp(pattern.data()) ? QString::fromUtf8(pattern) : QString();
  }();
  return folder;
}

void shellSetProcessEnd(std::function<void()> end) { processEnd() = std::move(end); }

void InstallerDigest::set(const QString& digest) {
  QMutexLocker locked(&lock_);
  digest_ = digest;
}

QString InstallerDigest::get() const {
  QMutexLocker locked(&lock_);
  return digest_;
}

void ChilkatProgressThread::run() {
  const auto limit = static_cast<uint64_t>(std::max<int64_t>(hlvSettingInt(HLV_SETTING_SHELL_UPDATE_MAX_BYTES), 0));
  hlvChilkatHttpDownloadLimited(source_.toUtf8().constData(), destination_.toUtf8().constData(), limit,
                                storeProgress, percentage_);
}

void ChilkatDownloadThread::run() {
  percentage_ = 0;
  ChilkatProgressThread progress(source, destination, &percentage_);
  progress.start(QThread::InheritPriority);
  const auto paceMs = static_cast<unsigned long>(hlvScaleMs(hlvSettingInt(HLV_SETTING_SHELL_UPDATE_PROGRESS_MS)));
  do {
    emit ChilkatDownloadProgressSignal(static_cast<u_int>(percentage_.load()));
  } while (!progress.wait(paceMs));
  // The last percentage may come after the last paced report.
  emit ChilkatDownloadProgressSignal(static_cast<u_int>(percentage_.load()));
  if (digest && QFileInfo(destination).isFile()) digest->set(fetchDigest(source));
  emit ChilkatDownloadCompleteSignal();
}

void SslDownloadThread::run() {
  const ShellSessionRef session = g_cloudSession.share();
  if (!session) return;
  QByteArray cid, uid;
  {
    QMutexLocker locked(&g_sessionValuesLock);
    cid = g_sessionCid.toUtf8();
    uid = g_sessionUid.toUtf8();
  }
  const ZQV_CLOUD_STATUS status =
      zqvCloudDownloadFile(session->host.c_str(), session->port, cid.constData(), uid.constData(),
                           source.toUtf8().constData(), destination.toUtf8().constData());
  if (status != ZQV_CLOUD_STATUS_OK) return;
  if (digest) digest->set(fetchDigest(source));
  emit SslDownloadSignal();
}

DialogDownloadKSN::DialogDownloadKSN(QString text, QString source, QWidget* parent) : QDialog(parent) {
  buildForm();
  uiRestoreWindowGeometry(kWindowName, this);
  uiTranslateDialog(this);
  // The caller's text is shown as it was given (it names versions and paths).
  label_->setText(text);
  const QString folder = shellInstallerFolder();
  installerPath_ = folder.isEmpty() ? QString() : QString("%1/%2").arg(folder, kInstallerName);
  if (!installerPath_.isEmpty()) QFile::remove(installerPath_);
  chilkatThread_.digest = sslThread_.digest = &digest_;
  if (source.contains("http", Qt::CaseSensitive)) {
    chilkatThread_.source = source;
    chilkatThread_.destination = installerPath_;
    connect(&chilkatThread_, &ChilkatDownloadThread::ChilkatDownloadProgressSignal, this,
            &DialogDownloadKSN::ChilkatDownloadProgressSlot);
    connect(&chilkatThread_, &ChilkatDownloadThread::ChilkatDownloadCompleteSignal, this,
            &DialogDownloadKSN::ChilkatDownloadCompleteSlot);
    chilkatThread_.start(QThread::InheritPriority);
  } else if (inUpdateFolder(source)) {
    progressBar_->setValue(100);
    digest_.set(fetchDigest(source));
    startVerified(source);
  } else {
    progressBar_->hide();
    sslThread_.source = source;
    sslThread_.destination = installerPath_;
    connect(&sslThread_, &SslDownloadThread::SslDownloadSignal, this,
            &DialogDownloadKSN::ChilkatDownloadCompleteSlot);
    sslThread_.start(QThread::InheritPriority);
  }
}

DialogDownloadKSN::~DialogDownloadKSN() {
  chilkatThread_.wait();
  sslThread_.wait();
  uiSaveWindowGeometry(kWindowName, this);
}

void DialogDownloadKSN::buildForm() {
  setObjectName(kWindowName);
  setWindowTitle("Update vantrel ....");
  setWindowFlags(windowFlags() | Qt::Tool);
  setFixedSize(440, 140);
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel(this);
  label_->setObjectName("label");
  label_->setWordWrap(true);
  label_->setMinimumHeight(90);
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName("progressBar");
  progressBar_->setMinimumHeight(20);
  progressBar_->setStyleSheet(kProgressStyle);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setVisible(true);
  layout->addWidget(label_);
  layout->addWidget(progressBar_);
  layout->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
}

// Only a regular file directly in the update folder, reached without links.
bool DialogDownloadKSN::inUpdateFolder(const QString& path) const {
  const QFileInfo file(path);
  const QString folder = shellInstallerFolder();
  if (folder.isEmpty() || !file.isFile() || file.isSymLink()) return false;
  return QFileInfo(file.canonicalFilePath()).absolutePath() == QFileInfo(folder).canonicalFilePath();
}

void DialogDownloadKSN::ChilkatDownloadProgressSlot(u_int percent) {
  progressBar_->setValue(static_cast<int>(percent));
}

void DialogDownloadKSN::ChilkatDownloadCompleteSlot() {
  if (closed_) return;
  startVerified(installerPath_);
}

void DialogDownloadKSN::done(int result) {
  closed_ = true;
  QDialog::done(result);
}

void DialogDownloadKSN::startVerified(const QString& path) {
  const QString expected = digest_.get();
  if (!path.isEmpty() && QFileInfo(path).isFile() && !expected.isEmpty() && fileSha256(path) == expected) {
    startInstaller(path);
    return;
  }
  uiMessageBox(QMessageBox::Information, this, windowTitle(), kUpdateFailed);
}

void DialogDownloadKSN::startInstaller(QString path) {
  hlvRegistrySetString(g_registryRoot, "KsnModDate", g_installerModDate.toUtf8().constData());
  // The installer runs as the user: Linux has no elevation verb to ask for.
  chmod(path.toUtf8().constData(), 0700);
  shellStartDetached(path, {});
  if (processEnd()) {
    processEnd()();
    return;
  }
  ProcessTerminate(getpid());
}

void MainWindow::softInstallSlot() {
  if (uiMessageBox(QMessageBox::Information, this, "Software update", "Proceed to update to a new version ?",
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  DialogDownloadKSN dialog("Downloading update. Installer will auto-start when download has completed...",
                           g_updateUrl, this);
  dialog.exec();
}
