// External delivery methods: the record's Protocol names an outside tool
// that moves the file instead of the packet stream (udm_engine.h's table):
//   2  FileCatalyst command-line client (Java), 3 Aspera ascp, 5 curl FTP/FTPS.
//
// Each method runs on its delivery thread ("CLOUD_CLIENT_UPLOAD_THREAD" /
// "CLOUD_CLIENT_DOWNLOAD_THREAD") with the list's own record, which that
// thread holds for the whole run. It tells the server 12 at the start, 11
// with each progress update and 13 (done), 14 (cancelled, then a state-19
// report) or 15 (failed) at the end, and leaves the record in its final
// state:
//   upload    State 20 with Last Status 1, or 19 (cancelled: Last Status 20);
//   download  State 17 with flag 0x400, handed to unpacking, or 19
//             (cancelled: Last Status 20, the local file removed);
//   failed    the fallback method of the record (udm_engine.h) runs on the
//             same thread; a FileCatalyst upload falls back only with flag
//             0x10000 and otherwise ends as cancelled.
// An Aspera record without its connection or settings fails at once (its
// fallback runs).
//
// Tools start by argument vector, never through a shell or a script file:
// every server-given text is one argument, numbers are checked as numbers,
// and a host, user or path that would read as an option is refused (the run
// fails and falls back). Secrets never stand on a command line nor in the
// captured output: ascp finds its password in ASPERA_SCP_PASS, curl its user
// and password in a 0600 configuration file that lives for the run.
//
// Threads: the process runner's threads call the progress callbacks with the
// run (UdmToolRun) as argument; they write Process ID, Bytes Transferred and
// the rate fields, send 11 on connections of their own, and end the tool's
// process tree at the first call after the record was marked for deletion
// (flag 0x100), about once a second.
//
// Internal to cloudapi/udm (and its tests).
#pragma once

#include "tarvelon/layouts/udm_records.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct HLV_CONTAINER;

// The six methods (delivery-table entries).
void zqvCloudUdmFileCatalystUpload(HLV_CONTAINER* record);
void zqvCloudUdmFileCatalystDownload(HLV_CONTAINER* record);
void zqvCloudUdmAsperaUpload(HLV_CONTAINER* record);
void zqvCloudUdmAsperaDownload(HLV_CONTAINER* record);
void zqvCloudUdmCurlUpload(HLV_CONTAINER* record);
void zqvCloudUdmCurlDownload(HLV_CONTAINER* record);

// Once a calendar day (the marker "settings/asper_run_today.dat" of the
// configuration folder holds the day of the year of the last test): ascp
// measures the path to the Aspera host forward and back, and when exactly
// two "Measured bottleneck capacity:" values came, "<forward>|<reverse>"
// goes into the record's Aspera capacity (0x7000A). The marker is written
// whatever the outcome. connection: the record's Aspera connection.
void zqvCloudUdmAsperaBandwidthTest(const char* ascpPath, HLV_CONTAINER* record, HLV_CONTAINER* connection);

// The per-file progress table of an Aspera transfer, named
// "UDM_ASPERA_UPLOAD" or "UDM_ASPERA_DOWNLOAD" after its direction: the
// bytes done of each file (by name, letter case ignored) and their sum. It
// lives with the transfer's runs.
struct UDM_ASPERA_FILES {
  const char* name = nullptr;
  std::unordered_map<std::string, uint64_t> files;  // keys in lower case
  uint64_t total = 0;
};
// The bytes-done entry of a file name, letter case ignored; a new name's
// entry starts at 0. The reference stays good until the table is freed.
uint64_t& zqvCloudUdmAsperaFileMatch(UDM_ASPERA_FILES& table, std::string_view name);
// Empties the table.
void zqvCloudUdmAsperaFileFree(UDM_ASPERA_FILES& table);

// A run's output as the process runner hands it over: the command line
// (kind 6), then every piece as it is read (kind 4), split into lines here
// while the piece is still in the cache.
struct UdmToolPieces {
  bool commandSeen = false;
  std::string command;
  bool reading = false;  // pieces came: whole outputs (kind 1) are not read again
  bool fresh = false;    // output came since the last whole output
  std::string carry;     // the unfinished line
  // curl and FileCatalyst: the latest percentage of the lines since the last
  // whole output.
  bool percentFound = false;
  double percent = 0;
};

// One run of a tool: the record, what of the output was read, and the
// Aspera per-file table.
struct UdmToolRun {
  HLV_CONTAINER* record = nullptr;
  // Of whole outputs handed over without their pieces: the bytes up to the
  // start of the unfinished line. Both are new at the start of every run
  // (udmToolRun).
  size_t parsed = 0;
  UdmToolPieces pieces;
  UDM_ASPERA_FILES aspera;
  // The entry of the previous line: ascp prints many lines of one file in a row.
  std::string lastName;
  std::string lastHead;  // its name column as printed
  uint64_t* last = nullptr;
};

// Progress callbacks of the process runner (kind, process id, text, run).
// Each keeps Process ID, ends a cancelled record's tool, reads each byte of
// output once (udmToolRead) and reports on the whole output (kind 1) when
// output came since the last one.
void zqvCloudUdmAsperaProgress(int kind, pid_t pid, const char* text, void* run);
void zqvCloudUdmCurlProgress(int kind, pid_t pid, const char* text, void* run);
void zqvCloudUdmFileCatalystProgress(int kind, pid_t pid, const char* text, void* run);

// Parsing rules (for the callbacks and their tests).
// An ascp size text ("1.5 MB"): the integer part shifted by the unit (KB,
// MB, GB, TB looked for in that order); 0 without a unit.
uint64_t zqvCloudUdmAsperaSizeBytes(std::string_view sizeText);
// An ascp progress line (it holds "%"): the file name (its first 45
// characters, trimmed) and the bytes of the size column (7 characters from
// position 50). false for other lines.
bool zqvCloudUdmAsperaLine(std::string_view line, std::string* name, uint64_t* bytes);
// curl's meter: the first word of the last line holding ":" as a
// percentage; false when no line holds one.
bool zqvCloudUdmCurlPercent(std::string_view output, double* percent);
// The FileCatalyst client's percentage ("12.5%"): the latest match; false
// when none.
bool zqvCloudUdmFileCatalystPercent(std::string_view output, double* percent);

// Tool paths of the configuration folder, and curl (setting tools.curl).
std::string zqvCloudUdmAscpPath();
std::string zqvCloudUdmFileCatalystJar();
std::string zqvCloudUdmCurlPath();
