// Unique-key values of table rows and the matching of an incoming container
// list to the rows by them: the steps both list merges of CTableViewModel
// share. Nothing here touches a model; any thread may call it on containers
// it may read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "halvex/container/container.h"

struct HLV_LIST;

// A row's unique-key value: the text of a string key (type 7, UTF-8, an
// absent text reads as ""), the number of any other key. Two containers are
// the same record when their values are equal (texts case-sensitively).
using CRowKey = std::variant<int64_t, std::string>;
using CRowKeyMap = std::unordered_map<CRowKey, HLV_CONTAINER*>;
// One row of a snapshot: its value when the snapshot was made, and the row.
struct CRowKeyEntry {
  CRowKey key;
  HLV_CONTAINER* row;
};

// The value by the unique key's type: 7 the text, 1 the unsigned and 0 the
// signed 32-bit value; other types go through the integer getter (types 2 to
// 5 read as small integers, the rest as 0 with the container layer's
// type-mismatch message).
CRowKey viewRowKey(HLV_CONTAINER* container, HLV_CONTAINER_OID uniqueKey);
// Whether the container's value is `key` (the same as comparing viewRowKey,
// without making a copy of the text).
bool viewRowKeyIs(HLV_CONTAINER* container, HLV_CONTAINER_OID uniqueKey, const CRowKey& key);
// Whether rows are told apart by this key on append (types 0, 1 and 7).
bool viewKeyIsIndexed(HLV_CONTAINER_OID uniqueKey);

// Walks the list in order (under its lock) and frees every container whose
// value came earlier in the walk; the first of each value stays. Returns the
// number freed; when it is not 0 the debug output gets
// "Duplicate List Items: <count>".
size_t viewListRemoveDuplicates(HLV_LIST* list, HLV_CONTAINER_OID uniqueKey);

// An incoming container paired with the row of its value.
struct CRowMatch {
  HLV_CONTAINER* row;
  HLV_CONTAINER* incoming;
  CRowKey key;
};
// For each container of the list, in list order, whose value is in `rows`:
// takes the row out of the map and the container out of the list, and
// returns the pair (the caller owns the container). What stays in the map
// are rows whose record is gone; what stays in the list are new records.
std::vector<CRowMatch> viewListTakeMatches(HLV_LIST* list, HLV_CONTAINER_OID uniqueKey,
                                           CRowKeyMap& rows);
