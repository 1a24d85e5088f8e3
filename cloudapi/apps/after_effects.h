// Job builder of Adobe After Effects (application id 8): its options record
// "AE JOB" of seven named strings and its render command over 48 option
// rows. After Effects has no choice lists.
#pragma once

#include "halvex/container/container.h"

class CStore;

constexpr HLV_CONTAINER_OID AE_JOB_OUTPUT_FILENAME = 0x70000;
constexpr HLV_CONTAINER_OID AE_JOB_COMP_NAME = 0x70001;
constexpr HLV_CONTAINER_OID AE_JOB_RENDER_QUEUE_INDEX = 0x70002;
constexpr HLV_CONTAINER_OID AE_JOB_OSX_USERNAME = 0x70003;
constexpr HLV_CONTAINER_OID AE_JOB_RS_TEMPLATE = 0x70004;
constexpr HLV_CONTAINER_OID AE_JOB_OM_TEMPLATE = 0x70005;
constexpr HLV_CONTAINER_OID AE_JOB_VIDEO_FILE_GEN = 0x70006;  // "true": one video file

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudAEJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudAERenderCommand(HLV_CONTAINER* job, CStore* store);
