// Packing before an upload and unpacking after a download: the dispatcher
// that hands waiting records to packing and unpacking threads within the
// server's limit, and the two thread bodies.
//
// kxd, the service's packing tool, lives in the configuration folder and is
// run with an argument vector (no shell):
//   pack a folder     kxd --zip <folder> --outputFile <archive>
//   unpack a pack     kxd --unPack <file> --outputFolder <target>
//                         --username <UID> --miscValue <2 with option 0x2, else 3>
//   unpack a tar      kxd --unZip <file> --outputFolder <folder>
// An exit code other than 0 is a failure, like a tool that cannot start.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/events.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/thread.h"
#include "halvex/crypto/crypto.h"
#include "halvex/files/confined.h"
#include "halvex/files/files.h"
#include "halvex/kit/chilkat/compress.h"
#include "halvex/platform/process/process.h"
#include "halvex/core/stop.h"

namespace {

constexpr uint32_t kEventCompressingFailure = 6;

struct PackStage {
  bool upload;
  uint32_t waitState;  // the state a waiting record is in
  uint32_t runState;   // the state while its thread runs
  const char* threadName;
  HLV_THREAD_PROC thread;
};
constexpr PackStage kCompress = {true, ZQV_UDM_STATE_COMPRESS_WAIT, ZQV_UDM_STATE_COMPRESSING,
                                 "UDM_CLIENT_COMPRESS_THREAD", zqvCloudUdmCompressThread};
constexpr PackStage kDecompress = {false, ZQV_UDM_STATE_DECOMPRESS_WAIT, ZQV_UDM_STATE_DECOMPRESSING,
                                   "UDM_CLIENT_DECOMPRESS_THREAD", zqvCloudUdmDecompressThread};

void log(ZQV_CLOUD_CHANNEL channel, int level, const char* format, const std::string& a,
         const std::string& b = "") {
  zqvCloudLogPrint(channel, level, format, a.c_str(), b.c_str());
}

size_t packingCount(HLV_LIST* list) {
  size_t running = 0;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(list)) return 0;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos)))
    running += udmHas(record, ZQV_UDM_FLAG_PACKING);
  hlvListUnlock(list);
  return running;
}

// Hands at most one waiting record to a thread, within the limit its
// server set (Max Client Comp Tasks) on the records of that direction that
// are packing now. The record leaves the waiting list, and takes flag 0x80,
// under the list's lock.
void zqvCloudUdmCompressDispatch(HLV_LIST* main, HLV_LIST* waiting, const PackStage& stage) {
  size_t running = packingCount(main);
  if (_zqvCloudUdm().stopping) return;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(waiting)) return;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(waiting, &pos))) {
    if (udmHas(record, ZQV_UDM_FLAG_DELETE)) {
      udmClear(record, ZQV_UDM_FLAG_PACK_WAIT);
      hlvListRemoveCurrent(waiting, &pos);
      continue;
    }
    if (running >= udmNumber(record, UDM_TRANSFER_MAX_CLIENT_COMP_TASKS)) break;
    hlvListRemoveCurrent(waiting, &pos);
    if (udmState(record) != stage.waitState) {
      // Nothing to pack: it only leaves the list.
      udmClear(record, ZQV_UDM_FLAG_PACK_WAIT);
      continue;
    }
    udmSet(record, ZQV_UDM_FLAG_PACKING);
    udmSetState(record, stage.runState);
    if (hlvThreadStart(stage.threadName, stage.thread, record) != 0) {
      udmSetState(record, stage.waitState);
      udmClear(record, ZQV_UDM_FLAG_PACKING);
      hlvListAddHead(waiting, record);
    }
    break;
  }
  hlvListUnlock(waiting);
}

std::string kxdPath() { return zqvCloudConfigPath() + "/kxd"; }

std::string commandText(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
  return text;
}

