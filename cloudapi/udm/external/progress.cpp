// The tools' progress lines and the output callbacks that read them.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// Where in 64 bytes the line ends (CR, LF) and the percent signs stand, one
// bit a byte. ascp prints a progress line about every 80 bytes, gigabytes of
// them: marking a block at a time reads each byte once and leaves no call
// per line.
struct ByteMarks {
  uint64_t ends = 0;
  uint64_t percents = 0;
};
constexpr size_t kMarkBlock = 64;

ByteMarks marksOf(const char* block) {
  ByteMarks marks;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), percent = _mm_set1_epi8('%');
  for (size_t at = 0; at < kMarkBlock; at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
    __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
    marks.ends |= uint64_t(uint16_t(_mm_movemask_epi8(ends))) << at;
    marks.percents |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, percent)))) << at;
  }
#else
  for (size_t at = 0; at < kMarkBlock; ++at) {
    marks.ends |= uint64_t(block[at] == '\r' || block[at] == '\n') << at;
    marks.percents |= uint64_t(block[at] == '%') << at;
  }
#endif
  return marks;
}

// Bits below bit i, and up to it (i < 64).
uint64_t below(unsigned i) { return (uint64_t(1) << i) - 1; }
uint64_t upTo(unsigned i) { return ((uint64_t(1) << i) << 1) - 1; }

// Calls fn for each piece of the text between CRs and LFs that holds a "%"
// (ascp ends its lines with either; no other line is a progress line).
template <typename Fn>
void eachPercentLine(std::string_view text, Fn&& fn) {
  const char* lineStart = text.data();
  bool percent = false;  // a "%" since lineStart in the blocks before
  auto scan = [&](const char* block, ByteMarks marks) {
    for (uint64_t ends = marks.ends; ends; ends &= ends - 1) {
      unsigned i = unsigned(__builtin_ctzll(ends));
      if (percent || (marks.percents & below(i)))
        fn(std::string_view(lineStart, size_t(block + i - lineStart)));
      lineStart = block + i + 1;
      marks.percents &= ~upTo(i);
      percent = false;
    }
    percent = percent || marks.percents;
  };
  const char* at = text.data();
  const char* end = at + text.size();
  for (; size_t(end - at) >= kMarkBlock; at += kMarkBlock) scan(at, marksOf(at));
  if (at < end) {
    // The last bytes through a block of zeros, which mark nothing.
    char last[kMarkBlock] = {};
    std::memcpy(last, at, size_t(end - at));
    scan(at, marksOf(last));  // the copy's marks stand for the text's bytes
  }
  if (percent && lineStart < end) fn(std::string_view(lineStart, size_t(end - lineStart)));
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

// The name column the same as the previous line's. Nearly every line asks,
// and a full column is compared in three loads rather than by a call.
bool sameHead(std::string_view head, const std::string& last) {
  if (head.size() != last.size()) return false;
#if defined(__SSE2__)
  static_assert(kAsperaNameColumns > 32 && kAsperaNameColumns <= 48);
  if (head.size() == kAsperaNameColumns) {
    auto differs = [&](size_t at) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(head.data() + at));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last.data() + at));
      return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) != 0xFFFF;
    };
    return !differs(0) && !differs(16) && !differs(kAsperaNameColumns - 16);
  }
#endif
  return std::memcmp(head.data(), last.data(), head.size()) == 0;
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

namespace {

// ascp's lines of one output text into the run's per-file table. A later line
// of the same file replaces the earlier one: of the lines of one file in a
// row only the last one's size is read.
void readAsperaLines(UdmToolRun& run, std::string_view text) {
  std::string_view pending;
  auto settle = [&] {
    if (pending.empty()) return;
    uint64_t bytes = asperaBytes(pending);
    uint64_t& entry = *run.last;
    run.aspera.total = run.aspera.total - entry + bytes;
    entry = bytes;
    pending = {};
  };
  eachPercentLine(text, [&](std::string_view line) {
    // ascp prints many lines of one file in a row: a name column the same
    // to the byte as the previous line's names the same entry, without a
    // look-up.
    std::string_view head = line.substr(0, kAsperaNameColumns);
    if (!run.last || !sameHead(head, run.lastHead)) {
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
}

// The latest percentage by the tool's rule in the output since the last whole
// output; false when there is none or no whole output is due.
bool readPercent(UdmToolRun& run, int kind, pid_t pid, const char* text,
                 bool (*rule)(std::string_view output, double* percent), double* percent) {
  UdmToolPieces& pieces = run.pieces;
  auto lines = [&](std::string_view lines) {
    double found = 0;
    if (!rule(lines, &found)) return;
    pieces.percent = found;
    pieces.percentFound = true;
  };
  if (!udmToolRead(run, kind, pid, text, lines) || !pieces.percentFound) return false;
  pieces.percentFound = false;
  *percent = pieces.percent;
  return true;
}

}  // namespace

void zqvCloudUdmAsperaProgress(int kind, pid_t pid, const char* text, void* arg) {
  auto& run = *static_cast<UdmToolRun*>(arg);
  if (!udmToolRead(run, kind, pid, text, [&](std::string_view lines) { readAsperaLines(run, lines); })) return;
  uint64_t source = hlvContainerGetUint64(run.record, UDM_TRANSFER_SOURCE_SIZE);
  if (!run.aspera.total || !source) return;
  hlvContainerSetUint64(run.record, UDM_TRANSFER_BYTES_TRANSFERRED, std::min(run.aspera.total, source));
  zqvCloudUdmSendCommand(run.record, ZQV_UDM_COMMAND_PROGRESS);
  zqvCloudTransferRateText(run.record);
}

void zqvCloudUdmCurlProgress(int kind, pid_t pid, const char* text, void* arg) {
  auto& run = *static_cast<UdmToolRun*>(arg);
  double percent = 0;
  if (!readPercent(run, kind, pid, text, zqvCloudUdmCurlPercent, &percent)) return;
  setShare(run.record, percent);
  zqvCloudUdmSendCommand(run.record, ZQV_UDM_COMMAND_PROGRESS);
  zqvCloudTransferRateText(run.record);
}

void zqvCloudUdmFileCatalystProgress(int kind, pid_t pid, const char* text, void* arg) {
  auto& run = *static_cast<UdmToolRun*>(arg);
  double percent = 0;
  if (!readPercent(run, kind, pid, text, zqvCloudUdmFileCatalystPercent, &percent)) return;
  setShare(run.record, percent);
  zqvCloudUdmSendCommand(run.record, ZQV_UDM_COMMAND_PROGRESS);
}
