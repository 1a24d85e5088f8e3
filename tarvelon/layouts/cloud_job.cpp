/*
 * Defines the job record's layout, creates records from it with one field preset, and lists the
 * layout with its creator for lookup.
 */
#include <iterator>

#include "halvex/core/log.h"
#include "tarvelon/layouts/layouts_internal.h"

TARVELON_NAMED_LAYOUT(kCloudJob, "CLOUD_JOB", CLOUD_JOB_SLOT_COUNT, TARVELON_CLOUD_JOB_FIELDS)

HLV_CONTAINER* tarvelonContainerCloudJob() {
  HLV_CONTAINER* job = hlvContainerCreateLayout(&kCloudJob);
  // A record whose preset fails is freed, so callers get either a complete record, which they own,
  // or null.
  if (job && !hlvContainerSet(job, CLOUD_JOB_PRESET_C6, 1u)) {
    hlvLogError("tarvelonContainerCloudJob: presetting 0x%x failed", CLOUD_JOB_PRESET_C6);
    hlvContainerFree(job);
    return nullptr;
  }
  return job;
}

std::span<const TARVELON_LAYOUT_ENTRY> _tarvelonJobLayouts() {
  static const TARVELON_LAYOUT_ENTRY entries[] = {
      {"tarvelonContainerCloudJob", tarvelonContainerCloudJob, &kCloudJob},
  };
  return entries;
}
