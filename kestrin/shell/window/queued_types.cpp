#include "kestrin/shell/window/queued_types.h"

#include <sys/types.h>

#include "tarvelon/names/names.h"
#include "tarvelon/protocol/status.h"

void shellRegisterQueuedTypes() {
  qRegisterMetaType<HLV_CONTAINER*>("HLV_CONTAINER*");
  qRegisterMetaType<HLV_SSL*>("HLV_SSL*");
  qRegisterMetaType<HLV_LIST*>("HLV_LIST*");
  qRegisterMetaType<HLV_IMG_LIST*>("HLV_IMG_LIST*");
  qRegisterMetaType<ZQV_CLOUD_STATUS>("ZQV_CLOUD_STATUS");
  qRegisterMetaType<TARVELON_TQ_ERROR>("TARVELON_TQ_ERROR");
  qRegisterMetaType<CLOUD_JOB_PROFILE_CMD>("CLOUD_JOB_PROFILE_CMD");
  qRegisterMetaType<u_int>("u_int");
  qRegisterMetaType<unsigned long long>("UINT64");
}
