// curl over FTP or FTPS: one file up or down, at most three runs, with the
// user and password in a configuration file that only the owner can read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cloudapi/udm/external/external_frame.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/files/files.h"

namespace {

constexpr int kRuns = 3;

// A text inside double quotes of a curl configuration file.
std::string configQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The file that gives curl the user and password; removed with the object.
class CredentialFile {
 public:
  CredentialFile(const std::string& user, const std::string& password) {
    if (user.find_first_of("\r\n") != std::string::npos || password.find_first_of("\r\n") != std::string::npos)
      return;
    CStore store;
    std::string path = zqvCloudUdmClientTempPath() + "/" + hlvRandomHex(8, &store) + ".curl";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string text = "user = " + configQuoted(user + ":" + password) + "\n";
    bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    if (written)
      path_ = path;
    else
      hlvFileDelete(path.c_str());
  }
  ~CredentialFile() {
    if (!path_.empty()) hlvFileDelete(path_.c_str());
  }
  CredentialFile(const CredentialFile&) = delete;
  CredentialFile& operator=(const CredentialFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A remote name in a URL: every byte but the unreserved ones and "/" as %XX.
std::string urlPath(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The options both directions share, up to the transfer's own; empty when
// the host is refused. Plain ftp:// stays when the server asks for it (the
// server decides); FTPS is required, never just tried, and checked against
// the system's CAs and tls.ca_file.
std::vector<std::string> commonOptions(HLV_CONTAINER* record, const CredentialFile& credentials) {
  if (credentials.path().empty() || !udmIsToolHost(udmText(record, UDM_TRANSFER_FTP_HOST))) return {};
  std::vector<std::string> argv = {zqvCloudUdmCurlPath(), "--retry", "10", "--retry-connrefused",
                                   "--retry-max-time", "120", "-K", credentials.path()};
  if (udmHas(record, ZQV_UDM_FLAG_FTPS)) {
    argv.insert(argv.end(), {"--ssl-reqd", "--capath", "/etc/ssl/certs"});
    if (*hlvSettingText(HLV_SETTING_TLS_CA_FILE)) argv.insert(argv.end(), {"--cacert", hlvSettingText(HLV_SETTING_TLS_CA_FILE)});
  }
  return argv;
}

std::string url(HLV_CONTAINER* record, const std::string& remote) {
  return "ftp://" + udmText(record, UDM_TRANSFER_FTP_HOST) + "/" + urlPath(remote);
}

// Runs curl up to three times while it fails; true when a run ended with 0
// and, when given, the check of what it left passed.
bool runCurl(HLV_CONTAINER* record, const std::vector<std::string>& argv, UdmToolRun* run, std::string* output,
             const std::function<bool()>& landed = nullptr) {
  for (int attempt = 0; attempt < kRuns; ++attempt) {
    if (udmMarkedForDeletion(record)) return false;
    if (udmToolRun(argv, {}, zqvCloudUdmCurlProgress, run, output) == 0 && (!landed || landed())) return true;
  }
  return false;
}

// The size the FTP server gives for the remote file ("Content-Length" of
// curl's head request), or -1 when it gives none.
int64_t remoteSize(HLV_CONTAINER* record, const CredentialFile& credentials, const std::string& remote) {
  std::vector<std::string> argv = commonOptions(record, credentials);
  if (argv.empty()) return -1;
  argv.insert(argv.end(), {"--silent", "--head", url(record, remote)});
  UdmToolRun run;
  run.record = record;
  std::string output;
  if (udmToolRun(argv, {}, nullptr, &run, &output) != 0) return -1;
  const std::string label = "Content-Length:";
  size_t at = output.find(label);
  if (at == std::string::npos) return -1;
  const char* digits = output.c_str() + at + label.size();
  while (*digits == ' ') ++digits;
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return -1;
  return std::strtoll(digits, nullptr, 10);
}

// curl may count an upload done while the server kept less of it (a TLS 1.3
// data connection whose end became a reset): only the whole size counts.
bool wholeOnServer(HLV_CONTAINER* record, const CredentialFile& credentials, const std::string& remote,
                   uint64_t size) {
  int64_t held = remoteSize(record, credentials, remote);
  if (held >= 0 && uint64_t(held) == size) return true;
  udmToolLog(true, HLV_LOG_ERROR,
             "curl: the FTP server holds " + std::to_string(held) + " of " + std::to_string(size) +
                 " bytes of '" + remote + "'");
  return false;
}

std::string remoteName(HLV_CONTAINER* record, const std::string& localName, bool upload) {
  std::string remote = udmText(record, UDM_TRANSFER_REMOTE_PATH);
  if (!remote.empty()) return remote;
  if (!upload) return localName;
  CStore store;
  return std::string(hlvRandomHex(6, &store)) + "-" + localName;
}

}  // namespace

std::string zqvCloudUdmCurlPath() { return hlvSettingText(HLV_SETTING_TOOLS_CURL); }

void zqvCloudUdmCurlUpload(HLV_CONTAINER* record) {
  std::string file = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
  std::string remote = remoteName(record, udmLastComponent(file), true);
  CredentialFile credentials(udmText(record, UDM_TRANSFER_FTP_USER), udmText(record, UDM_TRANSFER_FTP_PASSWORD));
  std::vector<std::string> argv = commonOptions(record, credentials);
  if (!argv.empty()) argv.insert(argv.end(), {"-T", file, url(record, remote)});
  int64_t size = hlvFileSize64(file.c_str());
  uint64_t transferSize = uint64_t(size < 0 ? 0 : size);
  uint32_t begin = udmToolBegin(record, true, &transferSize);
  UdmToolRun run;
  run.record = record;
  std::string output;
  bool done = !argv.empty() && runCurl(record, argv, &run, &output, [&] {
    return wholeOnServer(record, credentials, remote, transferSize);
  });
  if (argv.empty()) udmToolLog(true, HLV_LOG_ERROR, "curl: the server's FTP host or account is refused");
  udmToolEnd(record);
  if (udmMarkedForDeletion(record)) return udmToolCancelled(record, true);
  if (done) return udmToolUploadDone(record, begin, transferSize, remote);
  udmToolStoreOutput(record, output);
  udmToolFailed(record, true, false, false);
}

void zqvCloudUdmCurlDownload(HLV_CONTAINER* record) {
  std::string target = udmText(record, UDM_TRANSFER_TARGET_PATH);
  std::string serverFile = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
  std::string localName = udmLastComponent(serverFile);
  std::string local = udmToolLocalFile(target, serverFile);
  CredentialFile credentials(udmText(record, UDM_TRANSFER_FTP_USER), udmText(record, UDM_TRANSFER_FTP_PASSWORD));
  std::vector<std::string> argv = commonOptions(record, credentials);
  if (!argv.empty() && !local.empty())
    argv.insert(argv.end(), {"-C", "-", "--ftp-method", "nocwd", url(record, remoteName(record, localName, false)),
                             "-o", local});
  else
    argv.clear();
  uint32_t begin = udmToolBegin(record, true, nullptr);
  UdmToolRun run;
  run.record = record;
  std::string output;
  bool done = !argv.empty() && runCurl(record, argv, &run, &output);
  if (argv.empty()) udmToolLog(false, HLV_LOG_ERROR, "curl: the server's FTP host, account or file name is refused");
  udmToolEnd(record);
  if (udmMarkedForDeletion(record)) {
    udmToolRemoveLocal(target, local);
    return udmToolCancelled(record, false);
  }
  if (done) {
    std::string kept = udmToolTakeLocal(target, local);
    int64_t size = hlvFileSize64(kept.c_str());
    if (!kept.empty()) return udmToolDownloadDone(record, begin, uint64_t(size < 0 ? 0 : size), &kept);
  }
  udmToolRemoveLocal(target, local);
  udmToolStoreOutput(record, output);
  udmToolFailed(record, false, false, true);
}
