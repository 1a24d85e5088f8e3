#include "halvex/core/thread.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "halvex/core/log.h"
#include "halvex/core/stop.h"

struct HLV_THREAD {
  pthread_t id;
  std::string name;
};

namespace {

constexpr size_t kSystemNameLength = 15;

thread_local std::string t_threadName;

struct StartBlock {
  std::string name;
  HLV_THREAD_PROC procedure;
  void* argument;
  bool counted;  // detached: in the census of stop.h while it runs
};

void* threadMain(void* raw) {
  std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(raw));
  t_threadName = start->name;
  std::string systemName = start->name.substr(0, kSystemNameLength);
  pthread_setname_np(pthread_self(), systemName.c_str());
  HLV_THREAD_PROC procedure = start->procedure;
  void* argument = start->argument;
  const bool counted = start->counted;
  const std::string name = start->name;
  start.reset();
  void* result = procedure(argument);
  if (counted) _hlvThreadCensusLeave(name.c_str());
  return result;
}

int launch(pthread_t* id, const char* name, bool detached, size_t stackSize,
           HLV_THREAD_PROC procedure, void* argument) {
  if (!procedure) {
    hlvLogError("thread %s has no procedure\n", name ? name : "");
    return EINVAL;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize) pthread_attr_setstacksize(&attr, stackSize);
  auto* start = new StartBlock{name ? name : "", procedure, argument, detached};
  // Counted before it runs, so that a wait right after the start sees it.
  if (detached) _hlvThreadCensusEnter(start->name.c_str());
  int rc = pthread_create(id, &attr, threadMain, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    if (detached) _hlvThreadCensusLeave(start->name.c_str());
    delete start;
    hlvLogError("thread %s cannot start: %s\n", name ? name : "", std::strerror(rc));
  }
  return rc;
}

}  // namespace

int hlvThreadStart(const char* name, HLV_THREAD_PROC procedure, void* argument) {
  pthread_t id;
  return launch(&id, name, true, 0, procedure, argument);
}

int hlvThreadCreate(HLV_THREAD** thread, const char* name, const HLV_THREAD_ATTR* attributes,
                    HLV_THREAD_PROC procedure, void* argument) {
  if (!thread) return EINVAL;
  *thread = nullptr;
  auto handle = std::make_unique<HLV_THREAD>();
  handle->name = name ? name : "";
  int rc = launch(&handle->id, name, false, attributes ? attributes->stackSize : 0, procedure,
                  argument);
  if (rc == 0) *thread = handle.release();
  return rc;
}

int hlvThreadJoin(HLV_THREAD* thread, void** result) {
  if (!thread) return EINVAL;
  void* value = nullptr;
  int rc = pthread_join(thread->id, &value);
  if (rc != 0) {
    hlvLogError("thread %s cannot be joined: %s\n", thread->name.c_str(), std::strerror(rc));
    return rc;
  }
  if (result) *result = value;
  delete thread;
  return 0;
}

const char* hlvThreadCurrentName() { return t_threadName.c_str(); }
