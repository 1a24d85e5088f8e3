/*
 * Holds one process-wide list of pool containers and answers name and member queries from it. A
 * load swaps the list under g_poolMutex; the queries take the same mutex, walk the list through
 * forEachPoolLocked and gather text in a CStrList, which joined turns into a QString.
 */
#include "tarvelon-ui/render/render_pools.h"

#include <QMutex>
#include <QMutexLocker>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/strlist.h"
#include "tarvelon/layouts/answer_records.h"

namespace {

QMutex g_poolMutex;
HLV_LIST* g_pools = nullptr;

const char* poolText(HLV_CONTAINER* pool, uint32_t oid) {
  return hlvContainerInternalGetStr(pool, oid);
}

// Calls visit(pool) for each pool; the caller holds the pool mutex.
template <typename Visit>
void forEachPoolLocked(Visit visit) {
  // A visitor has no way to end the walk early; one that wants a single pool must ignore the rest
  // itself.
  HLV_LIST_POS position = nullptr;
  if (!hlvListLock(g_pools)) return;
  while (void* item = hlvListNext(g_pools, &position)) visit(static_cast<HLV_CONTAINER*>(item));
  hlvListUnlock(g_pools);
}

QString joined(CStrList& list) { return QString::fromUtf8(list.join()); }

bool servesApplication(HLV_CONTAINER* pool, uint32_t applicationId) {
  CStrList applications(poolText(pool, RENDER_POOL_APPLICATIONS));
  // No entries means no restriction. Otherwise the id is looked up as decimal text, so 12 is
  // sought as "12".
  return applications.count() == 0 ||
         applications.contains(std::to_string(applicationId).c_str());
}

void addName(CStrList& names, HLV_CONTAINER* pool) {
  const char* name = poolText(pool, RENDER_POOL_NAME);
  if (name && *name) names.add(name);
}

}  // namespace

void uiRenderPoolListLoad(HLV_CONTAINER* container, uint32_t oid) {
  QMutexLocker lock(&g_poolMutex);
  HLV_LIST* loaded = hlvContainerBinaryTableGet(container, oid);
  if (!loaded) return;
  // Runs under the mutex, so no query or copy is reading the old list. A pointer obtained earlier
  // from uiRenderPoolList dangles from here on.
  hlvContainerListDestroy(g_pools);
  g_pools = loaded;
}

HLV_LIST* uiRenderPoolList() { return g_pools; }

HLV_LIST* uiRenderPoolListCopy() {
  QMutexLocker lock(&g_poolMutex);
  if (!g_pools) return nullptr;
  HLV_LIST* copy = hlvContainerListCreate();
  hlvContainerListCopy(copy, g_pools, HLV_LIST_COPY_DUPLICATE);
  return copy;
}

QString uiRenderPoolNames() {
  CStrList names;
  QMutexLocker lock(&g_poolMutex);
  forEachPoolLocked([&](HLV_CONTAINER* pool) { addName(names, pool); });
  return joined(names);
}

QString uiRenderPoolNamesForApp(uint32_t applicationId) {
  CStrList names;
  {
    // The mutex is released at the end of this block, so a load may come before the fallback,
    // which then names the pools of the new list.
    QMutexLocker lock(&g_poolMutex);
    forEachPoolLocked([&](HLV_CONTAINER* pool) {
      if (servesApplication(pool, applicationId)) addName(names, pool);
    });
  }
  // The mutex is not recursive: uiRenderPoolNames takes it again.
  if (names.count() == 0) names.add(uiRenderPoolNames().toUtf8().constData());
  return joined(names);
}

QString uiRenderPoolMembers(const QString& poolName) {
  CStrList members;
  QByteArray wanted = poolName.toUtf8();
  bool found = false;
  QMutexLocker lock(&g_poolMutex);
  forEachPoolLocked([&](HLV_CONTAINER* pool) {
    const char* name = poolText(pool, RENDER_POOL_NAME);
    // Once found is set, later pools of the same name are passed over, even if the first has no
    // members.
    if (found || !name || wanted != name) return;
    found = true;
    members.add(poolText(pool, RENDER_POOL_MEMBERS));
  });
  return joined(members);
}
