// The tools' progress lines and the output callbacks that read them.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cloudapi/udm/external/external_frame.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "halvex/kit/regex/regex.h"
#include "tarvelon/transfer/transfer.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Calls fn for each piece of the text between CRs and LFs (empty pieces
// skipped). The output runs to gigabytes: LFs are found with memchr, the CRs
// of a line within it.
template <typename Fn>
void eachLine(std::string_view text, Fn&& fn) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    const char* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
    const char* lineEnd = lf ? lf : end;
    while (at < lineEnd) {
      const char* cr = static_cast<const char*>(std::memchr(at, '\r', size_t(lineEnd - at)));
      const char* pieceEnd = cr ? cr : lineEnd;
      if (pieceEnd != at) fn(std::string_view(at, size_t(pieceEnd - at)));
      at = pieceEnd + (cr ? 1 : 0);
    }
    at = lineEnd + 1;
  }
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Bytes Transferred as a share of Transfer Size.
void setShare(HLV_CONTAINER* record, double percent) {
  double size = double(hlvContainerGetUint64(record, UDM_TRANSFER_TRANSFER_SIZE));
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, uint64_t(percent / 100.0 * size));
}

}  // namespace

uint64_t zqvCloudUdmAsperaSizeBytes(std::string_view sizeText) {
  static constexpr struct {
    const char* unit;
    unsigned shift;
  } kUnits[] = {{"KB", 10}, {"MB", 20}, {"GB", 30}, {"TB", 40}};
  for (const auto& u : kUnits) {
    if (sizeText.find(u.unit) == std::string_view::npos) continue;
    // The integer part: the digits after any leading blanks.
    std::string_view digits = trimmed(sizeText);
    uint64_t value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') break;
      value = value * 10 + uint64_t(c - '0');
    }
    return value << u.shift;
  }
  return 0;
}

namespace {

constexpr size_t kAsperaNameColumns = 45;

uint64_t asperaBytes(std::string_view line) {
  return line.size() > 50 ? zqvCloudUdmAsperaSizeBytes(trimmed(line.substr(50, 7))) : 0;
}

bool asperaLine(std::string_view line, std::string_view* name, uint64_t* bytes) {
  if (line.find('%') == std::string_view::npos) return false;
  *name = trimmed(line.substr(0, kAsperaNameColumns));
  *bytes = asperaBytes(line);
  return true;
}

}  // namespace

bool zqvCloudUdmAsperaLine(std::string_view line, std::string* name, uint64_t* bytes) {
  std::string_view found;
  if (!asperaLine(line, &found, bytes)) return false;
  *name = std::string(found);
  return true;
}

bool zqvCloudUdmCurlPercent(std::string_view output, double* percent) {
  // From the end: only the last line with a ":" counts.
  std::string_view last;
  size_t end = output.size();
  while (end && last.empty()) {
    size_t start = end;
    while (start && output[start - 1] != '\n' && output[start - 1] != '\r') --start;
    std::string_view line = output.substr(start, end - start);
    if (line.find(':') != std::string_view::npos) last = line;
    end = start ? start - 1 : 0;
  }
  if (last.empty()) return false;
  std::string_view word = trimmed(last);
  word = word.substr(0, std::min<size_t>(word.find_first_of(" \t"), 63));
  *percent = std::strtod(std::string(word).c_str(), nullptr);
  return true;
}

bool zqvCloudUdmFileCatalystPercent(std::string_view output, double* percent) {
  // The client prints a fresh percentage as it goes: the latest one counts.
  size_t sign = output.rfind('%');
  while (sign != std::string_view::npos) {
    std::string_view before = output.substr(0, sign);
    CStore store;
    size_t start = before.find_last_not_of("0123456789.");
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string candidate(output.substr(start, sign - start + 1));
    if (const char* match = hlvRegexFirstMatch(candidate.c_str(), "[0-9]*\\.[0-9]%", &store)) {
      *percent = std::strtod(match, nullptr);
      return true;
    }
    if (sign == 0) break;
    sign = output.rfind('%', sign - 1);
  }
  return false;
}

void zqvCloudUdmAsperaProgress(int kind, pid_t pid, const char* text, void* arg) {
  auto& run = *static_cast<UdmToolRun*>(arg);
  std::string_view fresh = udmToolFresh(run, kind, pid, text);
  if (fresh.empty()) return;
  eachLine(fresh, [&](std::string_view line) {
    std::string_view name;
    uint64_t bytes = 0;
    // ascp prints many lines of one file in a row: a name column the same
    // to the byte as the previous line's names the same entry, and only the
    // size is read.
    std::string_view head = line.substr(0, kAsperaNameColumns);
    if (run.last && head == run.lastHead && line.find('%') != std::string_view::npos) {
      bytes = asperaBytes(line);
    } else {
      if (!asperaLine(line, &name, &bytes)) return;
      if (!run.last || run.lastName.size() != name.size() ||
          strncasecmp(run.lastName.data(), name.data(), name.size()) != 0) {
        run.last = &run.files[lowered(name)];
        run.lastName.assign(name);
      }
      run.lastHead.assign(head);
    }
    uint64_t& entry = *run.last;
    // A later line of the same file replaces the earlier one.
    run.filesTotal = run.filesTotal - entry + bytes;
    entry = bytes;
  });
  uint64_t source = hlvContainerGetUint64(run.record, UDM_TRANSFER_SOURCE_SIZE);
  if (!run.filesTotal || !source) return;
  hlvContainerSetUint64(run.record, UDM_TRANSFER_BYTES_TRANSFERRED, std::min(run.filesTotal, source));
  zqvCloudUdmSendCommand(run.record, ZQV_UDM_COMMAND_PROGRESS);
  zqvCloudTransferRateText(run.record);
}

void zqvCloudUdmCurlProgress(int kind, pid_t pid, const char* text, void* arg) {
  auto& run = *static_cast<UdmToolRun*>(arg);
  double percent = 0;
  if (!zqvCloudUdmCurlPercent(udmToolFresh(run, kind, pid, text), &percent)) return;
  setShare(run.record, percent);
  zqvCloudUdmSendCommand(run.record, ZQV_UDM_COMMAND_PROGRESS);
  zqvCloudTransferRateText(run.record);
}

void zqvCloudUdmFileCatalystProgress(int kind, pid_t pid, const char* text, void* arg) {
  auto& run = *static_cast<UdmToolRun*>(arg);
  double percent = 0;
  if (!zqvCloudUdmFileCatalystPercent(udmToolFresh(run, kind, pid, text), &percent)) return;
  setShare(run.record, percent);
  zqvCloudUdmSendCommand(run.record, ZQV_UDM_COMMAND_PROGRESS);
}
