// The per-file halves of the layout table; layout_table.cpp joins them.
#pragma once

#include <span>

#include "tarvelon/layouts/layouts.h"

std::span<const TARVELON_LAYOUT_ENTRY> _tarvelonJobLayouts();
std::span<const TARVELON_LAYOUT_ENTRY> _tarvelonCloudRecordLayouts();
std::span<const TARVELON_LAYOUT_ENTRY> _tarvelonUdmRecordLayouts();
std::span<const TARVELON_LAYOUT_ENTRY> _tarvelonRequestLayouts();

// Declares a named layout from its field list: the static field table, the
// layout and a builder that makes a container of it.
#define TARVELON_NAMED_LAYOUT(var, layoutName, slotCount, fieldList)                   \
  static const HLV_CONTAINER_FIELD var##Fields[] = {fieldList(TARVELON_FIELD_ROW)};   \
  static const HLV_CONTAINER_LAYOUT var = {layoutName, slotCount, var##Fields,        \
                                           std::size(var##Fields)};
