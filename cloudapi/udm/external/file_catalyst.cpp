// The FileCatalyst command-line client (Java): one run with the server's
// argument template.
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/external/external_frame.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/platform/process/process.h"

namespace {

// Runs a Java command-line client for one upload or download, with arguments from a template in
// the record. The template is split into words, checked against a fixed table of options, and only
// then filled with paths; the folder words for the direction are appended last. The result of the
// check travels beside the words in a flag, and runClient starts nothing when it is false. Both
// entry points begin the record, build the words, run the client and then choose between done,
// cancelled and fallback from the exit code and the deletion mark.
constexpr const char* kLocalPlaceholder = "$(FC_LOCAL_PATH)";
constexpr const char* kServerPlaceholder = "$(FC_SERVER_PATH)";

void replaceAll(std::string* text, const std::string& from, const std::string& to) {
  // An empty search text is found at every position and the loop would never end. Callers pass
  // folder fields from the record, which may be empty.
  if (from.empty()) return;
  // The search goes on behind the inserted text, so a replacement that contains the search text is
  // not expanded again.
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // A path without a slash gives an empty folder, and so does a file directly under the root, such
  // as "/a".
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// What the farm's template may give an option: a number, a name (a host
// or an account: no path), a text word (a password), a server path, or a
// local path, which is only ever the client's own placeholder.
enum class FcValue { kNone, kNumber, kName, kText, kServer, kLocal };

// The value kind also tells the check whether the option takes the next word: kNone stands alone,
// the other kinds use up one word.
struct FcOption {
  const char* name;
  FcValue value;
};
constexpr FcOption kFcOptions[] = {
    {"-host", FcValue::kName},        {"-port", FcValue::kNumber},       {"-user", FcValue::kName},
    {"-passwd", FcValue::kText},      {"-numClients", FcValue::kNumber}, {"-bandwidth", FcValue::kNumber},
    {"-blocksize", FcValue::kNumber}, {"-unitsize", FcValue::kNumber},   {"-timeout", FcValue::kNumber},
    {"-download", FcValue::kServer},  {"-remoteDir", FcValue::kServer},  {"-file", FcValue::kLocal},
    {"-to", FcValue::kLocal},         {"-localDir", FcValue::kLocal},    {"-verbose", FcValue::kNone},
};

bool fcValueAllowed(FcValue kind, const std::string& value) {
  // An option whose value was left out would otherwise swallow the option after it: in "-user
  // -port" the word "-port" is refused as a name.
  if (value.empty() || value[0] == '-') return false;
  switch (kind) {
    case FcValue::kNumber:
      return value.find_first_not_of("0123456789") == std::string::npos;
    case FcValue::kName:
      return value.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_@:") ==
             std::string::npos;
    case FcValue::kText:
      return value.find_first_of("/\\") == std::string::npos;
    case FcValue::kServer:
      // A server path may be free text, but it must not carry the local placeholder, which would
      // put a path of this machine where the server's belongs.
      return value.find(kLocalPlaceholder) == std::string::npos;
    case FcValue::kLocal:
      // Compared with the placeholder itself, so the check has to run before the placeholders are
      // replaced. A literal path in the template is refused.
      return value == kLocalPlaceholder;
    case FcValue::kNone:
      return false;
  }
  return false;
}

// Every word of the template is an option of the table with an allowed
// value; false (logged) for anything else, and the tool is not run.
bool fcTemplateAllowed(const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const FcOption* option = nullptr;
    for (const FcOption& row : kFcOptions)
      if (words[i] == row.name) option = &row;
    // The increment inside the condition steps over the value, so "-port 21 -verbose" is read as
    // an option with its value and then an option alone. An option that needs a value but comes
    // last fails the range test without moving i.
    bool allowed = option && (option->value == FcValue::kNone ||
                              (i + 1 < words.size() && fcValueAllowed(option->value, words[++i])));
    if (!allowed) {
      zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_FTP, HLV_LOG_ERROR,
                       "FileCatalyst argument template refused at '%s': not run\n", words[i].c_str());
      return false;
    }
  }
  return true;
}

// The template split into words first, then the placeholders replaced in
// each word: a path stays one argument whatever it holds. A template that
// fails the check gives no words.
std::vector<std::string> templateWords(HLV_CONTAINER* record, const std::string& local, const std::string& server,
                                       bool* allowed) {
  std::vector<std::string> words = hlvCommandLineSplit(udmText(record, UDM_TRANSFER_FILE_CATALYST_ARGUMENTS).c_str());
  *allowed = fcTemplateAllowed(words);
  // The callers still append their folder words to this empty list, so a list that is not empty
  // does not mean the template passed; only the flag tells.
  if (!*allowed) return {};
  for (std::string& word : words) {
    replaceAll(&word, kLocalPlaceholder, local);
    replaceAll(&word, kServerPlaceholder, server);
  }
  return words;
}

// Drops the first "-numClients <digits>" of the words.
void dropNumClients(std::vector<std::string>* words) {
  // The pair is removed as a whole, since a number left alone would be a stray argument.
  // udmIsToolNumber also accepts a unit letter, hence the second test for digits only.
  for (size_t i = 0; i + 1 < words->size(); ++i)
    if ((*words)[i] == "-numClients" && udmIsToolNumber((*words)[i + 1]) &&
        (*words)[i + 1].find_first_not_of("0123456789") == std::string::npos) {
      words->erase(words->begin() + long(i), words->begin() + long(i) + 2);
      return;
    }
}