// The tool's exit code; -1 when it could not start.
int runKxd(const std::vector<std::string>& arguments, HLV_CONTAINER* record, ZQV_CLOUD_CHANNEL channel) {
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  char* output = nullptr;
  int code = ProcessRunCaptureArgv(argv.data(), &output, nullptr, nullptr,
                                   [](int kind, pid_t pid, const char*, void* arg) {
                                     // A cancel ends the tool through the record's Process ID.
                                     if (kind == HLV_PROCESS_STARTED)
                                       hlvContainerSet(static_cast<HLV_CONTAINER*>(arg), UDM_TRANSFER_PROCESS_ID,
                                                       static_cast<uint32_t>(pid));
                                   },
                                   record);
  hlvContainerSet(record, UDM_TRANSFER_PROCESS_ID, 0u);
  if (code != 0 && output) zqvCloudLogPrint(channel, HLV_LOG_ERROR, "%s", output);
  if (output) hlvFree(output);
  return code;
}

// ---------------------------------------------------------------------------
// Packing an upload

struct Packing {
  HLV_CONTAINER* record;
  std::string temp;
  std::string name;  // the name built so far, in the temporary folder
  std::string goOn;  // the file that travels on
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_OK;
  std::string path(const std::string& suffix) const { return temp + "/" + name + suffix; }
};

void reportWorking(HLV_CONTAINER* record, uint32_t state) { zqvCloudUdmReportState(record, state, 0, 0); }

void compressingFailed(const std::string& source) {
  zqvCloudPostEventMessage(kEventCompressingFailure, "Compressing Failure", 0, "Compressing '%s' ....",
                           source.c_str());
}

void packFolder(Packing& p, const std::string& source) {
  reportWorking(p.record, ZQV_UDM_STATE_COMPRESSING);
  p.name += ".tar.gz";
  std::string archive = p.path("");
  hlvContainerSet(p.record, UDM_TRANSFER_COMPRESSION_FILE, archive.c_str());
  std::vector<std::string> command = {kxdPath(), "--zip", source, "--outputFile", archive};
  log(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, HLV_LOG_INFO, "Compression command: '%s'\n", commandText(command));
  int code = runKxd(command, p.record, ZQV_CLOUD_CHANNEL_UDM_UPLOAD);
  if (code != 0 || hlvFileSize64(archive.c_str()) < 0) {
    log(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, HLV_LOG_ERROR, "Compression of '%s' failed (exit code %s)\n", source,
        std::to_string(code));
    compressingFailed(source);
    hlvFileDelete(archive.c_str());
    p.status = ZQV_CLOUD_STATUS_LOCAL_COMPRESSION_ERROR;
    return;
  }
  udmSet(p.record, ZQV_UDM_FLAG_REMOVE_FILE);
  p.goOn = archive;
}

void compressFile(Packing& p, const std::string& source) {
  if ((udmOptions(p.record) & ZQV_UDM_OPTION_NO_COMPRESS) || udmContains(source, ".gz") ||
      udmContains(source, ".zip") || udmContains(source, ".pack"))
    return;
  reportWorking(p.record, ZQV_UDM_STATE_COMPRESSING);
  p.name += ".gz";
  std::string compressed = p.path("");
  if (!hlvChilkatFileCompress(source.c_str(), compressed.c_str())) {
    log(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, HLV_LOG_ERROR, "Compression of '%s' failed\n", source);
    p.status = ZQV_CLOUD_STATUS_LOCAL_COMPRESSION_ERROR;
    return;
  }
  hlvContainerSetUint64(p.record, UDM_TRANSFER_TRANSFER_SIZE,
                        static_cast<uint64_t>(std::max<int64_t>(hlvFileSize64(compressed.c_str()), 0)));
  udmSet(p.record, ZQV_UDM_FLAG_REMOVE_FILE);
  p.goOn = compressed;
}

