// String lists.
//
// CStrList: owned strings in an HLV_LIST, kept in the list's own CStore.
// Adding a text splits it at the separator (default ","), trims every token,
// skips empty tokens and, unless duplicates are allowed, tokens the list
// already holds (letter case ignored).
//
// hlvSafeStringSet: a thread-safe set of distinct strings that keeps the order
// of first addition.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "halvex/core/store.h"

struct HLV_LIST;

enum : unsigned {
  HLV_STRLIST_ALLOW_DUPLICATES = 0x1,
  HLV_STRLIST_NO_SPLIT = 0x2,  // the whole (trimmed) text is one token
};

class CStrList {
 public:
  explicit CStrList(unsigned flags = 0, const char* separator = ",");
  // A list holding the tokens of text.
  explicit CStrList(const char* text, unsigned flags = 0, const char* separator = ",");
  ~CStrList();
  CStrList(const CStrList&) = delete;
  CStrList& operator=(const CStrList&) = delete;

  // Adds the tokens of text; returns how many were added (0 for null).
  size_t add(const char* text);
  size_t addSplit(const char* text) { return add(text); }
  // Membership, letter case ignored.
  bool contains(const char* text) const;
  // The index-th string (from 0); null past the end.
  const char* getAt(size_t index) const;
  size_t count() const;
  // Drops every string (their texts stay in the store until it goes).
  void clear();
  // Replaces the flags for later adds.
  void setFlags(unsigned flags) { flags_ = flags; }
  // The strings joined with the separator, owned by store (the list's own
  // when null); null when the list is empty.
  const char* join(CStore* store = nullptr);

 private:
  bool _addToken(const char* token, size_t length);

  HLV_LIST* list_;
  CStore store_;
  unsigned flags_;
  std::string separator_;
};

class hlvSafeStringSet {
 public:
  explicit hlvSafeStringSet(const char* separator = ",");
  hlvSafeStringSet(const hlvSafeStringSet&) = delete;
  hlvSafeStringSet& operator=(const hlvSafeStringSet&) = delete;

  // Adds each trimmed, non-empty token of text not yet held (exact match);
  // returns how many were added.
  size_t add(const char* text);
  bool contains(const char* text) const;
  size_t count() const;
  // The entries joined with the separator in order of first addition.
  std::string join() const;

 private:
  mutable std::mutex mutex_;
  std::string separator_;
  std::vector<std::string> ordered_;
  std::unordered_set<std::string> members_;
};
