/*
 * Keeps a table of queue names and a bit mask of enabled queues, and answers lookups and fills a
 * combo box from them. Bit i of the mask belongs to name slot i, and a higher index ranks higher.
 * The names are guarded by g_namesMutex; the mask is atomic and read once per query.
 */
#include "tarvelon-ui/render/render_queue.h"

#include <QComboBox>
#include <QIcon>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>
#include <cstring>

#include "halvex/container/container.h"

std::atomic<uint32_t> g_renderQueueMask{0};

namespace {

constexpr uint32_t kQueueBits = (1u << UI_RENDER_QUEUE_COUNT) - 1;

QMutex g_namesMutex;
RENDER_QUEUE_NAMES g_names{};

QString slotName(uint32_t index) {
  const char* slot = g_names.name[index];
  // The length is bounded because a loaded slot may fill all its bytes without a terminating zero.
  return QString::fromUtf8(slot, static_cast<int>(strnlen(slot, UI_RENDER_QUEUE_NAME_BYTES)));
}

bool enabled(uint32_t mask, uint32_t index) { return (mask >> index) & 1u; }

uint32_t enabledMask() { return g_renderQueueMask.load() & kQueueBits; }

}  // namespace

void uiRenderQueueNamesLoad(HLV_CONTAINER* container, uint32_t oid) {
  QMutexLocker lock(&g_namesMutex);
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(container, oid, &length);
  // The table is copied as raw bytes, so only an exact size match is accepted; otherwise slots
  // become "PRIORITY 00", "PRIORITY 01" and so on.
  if (bytes && length == sizeof g_names) {
    std::memcpy(&g_names, bytes, sizeof g_names);
    return;
  }
  for (uint32_t i = 0; i < UI_RENDER_QUEUE_COUNT; ++i)
    std::snprintf(g_names.name[i], UI_RENDER_QUEUE_NAME_BYTES, "PRIORITY %02u", i);
}

void uiRenderQueueNamesStore(HLV_CONTAINER* container, uint32_t oid) {
  QMutexLocker lock(&g_namesMutex);
  hlvContainerBinarySet(container, oid, &g_names, sizeof g_names);
}

QString uiRenderQueueName(uint32_t index) {
  if (index >= UI_RENDER_QUEUE_COUNT) return QString();
  QMutexLocker lock(&g_namesMutex);
  return slotName(index);
}

uint32_t uiRenderQueueIndex(const QString& name) {
  QMutexLocker lock(&g_namesMutex);
  for (uint32_t i = 0; i < UI_RENDER_QUEUE_COUNT; ++i)
    if (slotName(i) == name) return i;
  return 0;
}

uint32_t uiRenderQueueHighest() {
  uint32_t mask = enabledMask();
  for (uint32_t i = UI_RENDER_QUEUE_COUNT; i-- > 0;)
    if (enabled(mask, i)) return i;
  return 0;
}

QStringList uiRenderQueueEnabledNames() {
  uint32_t mask = enabledMask();
  QStringList names;
  for (uint32_t i = UI_RENDER_QUEUE_COUNT; i-- > 0;)
    if (enabled(mask, i)) names.append(uiRenderQueueName(i));
  return names;
}

int uiRenderQueueFillCombo(QComboBox* box) {
  uint32_t mask = enabledMask();
  if (!box || mask == 0) return -1;
  int highest = -1;
  for (uint32_t i = 0; i < UI_RENDER_QUEUE_COUNT; ++i) {
    if (!enabled(mask, i)) continue;
    // The queue index travels as item data because positions skip disabled queues: mask 0b101
    // gives positions 0 and 1 with data 0 and 2.
    box->addItem(QIcon(), uiRenderQueueName(i), QVariant(i));
    highest = static_cast<int>(i);
  }
  box->setCurrentIndex(box->count() - 1);
  return highest;
}
