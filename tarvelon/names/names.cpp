#include "tarvelon/names/names.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace {

struct NameRow {
  uint32_t value;
  const char* name;
};

// One enumeration: its range, its named values and the text for values
// outside the range.
struct NameTable {
  uint32_t first;
  uint32_t last;
  std::initializer_list<NameRow> rows;
  const char* outside;
};

// Decimal texts of the values that some enumerations leave unnamed.
constexpr size_t kPlaceholderCount = 32;
constexpr auto kPlaceholders = [] {
  std::array<std::array<char, 3>, kPlaceholderCount> texts{};
  for (size_t value = 0; value < kPlaceholderCount; ++value) {
    if (value < 10) {
      texts[value] = {static_cast<char>('0' + value), 0, 0};
    } else {
      texts[value] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10), 0};
    }
  }
  return texts;
}();

const char* lookup(const NameTable& table, uint32_t value) {
  if (value < table.first || value > table.last) return table.outside;
  for (const NameRow& row : table.rows)
    if (row.value == value) return row.name;
  return value < kPlaceholderCount ? kPlaceholders[value].data() : table.outside;
}

// A dense enumeration that starts at first and names every value.
template <size_t N>
const char* lookupDense(const char* const (&names)[N], uint32_t first, uint32_t value,
                        const char* outside) {
  if (value < first || value - first >= N) return outside;
  return names[value - first];
}

}  // namespace

const char* jobStateName(uint32_t state) {
  static const char* const names[] = {
      "Preparing ...", "Uploading  ...", "Syncing project folder ...",
      "Waiting in compression queue ...", "Compressing project folder ...", "Upload ready ...",
      "Uploading project ...", "Decompression queue ...", "Decompressing ...", "Render queue",
      "Render queue error", "Ready for download", "Waiting to compress images ...",
      "Compressing images ...", "Image Download pending ...", "Downloading images...",
      "Image download complete ...", "Downloading video...", "Download video done...",
      "Finished"};
  return lookupDense(names, 0, state, "?");
}

const char* jobSyncStateName(uint32_t state) {
  static const char* const names[] = {
      "None", "Scannling list", "Hashing sync list", "Server sync check", "Packing files",
      "Transferring packed files", "Transferring files", "Slice download started",
      "Slice download progress", "Slice download complete", "Job download started",
      "Job download progress", "Job download complete"};
  return lookupDense(names, 0, state, "?");
}

const char* sliceStateName(uint32_t state) {
  static const char* const names[] = {
      "Other", "Queued", "Rendering", "Error", "Missing Images", "Ready for download",
      "Download pending", "Downloading ...", "Download error ...", "Download complete"};
  return lookupDense(names, 0, state, "?");
}

// The service names its render states itself; the job queue needs these four
// to tell the user what the render is doing.
const char* renderStateName(uint32_t state) {
  static const NameTable table = {
      0, 13, {{1, "Error"}, {2, "Rendering"}, {3, "Suspended"}, {7, "Done"}}, "?"};
  return lookup(table, state);
}

const char* completionStatusName(uint32_t status) {
  static const NameTable table = {1, 19, {{1, "SUCCESS"}, {2, "CANCELLED"}}, "?"};
  return lookup(table, status);
}

const char* jobEventTypeName(uint32_t type) {
  static const NameTable table = {
      0, 30, {{0, "SUBMIT"}, {1, "QUEUED FOR COMPRESSION"}, {30, "FATAL"}}, "?"};
  return lookup(table, type);
}

const char* deliveryMethodName(uint32_t method) {
  static const char* const names[] = {
      "On Job Completion", "On Frame Completion", "Upload to FTP Server",
      "Upload to FTP Server Encrypted", "Download from FTP server",
      "Download from FTP server Encrypted", "Video From Image Sequence Only", "Manual Download",
      "No Download", "Email Notify"};
  return lookupDense(names, 0, method, "?");
}

const char* deliveryMethodKey(uint32_t method) {
  static const char* const keys[] = {
      "job", "frame", "ftpUpload", "ftpUploadEncrypt", "ftpDownload", "ftpDownloadEncrypt",
      "videoOnly", "manual", "none", "emailNotify"};
  return lookupDense(keys, 0, method, "?");
}