void encrypt(Packing& p) {
  if ((udmOptions(p.record) & ZQV_UDM_OPTION_NO_ENCRYPT) || udmContains(p.goOn, ".enc")) return;
  reportWorking(p.record, ZQV_UDM_STATE_ENCRYPTING);
  std::string encrypted = p.path(".enc");
  std::string passphrase = udmText(p.record, UDM_TRANSFER_TRANSFER_PASSPHRASE);
  if (passphrase.empty() || !hlvEncryptFile(p.goOn.c_str(), encrypted.c_str(), passphrase.c_str())) {
    log(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, HLV_LOG_ERROR, "Encryption of '%s' failed\n", p.goOn);
    p.status = ZQV_CLOUD_STATUS_LOCAL_ENCRYPTION_ERROR;
    return;
  }
  if (udmHas(p.record, ZQV_UDM_FLAG_REMOVE_FILE)) hlvFileDelete(p.goOn.c_str());
  hlvContainerSetUint64(p.record, UDM_TRANSFER_TRANSFER_SIZE,
                        static_cast<uint64_t>(std::max<int64_t>(hlvFileSize64(encrypted.c_str()), 0)));
  udmSet(p.record, ZQV_UDM_FLAG_REMOVE_FILE);
  p.goOn = encrypted;
}

// ---------------------------------------------------------------------------
// Unpacking a download

struct Unpacking {
  HLV_CONTAINER* record;
  std::string file;    // the local file the download wrote, then each step's result
  std::string target;  // Target Path
  std::string serverName;  // last component of the server's Source Path
  hlvConfinedRootPtr root;
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_OK;
  bool failed() const { return status != ZQV_CLOUD_STATUS_OK; }
};

bool present(const std::string& path) { return hlvFileAccess(path.c_str(), 0) == 0; }

std::string without(std::string text, const std::string& part) {
  for (size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
  return text;
}

bool openRoot(Unpacking& u) {
  if (u.root) return true;
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(u.target.c_str(), 1, &root) != HLV_CONFINED_OK) return false;
  u.root.reset(root);
  return true;
}

// Writes below the Target Path under a name that a server chose: the bytes
// go to a name of ours first, which then takes the server's name through
// the confined helper (no link, no "..", nothing outside the folder).
bool writeBelowTarget(Unpacking& u, const std::string& name,
                      const std::function<bool(const std::string& path)>& write) {
  if (hlvConfinedCheckName(name) != HLV_CONFINED_OK || !openRoot(u)) {
    hlvLogError("UDM: refused to write '%s' below '%s'\n", name.c_str(), u.target.c_str());
    return false;
  }
  CStore store;
  std::string partial = std::string(".udm-") + hlvRandomHex(6, &store) + ".partial";
  std::string path = hlvConfinedJoin(u.target, partial);
  if (!write(path)) {
    hlvFileDelete(path.c_str());
    return false;
  }
  if (hlvConfinedRename(u.root.get(), partial, name) != HLV_CONFINED_OK) {
    hlvFileDelete(path.c_str());
    return false;
  }
  u.file = hlvConfinedJoin(u.target, name);
  return true;
}

// Deletes a file a step has consumed, flushing open streams first.
void consumed(const std::string& file, HLV_SETTING_ID wait) {
  std::fflush(nullptr);
  hlvFileDeleteWait(file.c_str(), udmSetting(wait));
}

void decrypt(Unpacking& u) {
  if (!present(u.file) || !udmContains(u.file, ".enc")) return;
  std::string encrypted = u.file;
  std::string passphrase = udmText(u.record, UDM_TRANSFER_TRANSFER_PASSPHRASE);
  bool ok = writeBelowTarget(u, without(udmLastComponent(encrypted), ".enc"), [&](const std::string& path) {
    return !passphrase.empty() && hlvDecryptFile(encrypted.c_str(), path.c_str(), passphrase.c_str());
  });
  if (!ok) {
    log(ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, HLV_LOG_ERROR, "Decryption of '%s' failed: the file is kept\n", encrypted);
    u.status = ZQV_CLOUD_STATUS_LOCAL_ENCRYPTION_ERROR;
    return;
  }
  consumed(encrypted, HLV_SETTING_UDM_DELETE_WAIT_SECONDS);
}

