#include "kestrin/shell/settings/temp_folders.h"

#include <QDir>
#include <QFileInfo>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "halvex/core/settings.h"
#include "halvex/files/files.h"

const char* const kShellTempMarker = ".vantrel-temp";

namespace {

QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

bool isProtected(const QString& folder) {
  QString real = canonical(folder);
  if (real.isEmpty() || real == "/") return true;
  for (const QString& other : {QDir::homePath(), QString::fromUtf8(hlvSettingsHome())}) {
    if (!other.isEmpty() && canonical(other) == real) return true;
  }
  return false;
}

// Removes everything below the open folder; at the top the marker stays.
long emptyBelow(int folderFd, bool top) {
  DIR* dir = fdopendir(folderFd);
  if (!dir) {
    close(folderFd);
    return 0;
  }
  long removed = 0;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
    if (top && !std::strcmp(name, kShellTempMarker)) continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info;
      isFolder = fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    if (isFolder) {
      int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) removed += emptyBelow(child, false);
      if (unlinkat(dirfd(dir), name, AT_REMOVEDIR) == 0) ++removed;
    } else if (unlinkat(dirfd(dir), name, 0) == 0) {
      ++removed;
    }
  }
  closedir(dir);
  return removed;
}

}  // namespace

bool shellTempFolderIsMarked(const QString& folder) {
  if (folder.isEmpty() || isProtected(folder)) return false;
  QFileInfo marker(folder + "/" + kShellTempMarker);
  return marker.isFile() && !marker.isSymLink();
}

bool shellTempFolderPrepare(const QString& folder, bool ours) {
  if (folder.isEmpty()) return false;
  bool existed = QFileInfo(folder).isDir();
  if (!existed && !hlvPathCreate(folder.toUtf8().constData())) return false;
  if (isProtected(folder)) return false;
  if (shellTempFolderIsMarked(folder)) return true;
  if (existed && !ours) return false;
  return hlvFileWrite((folder + "/" + kShellTempMarker).toUtf8().constData(), "", 0) &&
         shellTempFolderIsMarked(folder);
}

long shellTempFolderEmpty(const QString& folder) {
  if (!shellTempFolderIsMarked(folder)) return -1;
  int fd = open(folder.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  return emptyBelow(fd, true);
}
