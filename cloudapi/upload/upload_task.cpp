#include "cloudapi/upload/upload_manager.h"
#include "cloudapi/upload/upload_task.h"

void* zqvCloudUploadTask(void* entry) {
  hlvContainerFree(static_cast<HLV_CONTAINER*>(entry));
  _zqvCloudUploadTaskCounted(false);
  return nullptr;
}