const char* leaseTypeName(uint32_t type) {
  static const char* const names[] = {"ON-DEMAND", "RESERVED"};
  return lookupDense(names, 0, type, "???");
}

const char* renderFarmStateName(uint32_t state) {
  static const char* const names[] = {
      "ONLINE", "FARM BUSY PREVENT", "FARM BUSY ALLOW", "RENDER FARM UPGRADE",
      "RENDER FARM MAINTANANCE", "OFFLINE OTHER"};
  return lookupDense(names, 1, state, "?");
}

const char* benchmarkTypeName(uint32_t type) {
  static const NameTable table = {1, 23, {{1, "PPI"}, {2, "GPI"}}, "??"};
  return lookup(table, type);
}

const char* gpuRendererName(uint32_t renderer) {
  static const char* const names[] = {
      "NONE", "REDSHIFT", "IRAY", "OCTANE", "PRORENDER", "CYCLES", "FURRYBALL",
      "THEA", "CYCLES4D", "FSTORM", "ARNOLD", "KRAY", "EEVEE", "VRAY"};
  return lookupDense(names, 0, renderer, "??");
}

const char* rendererName(uint32_t renderer) {
  static const char* const names[] = {
      "MentalRay", "Software", "V-Ray", "Blender", "3dsmax", "Lightwave",
      "Terragen", "Modo", "Maya", "Cinema4d", "Arnold"};
  return lookupDense(names, 1, renderer, "???");
}

const char* analysisStateName(uint32_t state) {
  static const char* const names[] = {
      "UPLOADING", "QUEUED", "ANALYSING", "JOB READY", "ERROR", "CLIENT_NOT_LOGGED_IN",
      "PROCESSING_SCENE"};
  return lookupDense(names, 1, state, "??");
}

const char* eventLevelName(uint32_t level) {
  static const char* const names[] = {"None", "Info", "Warning", "Error", "Alert"};
  return lookupDense(names, 0, level, "??");
}

const char* activityTypeName(uint32_t type) {
  static const char* const names[] = {
      "KSN LOGIN", "KSN LOGOUT", "JOB SUBMIT", "JOB CANCEL", "PROJECT UPLOAD",
      "RENDER DOWNLOAD", "DOWNLOAD ABORT", "USER CREATE", "USER REMOVE", "LEASE CREATE",
      "SYNC ABORT", "SYNC CLONE", "SYNC COMPLETE", "SYNC REMOVE", "SYNC CANCELED",
      "LEASE REMOVE", "WEB LOGIN", "WEB LOGOUT", "WEB FAILED LOGIN", "JOB COMPLETE",
      "ARCHIVED JOB REMOVED"};
  return lookupDense(names, 0, type, "?");
}

const char* activityLevelName(uint32_t level) {
  static const char* const names[] = {"INFO", "WARN"};
  return lookupDense(names, 0, level, "?");
}

const char* tqErrorName(uint32_t result) {
  static const char* const names[] = {
      "SUCCESS", "AUTHENTICATION", "WRITE ERROR", "READ ERROR", "MKDIR ERROR", "INTERNAL ERROR"};
  return lookupDense(names, 1, result, "?");
}

const char* pluginStateName(uint32_t state) {
  static const char* const names[] = {"<unknown>", "NOT INSTALLED", "NEEDS_UPDATE", "INSTALLED"};
  return lookupDense(names, 0, state, "??");
}

const char* syncStateName(uint32_t state) {
  static const char* const names[] = {
      "SYNCED", "SYNCING...", "CLONING...", "DELTA...", "PATCHING...", "REMOVING..."};
  return lookupDense(names, 0, state, "?");
}

const char* syncTransferStateName(uint32_t state) {
  static const char* const names[] = {
      "NONE", "COMPRESS WAIT", "COMPRESSING", "UPLOAD WAIT", "UPLOADING", "DECOMPRESS WAIT",
      "DECOMPRESSING", "COMPLETE"};
  return lookupDense(names, 0, state, "?");
}

const char* nodeStateName(uint32_t state) {
  static const char* const names[] = {
      "Offline", "Starting...", "Idle", "Rendering", "Locked", "Offline", "Dormant",
      "Not Responding", "Multiple IP Detection", "Shutting down..."};
  return lookupDense(names, 0, state, "???");
}

