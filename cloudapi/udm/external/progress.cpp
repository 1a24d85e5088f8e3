// The tools' progress lines and the output callbacks that read them.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// Where one character next stands in a text, for a reader that moves
// forward through it. Each byte is read once: a place found is kept until
// the reader passes it, and a character that is rare (ascp's CRs in output
// that ends its lines with LFs, or the other way round) is looked for well
// ahead, not once per line.
class NextOf {
 public:
  NextOf(char c, std::string_view text) : _c(c), _scanned(text.data()), _end(text.data() + text.size()) {}
  // The first place of the character in [at, limit), else limit; at never
  // goes back between calls.
  const char* in(const char* at, const char* limit) {
    if (_found && _found >= at) return std::min(_found, limit);
    _found = nullptr;
    const char* from = std::max(at, _scanned);
    if (from >= limit) return limit;
    const char* ahead = std::max(limit, std::min(_end, from + kAhead));
    if (const void* hit = std::memchr(from, _c, size_t(ahead - from))) {
      _found = static_cast<const char*>(hit);
      _scanned = _found + 1;
      return std::min(_found, limit);
    }
    _scanned = ahead;
    return limit;
  }

 private:
  static constexpr size_t kAhead = 64 << 10;
  char _c;
  const char* _found = nullptr;
  const char* _scanned;  // nothing unseen before here but _found
  const char* _end;
};

// Calls fn for each piece of the text between CRs and LFs (empty pieces
// skipped). The output runs to gigabytes and ascp ends its lines with either.
template <typename Fn>
void eachLine(std::string_view text, Fn&& fn) {
  NextOf lf('\n', text), cr('\r', text);
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    const char* pieceEnd = cr.in(at, lf.in(at, end));
    if (pieceEnd != at) fn(std::string_view(at, size_t(pieceEnd - at)));
    if (pieceEnd == end) break;
    at = pieceEnd + 1;
  }
}

// eachLine over a zero-terminated text, whose end is found as the reader
// gets there (the length of the next window) rather than by a strlen ahead
// of the parse: a window is read from memory once and parsed while it is
// still in the cache. Returns where the text's last piece starts, the one
// that no CR or LF ends yet (the text's length when a CR or LF ends it).
template <typename Fn>
size_t eachLineOf(const char* text, Fn&& fn) {
  constexpr size_t kWindow = 256 << 10;
  const char* at = text;
  for (size_t window = kWindow;;) {
    std::string_view part(at, strnlen(at, window));
    size_t lastEnd = part.find_last_of("\r\n");
    if (part.size() < window) {
      eachLine(part, fn);
      return size_t(at - text) + (lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
    }
    if (lastEnd == std::string_view::npos) {
      window *= 2;  // a piece longer than the window: read it whole
      continue;
    }
    eachLine(part.substr(0, lastEnd), fn);
    at += lastEnd + 1;
    window = kWindow;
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
  constexpr size_t kNone = std::size(kUnits);
  // Every progress line comes here: one pass over the few characters finds
  // the unit that comes first in the table's order (all of them end in B).
  size_t unit = kNone;
  for (size_t at = 1; at < sizeText.size(); ++at) {
    if (sizeText[at] != 'B') continue;
    for (size_t u = 0; u < unit; ++u)
      if (sizeText[at - 1] == kUnits[u].unit[0]) unit = u;
  }
  if (unit == kNone) return 0;
  // The integer part: the digits after any leading blanks.
  size_t at = 0;
  while (at < sizeText.size() && blank(sizeText[at])) ++at;
  uint64_t value = 0;
  for (; at < sizeText.size() && sizeText[at] >= '0' && sizeText[at] <= '9'; ++at)
    value = value * 10 + uint64_t(sizeText[at] - '0');
  return value << kUnits[unit].shift;
}

namespace {

// ascp's columns: the file name, and the size from column 50.
constexpr size_t kAsperaNameColumns = 45;
constexpr size_t kAsperaSizeColumn = 50;
constexpr size_t kAsperaSizeColumns = 7;

// Trimming the size column changes neither its unit nor its leading digits.
uint64_t asperaBytes(std::string_view line) {
  return line.size() > kAsperaSizeColumn
             ? zqvCloudUdmAsperaSizeBytes(line.substr(kAsperaSizeColumn, kAsperaSizeColumns))
             : 0;
}

bool hasPercent(std::string_view line) { return std::memchr(line.data(), '%', line.size()) != nullptr; }

bool asperaLine(std::string_view line, std::string_view* name, uint64_t* bytes) {
  if (!hasPercent(line)) return false;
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

uint64_t& zqvCloudUdmAsperaFileMatch(UDM_ASPERA_FILES& table, std::string_view name) {
  return table.files[lowered(name)];
}

void zqvCloudUdmAsperaFileFree(UDM_ASPERA_FILES& table) {
  table.files.clear();
  table.total = 0;
}

void zqvCloudUdmAsperaProgress(int kind, pid_t pid, const char* text, void* arg) {
  auto& run = *static_cast<UdmToolRun*>(arg);
  const char* unparsed = udmToolUnparsed(run, kind, pid, text);
  if (!unparsed || !*unparsed) return;
  // A later line of the same file replaces the earlier one: of the lines of
  // one file in a row only the last one's size is read.
  std::string_view pending;
  auto settle = [&] {
    if (pending.empty()) return;
    uint64_t bytes = asperaBytes(pending);
    uint64_t& entry = *run.last;
    run.aspera.total = run.aspera.total - entry + bytes;
    entry = bytes;
    pending = {};
  };
  run.parsed += eachLineOf(unparsed, [&](std::string_view line) {
    if (!hasPercent(line)) return;
    // ascp prints many lines of one file in a row: a name column the same
    // to the byte as the previous line's names the same entry, without a
    // look-up.
    std::string_view head = line.substr(0, kAsperaNameColumns);
    if (!run.last || head != run.lastHead) {
      settle();
      std::string_view name = trimmed(head);
      if (!run.last || run.lastName.size() != name.size() ||
          strncasecmp(run.lastName.data(), name.data(), name.size()) != 0) {
        run.last = &zqvCloudUdmAsperaFileMatch(run.aspera, name);
        run.lastName.assign(name);
      }
      run.lastHead.assign(head);
    }
    pending = line;
  });
  settle();
  uint64_t source = hlvContainerGetUint64(run.record, UDM_TRANSFER_SOURCE_SIZE);
  if (!run.aspera.total || !source) return;
  hlvContainerSetUint64(run.record, UDM_TRANSFER_BYTES_TRANSFERRED, std::min(run.aspera.total, source));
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
