// The studio's render pools: groups of render nodes that serve some or all
// 3D applications, kept as one process-wide container list loaded from the
// service's answers (sign-in) by their callers, which name the object id.
//
// Pool containers carry (tarvelon/layouts/answer_records.h):
//   RENDER_POOL_NAME          pool name
//   RENDER_POOL_MEMBERS       node names, comma separated
//   RENDER_POOL_APPLICATIONS  application ids served, comma-separated
//                             decimal numbers; empty or missing = every
//                             application
//
// Name and member answers are comma-joined lists of trimmed tokens in which
// a token equal (letter case ignored) to an earlier one is dropped; empty
// when there is none.
//
// Threads: every function may be called from any thread; the list pointer
// and every walk over the list are guarded by the pool mutex (with the
// list's own iteration lock inside it). A load frees the list it replaces,
// so uiRenderPoolList's pointer is only for the thread that loads (the GUI
// thread); other threads take uiRenderPoolListCopy.
#pragma once

#include <QString>
#include <cstdint>

struct HLV_CONTAINER;
struct HLV_LIST;

// Reads the container table of that id as the new pool list (the old one is
// destroyed with its containers); without a table the old list stays.
void uiRenderPoolListLoad(HLV_CONTAINER* container, uint32_t oid);
// The current list (null before the first load), read without the mutex.
HLV_LIST* uiRenderPoolList();
// A new container list of duplicates of the pools, taken under the pool
// mutex; the caller destroys it (hlvContainerListDestroy). Null before the
// first load.
HLV_LIST* uiRenderPoolListCopy();
// The names of all pools (pools without a name skipped).
QString uiRenderPoolNames();
// The names of the pools that serve the application; the names of all pools
// when none does.
QString uiRenderPoolNamesForApp(uint32_t applicationId);
// The member list of the first pool whose name equals the text exactly.
QString uiRenderPoolMembers(const QString& poolName);