void unpackWithKxd(Unpacking& u, const std::vector<std::string>& command, HLV_SETTING_ID wait) {
  int code = runKxd(command, u.record, ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD);
  if (code != 0) {
    log(ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, HLV_LOG_ERROR, "Unpacking '%s' failed (exit code %s): the file is kept\n",
        u.file, std::to_string(code));
    u.status = ZQV_CLOUD_STATUS_LOCAL_COMPRESSION_ERROR;
    return;
  }
  consumed(u.file, wait);
}

void unpackPack(Unpacking& u) {
  if (u.failed() || !present(u.file) || !udmContains(u.file, ".pack")) return;
  bool toTarget = udmOptions(u.record) & ZQV_UDM_OPTION_UNTAR_TO_TARGET;
  unpackWithKxd(u,
                {kxdPath(), "--unPack", u.file, "--outputFolder", u.target, "--username",
                 udmText(u.record, UDM_TRANSFER_UID), "--miscValue", toTarget ? "2" : "3"},
                HLV_SETTING_UDM_PACK_DELETE_WAIT_SECONDS);
}

void unpackTar(Unpacking& u) {
  if (u.failed() || !present(u.file) || !(udmContains(u.file, ".tar.gz") || udmContains(u.file, ".tar"))) return;
  std::string folder = u.target;
  if (!(udmOptions(u.record) & ZQV_UDM_OPTION_UNTAR_TO_TARGET)) {
    // The archive unpacks into a folder of the server's name.
    if (hlvConfinedCheckName(u.serverName) != HLV_CONFINED_OK || !openRoot(u) ||
        hlvConfinedMakeFolders(u.root.get(), u.serverName) != HLV_CONFINED_OK) {
      hlvLogError("UDM: refused to unpack into '%s' below '%s'\n", u.serverName.c_str(), u.target.c_str());
      u.status = ZQV_CLOUD_STATUS_LOCAL_COMPRESSION_ERROR;
      return;
    }
    folder = hlvConfinedJoin(u.target, u.serverName);
  } else if (!hlvPathCreate(folder.c_str())) {
    u.status = ZQV_CLOUD_STATUS_LOCAL_COMPRESSION_ERROR;
    return;
  }
  unpackWithKxd(u, {kxdPath(), "--unZip", u.file, "--outputFolder", folder},
                HLV_SETTING_UDM_DELETE_WAIT_SECONDS);
}

void gunzip(Unpacking& u) {
  if (u.failed() || !present(u.file) || !udmContains(u.file, ".gz")) return;
  std::string compressed = u.file;
  // Never more than the record announced for the file (nor the setting's
  // bound): a farm's small file may inflate without end.
  uint64_t limit = static_cast<uint64_t>(std::max<int64_t>(hlvSettingInt(HLV_SETTING_UDM_UNPACK_MAX_BYTES), 0));
  if (uint64_t announced = hlvContainerGetUint64(u.record, UDM_TRANSFER_SOURCE_SIZE)) limit = std::min(limit, announced);
  if (!writeBelowTarget(u, without(u.serverName, ".gz"), [&](const std::string& path) {
        return hlvChilkatFileDecompressLimited(compressed.c_str(), path.c_str(), limit) != 0;
      })) {
    log(ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, HLV_LOG_ERROR, "Decompression of '%s' failed: the file is kept\n",
        compressed);
    u.status = ZQV_CLOUD_STATUS_LOCAL_COMPRESSION_ERROR;
    return;
  }
  consumed(compressed, HLV_SETTING_UDM_DELETE_WAIT_SECONDS);
}

}  // namespace

