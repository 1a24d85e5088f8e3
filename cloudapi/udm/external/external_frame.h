// What the external methods share: the frame of a run (start, end, the three
// outcomes), the checks of server-given texts and the output callbacks'
// common part. Internal to cloudapi/udm/external.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cloudapi/udm/external/external.h"
#include "halvex/platform/process/process.h"

struct HLV_CONTAINER;

// Start of a run: sub-command 12, Bytes Transferred cleared, flag 0x4 set and
// 0x10 cleared, Start Time now when asked, Transfer Size replaced when
// transferSize is given. The start on the client's clock, for Transfer Time.
uint32_t udmToolBegin(HLV_CONTAINER* record, bool setStartTime, const uint64_t* transferSize);
// End of the tool's runs: flags 0x4 and 0x2 cleared, 0x10 and 0x4000 set.
void udmToolEnd(HLV_CONTAINER* record);

// Outcomes. Transfer Time counts from begin (udmToolBegin's value).
// An upload done: Bytes Transferred, Last Status 1, the new Transfer File,
// State 20, the staged file removed with flag 0x20, sub-command 13.
void udmToolUploadDone(HLV_CONTAINER* record, uint32_t begin, uint64_t bytes, const std::string& transferFile);
// A download done: Last Status 1, the Transfer File when given, Bytes
// Transferred, State 17 with flag 0x400, to unpacking, sub-command 13.
void udmToolDownloadDone(HLV_CONTAINER* record, uint32_t begin, uint64_t bytes, const std::string* transferFile);
// Cancelled: State 19, Last Status 20, sub-command 14, state 19 reported
// (uploads with the cancelled flag) and the record cancelled ("Upload error"
// for uploads, the name of status 20 for downloads).
void udmToolCancelled(HLV_CONTAINER* record, bool upload);
// Failed: Bytes Transferred cleared, (downloads) flags 0x10 and 0x4000
// cleared, the warning logged when given, sub-command 15, Protocol set to
// the fallback protocol unless keepProtocol, and the fallback method run.
void udmToolFailed(HLV_CONTAINER* record, bool upload, bool keepProtocol, bool warn);

// The common part of the output callbacks (kind, process id, text as the
// runner gives them): Process ID on kind 0, the tool ended on every call once
// the record is marked for deletion, and the output read. Through the runner
// every piece comes as it is read (kind 4) after the command line (kind 6):
// the pieces are split into lines while they are still in the cache, so the
// whole output (kind 1), which runs to gigabytes, is never read again. Of a
// whole output handed over without its pieces, the part after the start of
// the unfinished line of the one before is read. lines(text) gets the new
// output in order as texts of whole lines, and on kind 1 the unfinished line
// as the last of them (it comes again once it is whole). True on kind 1 when
// output came since the last one: the callback reports then.
using UdmToolLines = std::function<void(std::string_view text)>;
bool udmToolRead(UdmToolRun& run, int kind, pid_t pid, const char* text, const UdmToolLines& lines);
// Runs the tool (argument vector, captured, hidden) with the callback; the
// exit code (-1 when it could not start), the output in *output when given.
int udmToolRun(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               HLV_PROCESS_CALLBACK callback, UdmToolRun* run, std::string* output);
// Stores the output compressed in the record (0x60043).
void udmToolStoreOutput(HLV_CONTAINER* record, const std::string& output);
bool udmMarkedForDeletion(HLV_CONTAINER* record);

// Checks of server-given texts.
// Digits only, optionally with one unit letter (k, m, g) after them.
bool udmIsToolNumber(std::string_view text);
// A non-empty text that cannot read as an option and holds no control
// character.
bool udmIsToolWord(std::string_view text);
// A host name or address, optionally with ":port": letters, digits, ".",
// "-", ":", "[", "]", not starting with "-".
bool udmIsToolHost(std::string_view text);

// Logs at the method's channel (uploads UDM_UPLOAD, downloads UDM_DOWNLOAD).
void udmToolLog(bool upload, int level, const std::string& text);
// The partial file a tool downloads into: folder + "/" + the last component
// of a server's name + kUdmToolPartialSuffix, made empty; refused (empty)
// when that component is no plain name or the file cannot be reached in the
// folder without a link. An older file of the server's name is not touched
// until udmToolTakeLocal.
constexpr const char* kUdmToolPartialSuffix = ".vantrel-partial";
std::string udmToolLocalFile(const std::string& folder, const std::string& serverName);
// The partial file takes the server's name (replacing an older file of it);
// the final path, or "" (the partial removed) when it cannot.
std::string udmToolTakeLocal(const std::string& folder, const std::string& partial);
// The file a tool wrote into the folder under the last component of a
// server's name: folder + "/" + that name when it is a plain name and a
// regular file there, reached without a link; "" otherwise.
std::string udmToolWrittenFile(const std::string& folder, const std::string& serverName);
// Removes a download's partial file made by udmToolLocalFile.
void udmToolRemoveLocal(const std::string& folder, const std::string& localFile);
