// The frame of an external delivery run and the pieces the tools share.
#include "cloudapi/udm/external/external_frame.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/files/confined.h"
#include "halvex/files/files.h"
#include "tarvelon/transfer/transfer.h"

// Carries a transfer record through one run of an external tool, and holds the helpers for its
// output, arguments and files. udmToolBegin marks the record as started and returns the clock
// value that the done outcomes later turn into Transfer Time. udmToolRun starts the process, whose
// callback passes its events to udmToolRead, which cuts the output into lines and keeps its
// position in the shared UdmToolRun. After the run comes udmToolEnd, and then one outcome: done,
// cancelled or failed. The file helpers reduce a name to its last component and reach it through a
// confined root on the folder.
uint32_t udmToolBegin(HLV_CONTAINER* record, bool setStartTime, const uint64_t* transferSize) {
  zqvCloudUdmSendCommand(record, ZQV_UDM_COMMAND_STARTED);
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, 0);
  udmSet(record, ZQV_UDM_FLAG_STARTED);
  udmClear(record, ZQV_UDM_FLAG_DONE);
  // The rate text compares Start Time with the wall clock.
  if (setStartTime) hlvContainerSet(record, UDM_TRANSFER_START_TIME, hlvTimeSeconds());
  if (transferSize) hlvContainerSetUint64(record, UDM_TRANSFER_TRANSFER_SIZE, *transferSize);
  return zqvCloudUdmNow();
}

// Has to come before the outcome functions: a failed download takes back the two done flags set
// here, and would keep them if the order were reversed.
void udmToolEnd(HLV_CONTAINER* record) {
  udmClear(record, ZQV_UDM_FLAG_STARTED | ZQV_UDM_FLAG_GRANTED);
  udmSet(record, ZQV_UDM_FLAG_DONE | ZQV_UDM_FLAG_DONE_SENT);
}

namespace {

void finishTimes(HLV_CONTAINER* record, uint32_t begin) {
  hlvContainerSet(record, UDM_TRANSFER_TRANSFER_TIME, zqvCloudUdmNow() - begin);
  hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, uint32_t{ZQV_CLOUD_STATUS_OK});
}

}  // namespace

void udmToolUploadDone(HLV_CONTAINER* record, uint32_t begin, uint64_t bytes, const std::string& transferFile) {
  // Read before the Transfer File field is overwritten below; read later, it would name the
  // uploaded target and the staged file would stay behind.
  std::string staged = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, bytes);
  finishTimes(record, begin);
  hlvContainerSet(record, UDM_TRANSFER_TRANSFER_FILE, transferFile.c_str());
  udmSetState(record, ZQV_UDM_STATE_COMPLETE);
  if (udmHas(record, ZQV_UDM_FLAG_REMOVE_FILE) && !staged.empty()) hlvFileDelete(staged.c_str());
  zqvCloudUdmSendCommand(record, ZQV_UDM_COMMAND_COMPLETE);
}

void udmToolDownloadDone(HLV_CONTAINER* record, uint32_t begin, uint64_t bytes, const std::string* transferFile) {
  finishTimes(record, begin);
  // A null transferFile leaves the path already in the record as it is.
  if (transferFile) hlvContainerSet(record, UDM_TRANSFER_TRANSFER_FILE, transferFile->c_str());
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, bytes);
  // State and flag are written before the record is queued, so it is already marked as waiting for
  // unpacking when the queue receives it.
  udmSetState(record, ZQV_UDM_STATE_DECOMPRESS_WAIT);
  udmSet(record, ZQV_UDM_FLAG_PACK_WAIT);
  zqvCloudUdmQueueDecompress(record);
  zqvCloudUdmSendCommand(record, ZQV_UDM_COMMAND_COMPLETE);
}

// Ends the record without trying another method, which is what sets it apart from udmToolFailed.
// Callers also come here for a failure that has no fallback.
void udmToolCancelled(HLV_CONTAINER* record, bool upload) {
  udmSetState(record, ZQV_UDM_STATE_ERROR);
  hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, uint32_t{ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR});
  zqvCloudUdmSendCommand(record, ZQV_UDM_COMMAND_CANCELLED);
  zqvCloudUdmReportState(record, ZQV_UDM_STATE_ERROR, upload ? 1 : 0, 0);
  zqvCloudUdmCancelTransfer(record, upload ? "Upload error"
                                           : zqvCloudStatusName(ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR));
}

void udmToolFailed(HLV_CONTAINER* record, bool upload, bool keepProtocol, bool warn) {
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, 0);
  if (!upload) udmClear(record, ZQV_UDM_FLAG_DONE | ZQV_UDM_FLAG_DONE_SENT);
  if (warn) {
    std::string host = udmText(record, UDM_TRANSFER_SERVER_HOST);
    zqvCloudLogPrint(upload ? ZQV_CLOUD_CHANNEL_UDM_UPLOAD : ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, HLV_LOG_WARN,
                     "FTP DOWNLOAD ERROR: Server: %s:  Dropping back to backup protocol\n", host.c_str());
  }
  zqvCloudUdmSendCommand(record, ZQV_UDM_COMMAND_FAILED);
  // The protocol is switched before the fallback call below, so that method starts with the new
  // value in the record.
  if (!keepProtocol)
    hlvContainerSet(record, UDM_TRANSFER_PROTOCOL, udmNumber(record, UDM_TRANSFER_FALLBACK_PROTOCOL));
  if (upload)
    zqvCloudUdmUploadFallback(record);
  else
    zqvCloudUdmDownloadFallback(record);
}

