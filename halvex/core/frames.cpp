#include "halvex/core/frames.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "halvex/core/store.h"

namespace {

struct FrameRange {
  uint64_t first = 0;
  uint64_t last = 0;
};

bool _isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Reads the digits at item[*at], moving past them; false when the number does
// not fit 32 bits.
bool _readNumber(std::string_view item, size_t* at, uint64_t* value) {
  *value = 0;
  bool fits = true;
  for (; *at < item.size() && _isDigit(item[*at]); ++*at) {
    *value = *value * 10 + static_cast<uint64_t>(item[*at] - '0');
    if (*value > UINT32_MAX) {
      fits = false;
      *value = UINT32_MAX;
    }
  }
  return fits;
}

// The first "digits-digits" of the item; false when there is none or a number
// does not fit 32 bits.
bool _findRange(std::string_view item, FrameRange* range) {
  for (size_t start = 0; start < item.size(); ++start) {
    if (!_isDigit(item[start]) || (start > 0 && _isDigit(item[start - 1]))) continue;
    size_t at = start;
    bool fits = _readNumber(item, &at, &range->first);
    if (at + 1 >= item.size() || item[at] != '-' || !_isDigit(item[at + 1])) continue;
    ++at;
    fits = _readNumber(item, &at, &range->last) && fits;
    return fits;
  }
  return false;
}

// The first piece runs A..A+N; each next one starts after the previous end
// and reaches N frames further, the last one stopping at B.
void _appendPieces(const FrameRange& range, uint64_t pieceSize, std::string* out) {
  uint64_t from = range.first;
  uint64_t to = range.first + pieceSize;
  while (from <= range.last) {
    if (to > range.last) to = range.last;
    char piece[32];
    std::snprintf(piece, sizeof piece, "%u-%u,", static_cast<unsigned>(from),
                  static_cast<unsigned>(to));
    out->append(piece);
    from = to + 1;
    to = from - 1 + pieceSize;
  }
}

}  // namespace

uint32_t hlvFrameCount(uint32_t start, uint32_t end, uint32_t step) {
  if (step == 0) step = 1;
  uint32_t top = end > start ? end : start;
  return (top - start) / step + 1;
}

uint32_t hlvSliceCount(uint32_t start, uint32_t end, uint32_t step, uint32_t framesPerSlice) {
  if (framesPerSlice == 0) framesPerSlice = 1;
  return hlvFrameCount(start, end, step) / framesPerSlice;
}

const char* hlvFrameRangeSplit(const char* frames, uint32_t pieceSize, CStore* store) {
  if (!frames || !store) return nullptr;
  std::string_view rest(frames);
  std::string result;
  while (true) {
    size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    FrameRange range;
    // A piece size of 0 would cut nothing sensible: such lists stay as they are.
    if (pieceSize > 0 && _findRange(item, &range) && range.first < range.last &&
        range.last - range.first >= pieceSize)
      _appendPieces(range, pieceSize, &result);
    else
      result.append(item);
    if (comma == std::string_view::npos) break;
    result.push_back(',');
    rest.remove_prefix(comma + 1);
  }
  for (size_t at; (at = result.find(",,")) != std::string::npos;) result.erase(at, 1);
  return store->strndup(result.data(), result.size());
}
