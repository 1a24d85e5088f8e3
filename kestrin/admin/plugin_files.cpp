#include "kestrin/admin/plugin_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "halvex/files/confined.h"

namespace {

// The entry names of a folder below the root, read through a descriptor the
// confined walk checked (no link on the way).
std::vector<std::string> entriesBelow(HLV_CONFINED* root, const std::string& name) {
  std::vector<std::string> names;
  if (hlvConfinedCheckFolder(root, name) != HLV_CONFINED_OK) return names;
  DIR* folder = opendir(hlvConfinedJoin(hlvConfinedRootPath(root), name).c_str());
  if (!folder) return names;
  while (const dirent* entry = readdir(folder)) {
    const std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(entryName);
  }
  closedir(folder);
  return names;
}

bool copyFile(const QString& source, HLV_CONFINED* target, const std::string& name) {
  QFile input(source);
  if (!input.open(QIODevice::ReadOnly)) return false;
  int fd = -1;
  if (hlvConfinedOpenFile(target, name, HLV_CONFINED_WRITE, &fd) != HLV_CONFINED_OK) return false;
  bool ok = true;
  while (ok && !input.atEnd()) {
    const QByteArray block = input.read(1 << 20);
    ok = !block.isEmpty() || input.atEnd();
    for (qint64 written = 0; ok && written < block.size();) {
      const ssize_t n = ::write(fd, block.constData() + written, static_cast<size_t>(block.size() - written));
      ok = n > 0;
      written += n > 0 ? n : 0;
    }
  }
  if (ok) fchmod(fd, QFileInfo(source).isExecutable() ? 0755 : 0644);
  return ::close(fd) == 0 && ok;
}

bool copyTree(const QString& from, HLV_CONFINED* target, const std::string& prefix) {
  bool ok = true;
  const QFileInfoList entries =
      QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& entry : entries) {
    const std::string name = prefix + entry.fileName().toStdString();
    if (entry.isSymLink()) continue;
    if (entry.isDir()) {
      ok = hlvConfinedMakeFolders(target, name) == HLV_CONFINED_OK && copyTree(entry.filePath(), target, name + "/") && ok;
    } else if (entry.isFile()) {
      ok = copyFile(entry.filePath(), target, name) && ok;
    }
  }
  return ok;
}

}  // namespace

bool pluginRemoveBelow(HLV_CONFINED* root, const std::string& name) {
  struct stat info;
  const int found = hlvConfinedStat(root, name, &info);
  if (found == HLV_CONFINED_NOT_FOUND) return true;
  if (found != HLV_CONFINED_OK) return false;
  if (S_ISDIR(info.st_mode))
    for (const std::string& entry : entriesBelow(root, name)) pluginRemoveBelow(root, name + "/" + entry);
  return hlvConfinedRemove(root, name) == HLV_CONFINED_OK;
}

bool pluginCopyTreeInto(const QString& from, const QString& to) {
  HLV_CONFINED* opened = nullptr;
  if (hlvConfinedOpenRoot(to.toUtf8().constData(), 1, &opened) != HLV_CONFINED_OK) return false;
  hlvConfinedRootPtr target(opened);
  return copyTree(from, target.get(), "");
}
