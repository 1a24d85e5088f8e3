// Image sequences of a folder: grouping frame files by prefix, padding width
// and suffix, and keeping found sequences stable across rescans.
#include "halvex/files/image_list.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "halvex/files/folder_reader.h"
#include "halvex/files/local_path.h"

namespace {

constexpr size_t kMaxFrameDigits = 9;  // keeps every frame number in 32 bits

struct ImgFrame : HLV_IMG_FRAME {
  std::string pathText;
};

struct ImgSeq : HLV_IMG_SEQ {
  std::string prefixText;
  std::string suffixText;
  HLV_IMG_LIST* owner = nullptr;
  // Every frame ever seen, so that entries handed out stay valid.
  std::map<uint32_t, std::unique_ptr<ImgFrame>> known;
  // The frames of the last scan, ascending.
  std::vector<ImgFrame*> present;
};

// A file name that carries a frame number.
struct FrameName {
  std::string prefix;
  std::string suffix;
  std::string digits;
  std::string path;
  uint64_t size;
  uint32_t modTime;
  bool padded() const { return digits.size() > 1 && digits[0] == '0'; }
};

using SeqKey = std::tuple<std::string, std::string, unsigned>;

}  // namespace

struct HLV_IMG_LIST {
  std::string folder;
  std::string filter;
  bool hasFilter = false;
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<ImgSeq>> sequences;
};

namespace {

// Splits a name at the last run of digits before its extension.
bool _parseFrameName(const char* name, FrameName* out) {
  std::string text(name);
  size_t dot = text.rfind('.');
  size_t stemEnd = dot == std::string::npos || dot == 0 ? text.size() : dot;
  size_t end = stemEnd;
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end == 0) return false;
  size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  if (end - start > kMaxFrameDigits) return false;
  out->prefix = text.substr(0, start);
  out->digits = text.substr(start, end - start);
  out->suffix = text.substr(end);
  return true;
}

std::vector<FrameName> _scanFolder(const HLV_IMG_LIST& list) {
  std::vector<FrameName> found;
  _HlvFolderReader folder(AT_FDCWD, list.folder.c_str(), false);
  while (const struct dirent* entry = folder.next()) {
    if (list.hasFilter && ::fnmatch(list.filter.c_str(), entry->d_name, FNM_CASEFOLD) != 0)
      continue;
    FrameName frame;
    if (!_parseFrameName(entry->d_name, &frame)) continue;
    struct stat info;
    if (::fstatat(folder.fd(), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    frame.path = (list.folder == "/" ? "" : list.folder) + "/" + entry->d_name;
    frame.size = static_cast<uint64_t>(info.st_size);
    frame.modTime = static_cast<uint32_t>(info.st_mtim.tv_sec);
    found.push_back(std::move(frame));
  }
  return found;
}

// The padding width of each frame name: a number with a leading zero fixes
// its width; another joins the widest fixed width of its prefix and suffix
// that it fills, or else counts as unpadded (width 1).
std::vector<unsigned> _widths(const std::vector<FrameName>& frames) {
  std::map<std::pair<std::string, std::string>, std::set<unsigned>> fixed;
  for (const FrameName& f : frames)
    if (f.padded()) fixed[{f.prefix, f.suffix}].insert(static_cast<unsigned>(f.digits.size()));
  std::vector<unsigned> widths;
  widths.reserve(frames.size());
  for (const FrameName& f : frames) {
    unsigned length = static_cast<unsigned>(f.digits.size());
    if (f.padded()) {
      widths.push_back(length);
      continue;
    }
    unsigned width = 1;
    auto group = fixed.find({f.prefix, f.suffix});
    if (group != fixed.end())
      for (unsigned w : group->second)
        if (w <= length) width = w;
    widths.push_back(width);
  }
  return widths;
}

ImgSeq* _findOrAdd(HLV_IMG_LIST* list, const SeqKey& key) {
  for (auto& seq : list->sequences)
    if (seq->prefixText == std::get<0>(key) && seq->suffixText == std::get<1>(key) &&
        seq->width == std::get<2>(key))
      return seq.get();
  auto seq = std::make_unique<ImgSeq>();
  seq->prefixText = std::get<0>(key);
  seq->suffixText = std::get<1>(key);
  seq->prefix = seq->prefixText.c_str();
  seq->suffix = seq->suffixText.c_str();
  seq->width = std::get<2>(key);
  seq->owner = list;
  list->sequences.push_back(std::move(seq));
  return list->sequences.back().get();
}

void _addFrame(ImgSeq* seq, const FrameName& name) {
  uint32_t number = static_cast<uint32_t>(std::stoul(name.digits));
  std::unique_ptr<ImgFrame>& slot = seq->known[number];
  if (!slot) {
    slot = std::make_unique<ImgFrame>();
    slot->pathText = name.path;
    slot->path = slot->pathText.c_str();
    slot->frame = number;
  }
  slot->size = name.size;
  slot->modTime = name.modTime;
  seq->present.push_back(slot.get());
}

size_t _rescan(HLV_IMG_LIST* list) {
  std::vector<FrameName> frames = _scanFolder(*list);
  std::vector<unsigned> widths = _widths(frames);
  // New sequences join in a stable order, after those already known.
  std::vector<size_t> order(frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::tie(frames[a].prefix, frames[a].suffix, widths[a]) <
           std::tie(frames[b].prefix, frames[b].suffix, widths[b]);
  });
  std::lock_guard<std::mutex> guard(list->mutex);
  for (auto& seq : list->sequences) seq->present.clear();
  for (size_t i : order)
    _addFrame(_findOrAdd(list, SeqKey{frames[i].prefix, frames[i].suffix, widths[i]}), frames[i]);
  for (auto& seq : list->sequences)
    std::sort(seq->present.begin(), seq->present.end(),
              [](const ImgFrame* a, const ImgFrame* b) { return a->frame < b->frame; });
  return list->sequences.size();
}

const ImgSeq* _seq(const HLV_IMG_SEQ* sequence) { return static_cast<const ImgSeq*>(sequence); }

}  // namespace

