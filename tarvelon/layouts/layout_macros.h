// Helpers that turn one field list into both the object-id constants of a
// layout header and the static field table of its builder.
//
// A field list is an X-macro whose rows are
//   X(CONSTANT, object id, declared name or nullptr, declaration flags)
#pragma once

#include "halvex/container/container.h"

// Declaration flags the table layer reads: 16 marks the key column, 64 an
// indexed column.
constexpr uint32_t TARVELON_FIELD_KEY = 16;
constexpr uint32_t TARVELON_FIELD_INDEX = 64;

#define TARVELON_OID_CONSTANT(constant, oid, name, flags) \
  constexpr HLV_CONTAINER_OID constant = (oid);
#define TARVELON_FIELD_ROW(constant, oid, name, flags) {(oid), (name), (flags)},
