/*
 * Decides whether local paths named by the server may be used: a path has to lie below one of the
 * account's roots. The root list is built afresh for each check from a setting, the download
 * client's folder and the folders of submitted jobs, so changes take effect at the next call. A
 * refusal is logged under the caller's label and returned as an empty string, false or a left-out
 * line, so callers must test the result.
 */
#include "cloudapi/push/server_paths.h"

#include <sys/stat.h>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/submitted_jobs.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/files/below_roots.h"
#include "halvex/core/strings.h"

namespace {


void refuse(const char* what, const std::string& path, const char* why) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_ERROR, "%s: local path '%s' refused: %s\n", what ? what : "",
                   path.c_str(), why);
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> zqvCloudAccountRoots(const std::string& cid, const std::string& kxd) {
  std::vector<std::string> roots = hlvRootsFromList(hlvSettingText(HLV_SETTING_ASIO_CONTROL_DOWNLOAD_ROOTS));
  std::string host, designated;
  // An empty folder is left out, so that no empty root enters the list.
  if (zqvCloudDownloadClient(&host, &designated) && !designated.empty()) roots.push_back(designated);
  for (std::string& folder : zqvCloudSubmittedJobFolders(cid, kxd)) roots.push_back(std::move(folder));
  return roots;
}

std::string zqvCloudServerFolder(const std::string& cid, const std::string& kxd, const std::string& path,
                                 const char* what) {
  std::string folder = hlvMakeFolderBelowRoots(path, zqvCloudAccountRoots(cid, kxd));
  if (folder.empty()) refuse(what, path, "not below a folder of the account");
  return folder;
}

bool zqvCloudServerFileAllowed(const std::string& cid, const std::string& kxd, const std::string& path,
                               const char* what) {
  if (hlvFileBelowRoots(path, zqvCloudAccountRoots(cid, kxd))) return true;
  refuse(what, path, "not a file below a folder of the account");
  return false;
}

std::string zqvCloudServerSyncList(const std::string& cid, const std::string& kxd, const std::string& listText,
                                   const char* what) {
  // Built once for the whole list, so every line is judged against the same roots.
  std::vector<std::string> roots = zqvCloudAccountRoots(cid, kxd);
  std::string kept;
  size_t start = 0;
  while (start < listText.size()) {
    size_t end = listText.find('\n', start);
    if (end == std::string::npos) end = listText.size();
    std::string line = listText.substr(start, end - start);
    // Steps over the newline. For "a\nb" start goes 0, 2, 4, and 4 is past the size 3, which ends
    // the loop.
    start = end + 1;
    // The local path is the text before the first comma, or the whole line without one: "/d/a.jpg,
    // x" is checked as "/d/a.jpg".
    std::string local = trimmed(line.substr(0, line.find(',')));
    bool keep = local.empty() || local[0] == '#';
    if (!keep) {
      struct stat info {};
      // A path that cannot be examined counts as a file and goes to the file check.
      bool folder = ::stat(local.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      keep = folder ? hlvFolderBelowRoots(local, roots) : hlvFileBelowRoots(local, roots);
      if (!keep) refuse(what, local, "not below a folder of the account");
    }
    // The line is kept untrimmed, and a last line without a newline gains one.
    if (keep) kept += line + "\n";
  }
  return kept;
}

std::string zqvCloudServerTarget(const std::string& cid, const std::string& kxd, const std::string& qid,
                                 const std::string& target, const char* what) {
  std::string path = target;
  if (path.empty() || path[0] != '/') {
    std::string output = zqvCloudSubmittedJobOutputFolder(qid);
    if (output.empty()) {
      refuse(what, target, "relative, and no output folder of this client's job to take it");
      return "";
    }
    // With the output folder "/out/j", "img" becomes "/out/j/img" and an empty target the folder
    // itself; the result still has to pass the root check below.
    path = path.empty() ? output : output + "/" + path;
  }
  return zqvCloudServerFolder(cid, kxd, path, what);
}