bool udmMarkedForDeletion(HLV_CONTAINER* record) { return udmHas(record, ZQV_UDM_FLAG_DELETE); }

namespace {

// Pieces of output into lines: the unfinished line waits in the carry until a
// CR or LF ends it.
void takePiece(UdmToolPieces& pieces, std::string_view piece, const UdmToolLines& lines) {
  if (piece.empty()) return;
  // Set even when the piece ends no line, so the next whole-output event still reports progress.
  pieces.fresh = true;
  size_t first = piece.find_first_of("\r\n");
  if (first == std::string_view::npos) {
    pieces.carry.append(piece);
    return;
  }
  // With "ab" in the carry and the piece "c\r\nde\nfg", first is 1 and last is 5: "abc" goes out,
  // then "\nde" as one text, and "fg" becomes the new carry. The middle part may thus hold several
  // lines, with line ends inside.
  size_t last = piece.find_last_of("\r\n");
  pieces.carry.append(piece.substr(0, first));
  // The carry is empty when the piece opens with a line end and nothing was waiting, for example
  // when CR and LF arrive in separate pieces.
  if (!pieces.carry.empty()) lines(pieces.carry);
  if (last > first + 1) lines(piece.substr(first + 1, last - first - 1));
  pieces.carry.assign(piece.substr(last + 1));
}

// Whole outputs alone: what follows the start of the last unfinished line
// (udmToolRun starts every run at 0), not the gigabytes before it.
std::string_view freshOf(UdmToolRun& run, const char* text) {
  // Needs each text to extend the one before it, since parsed is an offset into the earlier text.
  std::string_view fresh(text + run.parsed);
  size_t lastEnd = fresh.size();
  while (lastEnd && fresh[lastEnd - 1] != '\n' && fresh[lastEnd - 1] != '\r') --lastEnd;
  // Moves only past the last line end. "10%\n20" is returned whole but parsed becomes 4, so when
  // "10%\n20%\n" follows, "20%\n" is returned and parsed becomes 8. Without any line end the
  // offset stays put.
  run.parsed += lastEnd;
  return fresh;
}

}  // namespace

bool udmToolRead(UdmToolRun& run, int kind, pid_t pid, const char* text, const UdmToolLines& lines) {
  if (kind == HLV_PROCESS_STARTED && pid > 0) hlvContainerSet(run.record, UDM_TRANSFER_PROCESS_ID, uint32_t(pid));
  // Stands before the test for text, so that calls without text also end the tool of a deleted
  // record.
  if (pid > 0 && udmMarkedForDeletion(run.record)) ProcessKillTree(pid);
  if (!text) return false;
  UdmToolPieces& pieces = run.pieces;
  switch (kind) {
    case HLV_PROCESS_COMMAND:
      pieces.command = text;
      // A separate flag, because an empty command line is still a command line and must switch
      // reading to the pieces.
      pieces.commandSeen = true;
      return false;
    case HLV_PROCESS_CHUNK:
      if (!pieces.commandSeen) return false;  // the whole outputs are read instead
      if (!pieces.reading) {
        pieces.reading = true;
        // The whole output starts with the runner's header; a whole output
        // before the first piece has already been read (it held the header).
        if (run.parsed == 0) takePiece(pieces, hlvProcessOutputHeader(pieces.command), lines);
      }
      takePiece(pieces, text, lines);
      return false;
    case HLV_PROCESS_OUTPUT: {
      if (pieces.reading) {
        // The carry is handed out but not emptied, so the same line comes again once it is
        // complete. Whatever lines does must bear seeing a line twice, first cut short and then
        // whole.
        if (!pieces.carry.empty()) lines(pieces.carry);
        bool fresh = pieces.fresh || !pieces.carry.empty();
        pieces.fresh = false;
        return fresh;
      }
      std::string_view fresh = freshOf(run, text);
      if (fresh.empty()) return false;
      // The callback gets one text with line ends inside it, and perhaps an unfinished line last.
      lines(fresh);
      return true;
    }
    default:
      return false;
  }
}

int udmToolRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               HLV_PROCESS_CALLBACK callback, UdmToolRun* run, std::string* output) {
  // These arrays only borrow the strings' characters, so argv and environment must stay unchanged
  // until the process has ended. Each array is closed by a null pointer.
  std::vector<const char*> args, env;
  for (const std::string& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  for (const std::string& e : environment) env.push_back(e.c_str());
  env.push_back(nullptr);
  // Offsets and pieces of an earlier run would not fit the new output, so one UdmToolRun can serve
  // several runs. The record in it is not touched: the caller sets it beforehand.
  run->parsed = 0;
  run->pieces = {};
  char* captured = nullptr;
  size_t length = 0;
  // The copy of the whole output is made only for a caller that keeps it.
  int code = ProcessRunCaptureArgv(args.data(), output ? &captured : nullptr, output ? &length : nullptr,
                                   env.data(), callback, run);
  // The length is passed along, so zero bytes in the output do not cut it short. When nothing was
  // captured the caller gets an empty string, not the output of an earlier run.
  if (output) output->assign(captured ? captured : "", captured ? length : 0);
  if (captured) hlvFree(captured);
  return code;
}

void udmToolStoreOutput(HLV_CONTAINER* record, const std::string& output) {
  hlvContainerCompressSet(record, UDM_TRANSFER_TOOL_OUTPUT, output.data(), output.size());
}

bool udmIsToolNumber(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // At most 12 digits pass. "100m" has 3 digits and one unit letter and is accepted, while
  // "100mb", "m" and "" are refused.
  if (digits == 0 || digits > 12) return false;
  if (digits == text.size()) return true;
  return digits + 1 == text.size() && std::strchr("kKmMgG", text[digits]) != nullptr;
}

bool udmIsToolWord(std::string_view text) {
  if (text.empty() || text.front() == '-') return false;
  // Bytes from 0x80 up pass, so UTF-8 names are accepted, and so are spaces. Without the cast
  // those bytes would be negative where char is signed and count as control characters.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool udmIsToolHost(std::string_view text) {
  if (text.empty() || text.front() == '-') return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(".-:[]", c)) return false;
  return true;
}

void udmToolLog(bool upload, int level, const std::string& text) {
  // The text goes in as an argument, not as the format, because tool output and server names may
  // hold percent signs.
  zqvCloudLogPrint(upload ? ZQV_CLOUD_CHANNEL_UDM_UPLOAD : ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, level, "%s\n",
                   text.c_str());
}

std::string udmToolLocalFile(const std::string& folder, const std::string& serverName) {
  // The suffix is added before the check, so the name that is tested is exactly the one created.
  std::string name = udmLastComponent(serverName) + kUdmToolPartialSuffix;
  if (hlvConfinedCheckName(name) != HLV_CONFINED_OK) return "";
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(folder.c_str(), 1, &root) != HLV_CONFINED_OK) return "";
  hlvConfinedRootPtr owner(root);
  // The tool writes the file by its path: make sure that path is a plain
  // file of the folder now, not a link that points elsewhere, and empty:
  // what an earlier run left is not resumed.
  int fd = -1;
  // Opened only to create or empty the file. The descriptor is closed at once, since the tool
  // opens the path itself.
  if (hlvConfinedOpenFile(root, name, HLV_CONFINED_WRITE, &fd) != HLV_CONFINED_OK) return "";
  ::close(fd);
  return folder + "/" + name;
}

std::string udmToolTakeLocal(const std::string& folder, const std::string& partial) {
  std::string from = udmLastComponent(partial);
  const size_t suffix = std::char_traits<char>::length(kUdmToolPartialSuffix);
  // Only a name made by udmToolLocalFile is taken: "a.zip.vantrel-partial" becomes "a.zip". A name
  // that is nothing but the suffix is refused, as no final name would remain.
  if (from.size() <= suffix || from.compare(from.size() - suffix, suffix, kUdmToolPartialSuffix) != 0) return "";
  std::string name = from.substr(0, from.size() - suffix);
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(folder.c_str(), 0, &root) != HLV_CONFINED_OK) return "";
  hlvConfinedRootPtr owner(root);
  if (hlvConfinedRename(root, from, name) != HLV_CONFINED_OK) {
    // A partial file that cannot take its final name is of no use to the caller, who gets only the
    // empty result.
    hlvConfinedRemove(root, from);
    return "";
  }
  return folder + "/" + name;
}

std::string udmToolWrittenFile(const std::string& folder, const std::string& serverName) {
  std::string name = udmLastComponent(serverName);
  if (hlvConfinedCheckName(name) != HLV_CONFINED_OK) return "";
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(folder.c_str(), 0, &root) != HLV_CONFINED_OK) return "";
  hlvConfinedRootPtr owner(root);
  struct stat info {};
  // A folder under that name counts as not written, just like a missing file.
  if (hlvConfinedStat(root, name, &info) != HLV_CONFINED_OK || !S_ISREG(info.st_mode)) return "";
  return folder + "/" + name;
}

void udmToolRemoveLocal(const std::string& folder, const std::string& localFile) {
  // udmToolLocalFile returns an empty path when it refuses a name, so callers can clean up without
  // testing for that first.
  if (localFile.empty()) return;
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(folder.c_str(), 0, &root) != HLV_CONFINED_OK) return;
  hlvConfinedRootPtr owner(root);
  hlvConfinedRemove(root, udmLastComponent(localFile));
}