const char* nodeHealthName(uint32_t health) {
  static const char* const names[] = {
      "-", "Needs Attention", "Software Issue", "Hardware Issue", "Software Issue"};
  return lookupDense(names, 0, health, "???");
}

const char* resourceTypeName(uint32_t kind) {
  static const char* const names[] = {"RESOURCE", "PLUGIN"};
  return lookupDense(names, 0, kind, "??");
}

const char* transferSessionStateName(uint32_t state) {
  static const char* const names[] = {"AUTHENTICATING", "ACTIVE", "QUEUED"};
  return lookupDense(names, 1, state, "?");
}

const char* ftpProfileTypeName(uint32_t type) {
  static const char* const names[] = {"NETCOPY", "SCP", "SFTP", "FTP"};
  return lookupDense(names, 1, type, "?");
}

const char* xportTypeName(uint32_t type) {
  static const char* const names[] = {
      "NONE", "AWS_AUTO", "AWS_S3", "AWS_S3_ACCELERATED", "PVX", "QUIC"};
  return lookupDense(names, 0, type, "??");
}

const char* transferTypeName(uint32_t type) {
  static const char* const names[] = {
      "NONE", "PROJECT", "SLICE", "FILE", "DIR", "JOB", "ANALYSYS ASSETS"};
  return lookupDense(names, 0, type, "??");
}

// States 6 to 12, 15 and 16 belong to the server and are named by it.
const char* udmStateName(uint32_t state) {
  static const NameTable table = {0,
                                  20,
                                  {{0, "QUEUED"},
                                   {1, "CLIENT COMPRESS WAIT"},
                                   {2, "CLIENT COMPRESSING"},
                                   {3, "CLIENT ENCRYPTING"},
                                   {4, "UPLOAD READY"},
                                   {5, "UPLOADING"},
                                   {13, "DOWNLOAD READY"},
                                   {14, "DOWNLOADING"},
                                   {17, "CLIENT DECOMPRESS WAIT"},
                                   {18, "CLIENT DECOMPRESSING"},
                                   {19, "ERROR"},
                                   {20, "COMPLETE"}},
                                  "?"};
  return lookup(table, state);
}

const char* udmAdmissionReasonName(uint32_t reason) {
  static const char* const names[] = {
      "NONE", "STUDIO_LIMIT_REACHE", "PING_THRESHOLD_EXCEEDED", "SERVER_LIMIT_REACHED",
      "ZERO_FILE_SIZE", "MISSING_FILE", "NOTHING_TO_TRANSFER", "SERVER_RETURNS_NOT_OK",
      "SERVER_CONNECTION_ERROR"};
  return lookupDense(names, 0, reason, "??");
}

const char* udmTransferTypeName(uint32_t type) {
  static const char* const names[] = {
      "FILES", "JOB UPLOAD", "JOB IMAGES", "SLICE IMAGES", "JOB VIDEO", "SYNC CLONE",
      "SYNC SIGNATURE", "SYNC DELTA"};
  return lookupDense(names, 0, type, "?");
}

const char* udmSyncOpName(uint32_t op) {
  static const char* const names[] = {
      "INIT", "UPLOAD_LIST", "UPLOAD", "DOWNLOAD_LIST", "DOWNLOAD_DIR", "DOWNLOAD_FILE",
      "REMOVE_LIST", "CLEANUP", "COMPLETE", "RENAME_LIST", "CHECK_LIST", "UPLOAD_FILE",
      "UPLOAD_CRC", "UPLOAD_NONE", "UPLOAD_PACK_FILE"};
  return lookupDense(names, 0, op, "?");
}

const char* asperaChecksumName(uint32_t checksum) {
  static const char* const names[] = {"none", "md5", "sha1", "sha-512", "sha-384", "sha-256"};
  return lookupDense(names, 0, checksum, "??");
}

const char* asperaCipherName(uint32_t cipher) {
  static const char* const names[] = {"none", "aes128", "aes192", "aes256"};
  return lookupDense(names, 0, cipher, "??");
}

const char* asperaPolicyName(uint32_t policy) {
  static const char* const names[] = {"fixed", "high", "fair", "low"};
  return lookupDense(names, 0, policy, "??");
}
