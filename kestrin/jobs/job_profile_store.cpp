/*
 * Keeps job profiles as files on disk, one folder per project, and turns them back into
 * containers. A name is checked as a plain name first, then a confined root is opened on the
 * projects folder and the file is reached by a path relative to it. Saving serialises the job
 * before taking the store lock, and loading parses after releasing it, so the lock spans only file
 * work. Listing goes through the plain folder path instead, and the load opens each entry it finds
 * through the confined root.
 */
#include "kestrin/jobs/job_profile_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/files/confined.h"
#include "halvex/files/file_list.h"
#include "halvex/files/files.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"

namespace {

// One profile file is never written and read at once.
std::mutex& storeLock() {
  // Allocated once and never destroyed, so a worker still saving while the process shuts down
  // finds a live mutex.
  static auto* lock = new std::mutex();
  return *lock;
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

std::string projectsFolder() { return utf8(g_projectsFolder); }

// Relative to the confined root, not a full path: project "shots" and id "J7" give "shots/J7.dat".
// Both parts must have passed profileStorePlainName, as nothing is checked here.
std::string fileName(const QString& project, const QString& jobId) {
  return utf8(project) + "/" + utf8(jobId) + ".dat";
}

// Null when the projects folder is unset or cannot be opened. Callers that write pass true; those
// that only read or remove pass false, so looking does not create the folder.
hlvConfinedRootPtr openProjects(bool create) {
  HLV_CONFINED* root = nullptr;
  const std::string folder = projectsFolder();
  if (folder.empty() || hlvConfinedOpenRoot(folder.c_str(), create ? 1 : 0, &root) != HLV_CONFINED_OK) return nullptr;
  return hlvConfinedRootPtr(root);
}

// A write may take only part of the buffer: with 100 bytes and a first result of 60, the next call
// starts at byte 60 with 40 left. An interrupted call is repeated, and a result of 0 counts as
// failure, which keeps the loop from spinning.
bool writeAll(int fd, const uint8_t* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Appends until read returns 0, the end of the file. On failure the string may already hold a
// part, so callers must go by the result.
bool readAll(int fd, std::string* bytes) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

HLV_CONTAINER* loadFile(HLV_CONFINED* root, const std::string& name) {
  std::string bytes;
  {
    // Held from open to the last read so that a save, which takes the same lock, cannot change the
    // file halfway. Parsing below works on the private copy and needs no lock.
    std::lock_guard<std::mutex> locked(storeLock());
    int fd = -1;
    if (hlvConfinedOpenFile(root, name, HLV_CONFINED_READ, &fd) != HLV_CONFINED_OK) return nullptr;
    const bool read = readAll(fd, &bytes);
    ::close(fd);
    if (!read || bytes.empty()) return nullptr;
  }
  return hlvContainerFromStreamBuf(bytes.data(), bytes.size());
}

}  // namespace

bool profileStorePlainName(const QString& name, const char* what) {
  const char* why = nullptr;
  const std::string text = utf8(name);
  if (hlvConfinedCheckName(text, &why) != HLV_CONFINED_OK) {
    hlvLogError("Job profiles: %s '%s' is not a plain name (%s)\n", what, text.c_str(), why ? why : "refused");
    return false;
  }
  // Backslashes and control characters are refused here whatever the confined check accepts; the
  // name also ends up in log lines and in paths built with "/".
  for (QChar c : name) {
    if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) {
      hlvLogError("Job profiles: %s '%s' is not a plain name (a separator or control character)\n", what,
                  text.c_str());
      return false;
    }
  }
  return true;
}

QString profileStorePath(const QString& project, const QString& jobId) {
  return QString("%1/%2/%3.dat").arg(g_projectsFolder, project, jobId);
}

bool profileStoreSave(HLV_CONTAINER* job, const QString& project) {
  const char* id = hlvContainerInternalGetStr(job, CLOUD_JOB_JOB_ID);
  const QString jobId = QString::fromUtf8(id ? id : "");
  if (!profileStorePlainName(project, "project") || !profileStorePlainName(jobId, "job id")) return false;
  size_t length = 0;
  // From here on the stream must reach the free below, so the failures that follow only leave
  // `written` false instead of returning.
  uint8_t* stream = hlvContainerStreamCreate(job, &length);
  if (!stream) return false;
  bool written = false;
  if (hlvConfinedRootPtr root = openProjects(true)) {
    std::lock_guard<std::mutex> locked(storeLock());
    int fd = -1;
    // Opening for writing makes the missing project folder.
    if (hlvConfinedOpenFile(root.get(), fileName(project, jobId), HLV_CONFINED_WRITE, &fd) == HLV_CONFINED_OK) {
      // A replaced file keeps its old mode through the open.
      written = ::fchmod(fd, 0600) == 0 && writeAll(fd, stream, length);
      // Close can still report a write error that the writes did not, so a failed close turns the
      // save into a failure.
      if (::close(fd) != 0) written = false;
    }
  }
  hlvContainerStreamFree(stream);
  if (!written)
    hlvLogError("Job profiles: cannot write '%s'\n", profileStorePath(project, jobId).toUtf8().constData());
  return written;
}

bool profileStoreRemove(const QString& project, const QString& jobId) {
  if (!profileStorePlainName(project, "project") || !profileStorePlainName(jobId, "job id")) return false;
  hlvConfinedRootPtr root = openProjects(false);
  if (!root) return true;
  std::lock_guard<std::mutex> locked(storeLock());
  const int result = hlvConfinedRemove(root.get(), fileName(project, jobId));
  // A missing file counts as removed, so deleting the same profile twice succeeds both times.
  return result == HLV_CONFINED_OK || result == HLV_CONFINED_NOT_FOUND;
}

bool profileStoreFolderNames(QStringList* names) {
  names->clear();
  int error = 0;
  HLV_FILE_LIST* tree = hlvFileListCreate(g_projectsFolder.toUtf8().constData(), 0, &error);
  if (!tree) return false;
  size_t count = 0;
  HLV_FILE_LIST** entries = hlvFileListToArray(tree, &count, 1);
  for (size_t i = 0; i < count; ++i) {
    struct stat info;
    // The listing reports a link as what it points to; a project is a
    // folder of its own.
    if (::lstat(entries[i]->path, &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    *names << QString::fromUtf8(entries[i]->name);
  }
  // The names were copied into strings above, so the array and the tree can both go.
  hlvFileListArrayFree(entries);
  hlvFileListDestroy(tree);
  return true;
}

bool profileStoreMakeProject(const QString& project) {
  if (!profileStorePlainName(project, "project")) return false;
  hlvConfinedRootPtr root = openProjects(true);
  if (!root) return false;
  // Only "not found" goes on. An existing folder gives false, which ProjectsThread relies on to
  // leave a project that is already there untouched.
  if (hlvConfinedCheckFolder(root.get(), utf8(project)) != HLV_CONFINED_NOT_FOUND) return false;
  return hlvConfinedMakeFolders(root.get(), utf8(project)) == HLV_CONFINED_OK;
}

void profileStoreDeleteProject(const QString& project) {
  if (!profileStorePlainName(project, "project")) return;
  // A link in the project's place is not a folder: nothing is removed, and
  // below the folder links are removed, never followed.
  const QString folder = QString("%1/%2").arg(g_projectsFolder, project);
  hlvFolderRemoveIfOlder(folder.toUtf8().constData(), 1, 1, 0);
}

HLV_CONTAINER* profileStoreLoadProject(const QString& project) {
  if (!profileStorePlainName(project, "project")) return nullptr;
  hlvConfinedRootPtr root = openProjects(false);
  // The listing below takes an ordinary path, so the folder is first checked through the confined
  // root.
  if (!root || hlvConfinedCheckFolder(root.get(), utf8(project)) != HLV_CONFINED_OK) return nullptr;
  int error = 0;
  HLV_FILE_LIST* tree = hlvFileListCreate(QString("%1/%2").arg(g_projectsFolder, project).toUtf8().constData(), 0, &error);
  if (!tree) return nullptr;
  size_t count = 0;
  HLV_FILE_LIST** entries = hlvFileListToArray(tree, &count, 0);
  HLV_LIST* profiles = hlvContainerListCreate();
  for (size_t i = 0; i < count; ++i)
    if (HLV_CONTAINER* job = loadFile(root.get(), utf8(project) + "/" + entries[i]->name)) hlvListAdd(profiles, job);
  hlvFileListArrayFree(entries);
  hlvFileListDestroy(tree);
  HLV_CONTAINER* result = nullptr;
  // Counts directory entries, not loaded profiles: a folder with three files of which none parses
  // gives a record without a table, while an empty folder gives null.
  if (count > 0) {
    result = tarvelonContainerJobProfileRequest();
    if (result && hlvListCount(profiles) > 0) hlvContainerBinaryTableSet(result, JOB_PROFILE_REQUEST_PROFILES, profiles);
  }
  hlvContainerListDestroy(profiles);
  return result;
}
