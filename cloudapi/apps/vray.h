// Job builder of V-Ray Standalone (application id 18): its options record
// of seventeen unnamed strings, its render command over 55 option rows and
// its choice lists: the image formats (key 0), the render engines (1), the
// verbosity levels (3), the display sRGB values (4) and the progress
// displays (5).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

constexpr HLV_CONTAINER_OID VRAY_JOB_IMAGE_PREFIX = 0x70000;
constexpr HLV_CONTAINER_OID VRAY_JOB_CONFIG_FILE = 0x70001;
constexpr HLV_CONTAINER_OID VRAY_JOB_INCLUDE_PATHS = 0x70002;
constexpr HLV_CONTAINER_OID VRAY_JOB_RENDER_ENGINE = 0x70003;
constexpr HLV_CONTAINER_OID VRAY_JOB_RT_NOISE = 0x70004;
constexpr HLV_CONTAINER_OID VRAY_JOB_RT_TIMEOUT = 0x70005;
constexpr HLV_CONTAINER_OID VRAY_JOB_RT_MAX_PATHS = 0x70006;  // kept in the record, never on the line
constexpr HLV_CONTAINER_OID VRAY_JOB_VERBOSE = 0x70007;
constexpr HLV_CONTAINER_OID VRAY_JOB_DISPLAY_SRGB = 0x70008;
constexpr HLV_CONTAINER_OID VRAY_JOB_DISPLAY_LUT = 0x70009;     // "true"
constexpr HLV_CONTAINER_OID VRAY_JOB_DISPLAY_ASPECT = 0x7000a;  // "true"
constexpr HLV_CONTAINER_OID VRAY_JOB_IMAGE_WIDTH = 0x7000b;
constexpr HLV_CONTAINER_OID VRAY_JOB_IMAGE_HEIGHT = 0x7000c;
constexpr HLV_CONTAINER_OID VRAY_JOB_REGION = 0x7000d;
constexpr HLV_CONTAINER_OID VRAY_JOB_IGNORE_REGION = 0x7000e;  // "true"
constexpr HLV_CONTAINER_OID VRAY_JOB_SHOW_PROGRESS = 0x7000f;
constexpr HLV_CONTAINER_OID VRAY_JOB_IMAGE_FORMAT = 0x70010;

// The job's Flags bit of a render on GPUs (the two GPU engines).
constexpr uint32_t VRAY_JOB_FLAG_GPU = 0x80000;

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudVrayJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudVrayRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0, 1, 3, 4 or 5), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudVrayOptionList(int key);
