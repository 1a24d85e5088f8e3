/*
 * Joins the four per-file lists of layouts into one table and answers lookups by layout name or by
 * builder. The table is built on the first call of any of the three public functions and stays
 * unchanged afterwards, so they share one copy and the pointers they return remain valid. Both
 * lookups are linear scans that return the first match, or null.
 */
#include <cstring>
#include <vector>

#include "tarvelon/layouts/layouts_internal.h"

namespace {

const std::vector<TARVELON_LAYOUT_ENTRY>& allLayouts() {
  // A function-local static is built on first use, once, even when several threads call at the
  // same time. It also spares callers in other source files from depending on the initialization
  // order of globals.
  static const std::vector<TARVELON_LAYOUT_ENTRY> all = [] {
    std::vector<TARVELON_LAYOUT_ENTRY> joined;
    // The order of the four calls is the order of the table: job layouts, cloud records, UDM
    // records, requests. The spans are cheap to copy, and the insert copies the entries, whose
    // pointers still lead to the original layouts.
    for (auto part : {_tarvelonJobLayouts(), _tarvelonCloudRecordLayouts(),
                      _tarvelonUdmRecordLayouts(), _tarvelonRequestLayouts()})
      joined.insert(joined.end(), part.begin(), part.end());
    return joined;
  }();
  return all;
}

}  // namespace

// The span views the shared vector without copying it, which holds good because nothing changes
// the vector after it is built.
std::span<const TARVELON_LAYOUT_ENTRY> tarvelonLayoutTable() { return allLayouts(); }

// Matches the whole name, case included. Anonymous layouts have a null name and are skipped before
// strcmp, which must not be given a null pointer; they can be found by builder instead.
const TARVELON_LAYOUT_ENTRY* tarvelonLayoutFind(const char* layoutName) {
  if (!layoutName) return nullptr;
  for (const auto& entry : allLayouts())
    if (entry.layout->name && std::strcmp(entry.layout->name, layoutName) == 0) return &entry;
  return nullptr;
}

// Compares function addresses, so it works for named and anonymous layouts alike:
// tarvelonContainerHeartbeat leads to its entry although that layout has no name.
const TARVELON_LAYOUT_ENTRY* tarvelonLayoutFindBuilder(HLV_CONTAINER_BUILDER builder) {
  if (!builder) return nullptr;
  for (const auto& entry : allLayouts())
    if (entry.builder == builder) return &entry;
  return nullptr;
}