std::string unquoted(std::string text) {
  // The path goes into an argument vector, where quotes would count as part of the program's name.
  // A lone quote character is left as it is.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

std::vector<std::string> command(const std::vector<std::string>& words) {
  CStore store;
  std::vector<std::string> argv = {unquoted(zqvCloudJavaPath(&store)), "-jar", zqvCloudUdmFileCatalystJar()};
  argv.insert(argv.end(), words.begin(), words.end());
  return argv;
}

std::vector<std::string> uploadWords(HLV_CONTAINER* record, bool* allowed) {
  std::string file = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
  bool pack = udmHas(record, ZQV_UDM_FLAG_PACK_CONTENT);
  // For packed content "/stage/7/a.pack" the local placeholder becomes "a.pack" and -localDir is
  // "/stage/7". Otherwise both are the Transfer File as a whole.
  std::vector<std::string> words = templateWords(record, pack ? udmLastComponent(file) : file, "", allowed);
  words.insert(words.end(), {"-localDir", pack ? folderOf(file) : file});
  return words;
}

// The server's path of the Transfer File in the client's terms.
std::string serverPath(HLV_CONTAINER* record) {
  std::string path = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
  // The folders are replaced before the backslashes, so they are compared in the record's own
  // spelling. With the root "D:\cloud", the path "D:\cloud\7\a.pack" becomes
  // "/CLOUD_STORAGE\7\a.pack" and finally "/CLOUD_STORAGE/7/a.pack".
  replaceAll(&path, udmText(record, UDM_TRANSFER_CLOUD_ROOT_FOLDER), "/CLOUD_STORAGE");
  replaceAll(&path, udmText(record, UDM_TRANSFER_CLOUD_JOB_FOLDER), "/JOB_STORAGE");
  replaceAll(&path, "\\", "/");
  return path;
}

std::vector<std::string> downloadWords(HLV_CONTAINER* record, bool* allowed) {
  std::string target = udmText(record, UDM_TRANSFER_TARGET_PATH), path = serverPath(record);
  std::vector<std::string> words;
  if (udmHas(record, ZQV_UDM_FLAG_PACK_CONTENT)) {
    // The server path is split in two: "/CLOUD_STORAGE/7/a.pack" gives "a.pack" for the
    // placeholder and "/CLOUD_STORAGE/7" for -remoteDir.
    words = templateWords(record, target, udmLastComponent(path), allowed);
    words.insert(words.end(), {"-remoteDir", folderOf(path)});
  } else {
    // A folder: the client fetches it whole, with its own number of clients.
    words = templateWords(record, target, path + "/", allowed);
    words.insert(words.end(), {"-remoteDir", path});
    dropNumClients(&words);
  }
  return words;
}

bool runClient(HLV_CONTAINER* record, const std::vector<std::string>& words, bool allowed) {
  if (!allowed) {
    // udmToolBegin has already marked the record as started, so a refused template must end the
    // run as well.
    udmToolEnd(record);
    return false;
  }
  UdmToolRun run;
  // The progress callback works on this record, and udmToolRun does not set it.
  run.record = record;
  std::string output;
  int code = udmToolRun(command(words), {}, zqvCloudUdmFileCatalystProgress, &run, &output);
  udmToolEnd(record);
  udmToolStoreOutput(record, output);
  return code == 0;
}

}  // namespace

std::string zqvCloudUdmFileCatalystJar() { return zqvCloudConfigPath() + "/FileCatalyst/FileCatalystCL.jar"; }

void zqvCloudUdmFileCatalystUpload(HLV_CONTAINER* record) {
  // Kept in a local because the target path is built from the staged file's name after the run.
  std::string file = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
  int64_t size = hlvFileSize64(file.c_str());
  uint64_t transferSize = uint64_t(size < 0 ? 0 : size);
  uint32_t begin = udmToolBegin(record, false, &transferSize);
  bool allowed = false;
  std::vector<std::string> words = uploadWords(record, &allowed);
  bool done = runClient(record, words, allowed);
  // Read after the run, since the output callback kills the tool once the record is marked. The
  // mark separates a cancelled run from a failed one, and a run that finished despite it still
  // counts as cancelled.
  bool cancelled = udmMarkedForDeletion(record);
  if (done && !cancelled)
    return udmToolUploadDone(record, begin, transferSize,
                             udmText(record, UDM_TRANSFER_TARGET_PATH) + "/" + udmLastComponent(file));
  // Without the native fallback flag a plain failure, a refused template included, ends the record
  // in the same way as a cancellation.
  if (cancelled || !udmHas(record, ZQV_UDM_FLAG_NATIVE_FALLBACK)) return udmToolCancelled(record, true);
  udmToolFailed(record, true, true, true);
}

void zqvCloudUdmFileCatalystDownload(HLV_CONTAINER* record) {
  std::string target = udmText(record, UDM_TRANSFER_TARGET_PATH);
  std::string serverFile = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
  uint32_t begin = udmToolBegin(record, false, nullptr);
  bool allowed = false;
  std::vector<std::string> words = downloadWords(record, &allowed);
  bool done = runClient(record, words, allowed);
  std::string local = target + "/" + udmLastComponent(serverFile);
  bool cancelled = udmMarkedForDeletion(record);
  if (done && !cancelled) {
    // The size is measured on disk, as no Transfer Size was given at the start. A negative result
    // is stored as 0 instead of turning into a huge unsigned number.
    int64_t size = hlvPathSize(local.c_str());
    return udmToolDownloadDone(record, begin, uint64_t(size < 0 ? 0 : size), &local);
  }
  // What the client left is removed first, because udmToolFailed calls the fallback download
  // directly and its leftovers would still be in the target folder.
  udmToolRemoveLocal(target, local);
  if (cancelled) return udmToolCancelled(record, false);
  udmToolFailed(record, false, false, false);
}
