// Filter terms of a container table: which rows a set of (object, value)
// terms lets through. Any thread may evaluate terms on a container it may
// read.
#pragma once

#include <QVariant>
#include <vector>

#include "halvex/container/container.h"

struct CViewFilterTerm {
  HLV_CONTAINER_OID key = 0;
  QVariant value;
  bool enabled = false;
};

// The owner's own comparison of one term: returns true when it decided the
// term, writing the decision through `matched` (false before the call);
// false lets the model compare by the key's type.
typedef bool (*ViewFilterCallback)(bool* matched, HLV_CONTAINER* row, HLV_CONTAINER_OID key,
                                   QVariant value, void* user);

// Whether the row is shown: when no term is enabled, or when every enabled
// term matches. Without a decision of the callback a term compares by its
// key's type: 7 the row's text contains the value (both lower-cased); 0, 1,
// 10 and 8 the value equals the term's as int, unsigned int, 64-bit integer
// or double; any other type never matches.
bool viewFilterRowShown(HLV_CONTAINER* row, const std::vector<CViewFilterTerm>& terms,
                        ViewFilterCallback callback, void* user);
