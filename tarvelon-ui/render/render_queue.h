// The farm's render queues (priority levels 0 to 24): their names and the
// mask of the queues the signed-in user may use. One of each per process,
// loaded from the service's answers (sign-in, queue status) by their callers,
// which name the object ids.
//
// Threads: every function may be called from any thread. The names table is
// guarded by its own mutex; the mask is an atomic word.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <cstdint>

struct HLV_CONTAINER;
class QComboBox;

constexpr uint32_t UI_RENDER_QUEUE_COUNT = 25;
constexpr size_t UI_RENDER_QUEUE_NAME_BYTES = 32;

// The wire form of the names: 25 slots of 32 bytes, slot i the NUL-terminated
// UTF-8 name of queue i (at most 31 bytes), exchanged as one 800-byte binary
// object with nothing else around it.
struct RENDER_QUEUE_NAMES {
  char name[UI_RENDER_QUEUE_COUNT][UI_RENDER_QUEUE_NAME_BYTES];
};
static_assert(sizeof(RENDER_QUEUE_NAMES) == 800);

// Bit i set: queue i is enabled for the user. Only bits 0 to 24 count. Zero
// until the session set-up writes it; workers and dialogs read it.
extern std::atomic<uint32_t> g_renderQueueMask;

// The names become a copy of the binary object of that id when it is exactly
// 800 bytes long; otherwise "PRIORITY 00" to "PRIORITY 24".
void uiRenderQueueNamesLoad(HLV_CONTAINER* container, uint32_t oid);
// Sets that id to the 800 bytes of the names.
void uiRenderQueueNamesStore(HLV_CONTAINER* container, uint32_t oid);
// The name of a queue (up to its slot's first NUL, never past its 32 bytes);
// empty above 24.
QString uiRenderQueueName(uint32_t index);
// The first queue whose name equals the text exactly; 0 when none does.
uint32_t uiRenderQueueIndex(const QString& name);
// The highest enabled queue; 0 when none is enabled.
uint32_t uiRenderQueueHighest();
// The names of the enabled queues, highest index first.
QStringList uiRenderQueueEnabledNames();
// Appends one item per enabled queue from 0 up (empty icon, its name, its
// index as unsigned item data), makes the last one current and returns the
// highest enabled index; -1 with the box untouched when no queue is enabled.
int uiRenderQueueFillCombo(QComboBox* box);