HLV_IMG_LIST* hlvImageListCreate(const char* folder, const char* filter, size_t* count) {
  if (count) *count = 0;
  std::string local = _hlvLocalPath(folder);
  struct stat info;
  if (local.empty() || ::stat(local.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return nullptr;
  auto* list = new HLV_IMG_LIST();
  list->folder = local;
  list->hasFilter = filter && *filter;
  if (list->hasFilter) list->filter = filter;
  size_t found = _rescan(list);
  if (count) *count = found;
  return list;
}

size_t hlvImageListRefresh(HLV_IMG_LIST* list) { return list ? _rescan(list) : 0; }

void hlvImageListDestroy(HLV_IMG_LIST* list) { delete list; }

const char* hlvImageListFolder(const HLV_IMG_LIST* list) {
  return list ? list->folder.c_str() : nullptr;
}

size_t hlvImageListCount(const HLV_IMG_LIST* list) {
  if (!list) return 0;
  std::lock_guard<std::mutex> guard(list->mutex);
  return list->sequences.size();
}

HLV_IMG_SEQ* hlvImageListGetAt(HLV_IMG_LIST* list, size_t index) {
  if (!list) return nullptr;
  std::lock_guard<std::mutex> guard(list->mutex);
  return index < list->sequences.size() ? list->sequences[index].get() : nullptr;
}

size_t hlvImageSeqFrameCount(const HLV_IMG_SEQ* sequence) {
  if (!sequence) return 0;
  const ImgSeq* seq = _seq(sequence);
  std::lock_guard<std::mutex> guard(seq->owner->mutex);
  return seq->present.size();
}

const HLV_IMG_FRAME* hlvImageSeqFrameAt(const HLV_IMG_SEQ* sequence, size_t index) {
  if (!sequence) return nullptr;
  const ImgSeq* seq = _seq(sequence);
  std::lock_guard<std::mutex> guard(seq->owner->mutex);
  return index < seq->present.size() ? seq->present[index] : nullptr;
}

const HLV_IMG_FRAME* hlvImageSeqFindFrame(const HLV_IMG_SEQ* sequence, uint32_t frame) {
  if (!sequence) return nullptr;
  const ImgSeq* seq = _seq(sequence);
  std::lock_guard<std::mutex> guard(seq->owner->mutex);
  auto at = std::lower_bound(seq->present.begin(), seq->present.end(), frame,
                             [](const ImgFrame* f, uint32_t n) { return f->frame < n; });
  return at != seq->present.end() && (*at)->frame == frame ? *at : nullptr;
}

bool hlvImageSeqRange(const HLV_IMG_SEQ* sequence, uint32_t* first, uint32_t* last) {
  if (!sequence) return false;
  const ImgSeq* seq = _seq(sequence);
  std::lock_guard<std::mutex> guard(seq->owner->mutex);
  if (seq->present.empty()) return false;
  if (first) *first = seq->present.front()->frame;
  if (last) *last = seq->present.back()->frame;
  return true;
}
