#include "halvex/core/strlist.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string_view>

#include "halvex/core/list.h"

namespace {

std::string_view _trimmed(std::string_view token) {
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!token.empty() && isSpace(token.front())) token.remove_prefix(1);
  while (!token.empty() && isSpace(token.back())) token.remove_suffix(1);
  return token;
}

// Calls visit(token) for each trimmed, non-empty token of text.
template <typename Visit>
void _forEachToken(std::string_view text, std::string_view separator, bool split, Visit visit) {
  while (true) {
    size_t at = split && !separator.empty() ? text.find(separator) : std::string_view::npos;
    std::string_view token = _trimmed(text.substr(0, at));
    if (!token.empty()) visit(token);
    if (at == std::string_view::npos) return;
    text.remove_prefix(at + separator.size());
  }
}

}  // namespace

CStrList::CStrList(unsigned flags, const char* separator)
    : list_(hlvListCreate(nullptr)), flags_(flags), separator_(separator ? separator : ",") {}

CStrList::CStrList(const char* text, unsigned flags, const char* separator)
    : CStrList(flags, separator) {
  add(text);
}

// The strings live in store_, so the list frees only its nodes.
CStrList::~CStrList() { hlvListDestroy(list_); }

size_t CStrList::add(const char* text) {
  if (!text || !list_) return 0;
  size_t added = 0;
  _forEachToken(text, separator_, !(flags_ & HLV_STRLIST_NO_SPLIT), [&](std::string_view token) {
    if (_addToken(token.data(), token.size())) ++added;
  });
  return added;
}

bool CStrList::_addToken(const char* token, size_t length) {
  if (!(flags_ & HLV_STRLIST_ALLOW_DUPLICATES) && contains(std::string(token, length).c_str()))
    return false;
  char* copy = store_.strndup(token, length);
  return copy && hlvListAdd(list_, copy) == 1;
}

bool CStrList::contains(const char* text) const {
  if (!text || !hlvListLock(list_)) return false;
  bool found = false;
  HLV_LIST_POS pos = nullptr;
  while (void* item = hlvListNext(list_, &pos)) {
    if (strcasecmp(static_cast<const char*>(item), text) == 0) {
      found = true;
      break;
    }
  }
  hlvListUnlock(list_);
  return found;
}

const char* CStrList::getAt(size_t index) const {
  if (!hlvListLock(list_)) return nullptr;
  const char* found = nullptr;
  HLV_LIST_POS pos = nullptr;
  for (size_t i = 0; void* item = hlvListNext(list_, &pos); ++i) {
    if (i == index) {
      found = static_cast<const char*>(item);
      break;
    }
  }
  hlvListUnlock(list_);
  return found;
}

size_t CStrList::count() const { return hlvListCount(list_); }

void CStrList::clear() { hlvListClear(list_); }

const char* CStrList::join(CStore* store) {
  if (!store) store = &store_;
  if (!hlvListLock(list_)) return nullptr;
  std::string joined;
  HLV_LIST_POS pos = nullptr;
  for (bool first = true; void* item = hlvListNext(list_, &pos); first = false) {
    if (!first) joined.append(separator_);
    joined.append(static_cast<const char*>(item));
  }
  hlvListUnlock(list_);
  return store->strndup(joined.data(), joined.size());
}

hlvSafeStringSet::hlvSafeStringSet(const char* separator)
    : separator_(separator ? separator : ",") {}

size_t hlvSafeStringSet::add(const char* text) {
  if (!text) return 0;
  std::lock_guard<std::mutex> guard(mutex_);
  size_t added = 0;
  _forEachToken(text, separator_, true, [&](std::string_view token) {
    std::string entry(token);
    if (!members_.insert(entry).second) return;
    ordered_.push_back(std::move(entry));
    ++added;
  });
  return added;
}

bool hlvSafeStringSet::contains(const char* text) const {
  if (!text) return false;
  std::lock_guard<std::mutex> guard(mutex_);
  return members_.count(text) != 0;
}

size_t hlvSafeStringSet::count() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return ordered_.size();
}

std::string hlvSafeStringSet::join() const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::string joined;
  for (const std::string& entry : ordered_) {
    if (!joined.empty()) joined.append(separator_);
    joined.append(entry);
  }
  return joined;
}
