// Job builder of Maxwell Render (application id 16): its options record (an
// anonymous record of twelve strings), its render command over 48 option
// rows. Maxwell has no choice lists.
#pragma once

#include "halvex/container/container.h"

class CStore;

// The options record: strings, declared without names.
constexpr HLV_CONTAINER_OID MAXWELL_JOB_CAMERA = 0x70000;
constexpr HLV_CONTAINER_OID MAXWELL_JOB_RENDER_TIME = 0x70001;      // minutes
constexpr HLV_CONTAINER_OID MAXWELL_JOB_IMAGE_FILENAME = 0x70002;
constexpr HLV_CONTAINER_OID MAXWELL_JOB_MXI_OUTPUT = 0x70003;       // "true"
constexpr HLV_CONTAINER_OID MAXWELL_JOB_SAMPLING_LEVEL = 0x70004;
constexpr HLV_CONTAINER_OID MAXWELL_JOB_SINGLE_FRAME = 0x70005;     // "true"; read back only
constexpr HLV_CONTAINER_OID MAXWELL_JOB_IMAGE_SIZE = 0x70006;       // "wxh"
constexpr HLV_CONTAINER_OID MAXWELL_JOB_PROXY_IMAGE = 0x70007;      // "true"
constexpr HLV_CONTAINER_OID MAXWELL_JOB_PROXY_RESOLUTION = 0x70008; // "wxh"
constexpr HLV_CONTAINER_OID MAXWELL_JOB_COOPERATIVE = 0x70009;      // "true"
constexpr HLV_CONTAINER_OID MAXWELL_JOB_COOP_NODES = 0x7000A;       // read back only
constexpr HLV_CONTAINER_OID MAXWELL_JOB_MERGED_LEVEL = 0x7000B;     // read back only

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudMaxwellJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudMaxwellRenderCommand(HLV_CONTAINER* job, CStore* store);