void* zqvCloudUdmCompDecompThread(void*) {
  ZQV_UDM_CLIENT& c = _zqvCloudUdm();
  while (!hlvStopRequested()) {
    zqvCloudUdmCompressDispatch(c.downloads, c.decompression, kDecompress);
    zqvCloudUdmCompressDispatch(c.uploads, c.compression, kCompress);
    bool waiting = hlvListCount(c.decompression) || hlvListCount(c.compression);
    hlvSleepUnlessStopped(udmSetting(waiting ? HLV_SETTING_UDM_PACK_BUSY_MS : HLV_SETTING_UDM_PACK_IDLE_MS, 1));
  }
  return nullptr;
}

void zqvCloudUdmQueueDecompress(HLV_CONTAINER* record) {
  if (record) hlvListAdd(_zqvCloudUdm().decompression, record);
}

void* zqvCloudUdmCompressThread(void* argument) {
  auto* record = static_cast<HLV_CONTAINER*>(argument);
  CStore store;
  Packing p{record, zqvCloudUdmClientTempPath(),
            std::string("CCMP-") + hlvRandomHex(6, &store) + "-" + hlvRandomHex(6, &store), ""};
  udmClear(record, ZQV_UDM_FLAG_REMOVE_FILE);
  std::string source = udmText(record, UDM_TRANSFER_SOURCE_PATH);
  p.goOn = source;
  if (hlvIsDirectory(source.c_str()))
    packFolder(p, source);
  else
    compressFile(p, source);
  // After a failed step the source stays the Transfer File and is not
  // encrypted: the record ends in State 19.
  if (p.status == ZQV_CLOUD_STATUS_OK) encrypt(p);
  hlvContainerSet(record, UDM_TRANSFER_TRANSFER_FILE, p.goOn.c_str());
  int64_t size = hlvFileSize64(p.goOn.c_str());
  if (size >= 0) {
    hlvContainerSetUint64(record, UDM_TRANSFER_TRANSFER_SIZE, static_cast<uint64_t>(size));
  } else if (p.status == ZQV_CLOUD_STATUS_OK) {
    zqvCloudUdmCancelTransfer(record, "Source compression error.");
    p.status = ZQV_CLOUD_STATUS_LOCAL_COMPRESSION_ERROR;
  }
  bool ok = p.status == ZQV_CLOUD_STATUS_OK;
  if (!ok) hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, uint32_t{p.status});
  // The server hears the state before admission may find the record in it.
  zqvCloudUdmReportState(record, ok ? ZQV_UDM_STATE_UPLOAD_READY : ZQV_UDM_STATE_ERROR, 0,
                         hlvContainerGetUint64(record, UDM_TRANSFER_TRANSFER_SIZE));
  if (!udmHas(record, ZQV_UDM_FLAG_DELETE)) udmSetState(record, ok ? ZQV_UDM_STATE_UPLOAD_READY : ZQV_UDM_STATE_ERROR);
  // The last touch: from here on the record may be admitted or finished.
  udmClear(record, ZQV_UDM_FLAG_PACKING | ZQV_UDM_FLAG_PACK_WAIT);
  return nullptr;
}

void* zqvCloudUdmDecompressThread(void* argument) {
  auto* record = static_cast<HLV_CONTAINER*>(argument);
  Unpacking u{record, udmText(record, UDM_TRANSFER_TRANSFER_FILE), udmText(record, UDM_TRANSFER_TARGET_PATH),
              udmLastComponent(udmText(record, UDM_TRANSFER_SOURCE_PATH)), nullptr};
  decrypt(u);
  unpackPack(u);
  unpackTar(u);
  gunzip(u);
  if (u.failed()) {
    // The received file stays where it is for the user to look at.
    hlvContainerSet(record, UDM_TRANSFER_TRANSFER_FILE, u.file.c_str());
    hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, uint32_t{u.status});
    zqvCloudUdmReportState(record, ZQV_UDM_STATE_ERROR, 0, 0);
    udmSetState(record, ZQV_UDM_STATE_ERROR);
  } else {
    udmSetState(record, ZQV_UDM_STATE_COMPLETE);
  }
  udmClear(record, ZQV_UDM_FLAG_PACKING | ZQV_UDM_FLAG_PACK_WAIT);
  return nullptr;
}
