// Job builder of Autodesk Softimage (application id 21): its options record
// (an anonymous record of six strings), its render command over 45 option
// rows and its one choice list, the image sizes (key 2).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

// The options record: strings, declared without names.
constexpr HLV_CONTAINER_OID XSI_JOB_RENDER_PASSES = 0x70000;  // empty: every pass
constexpr HLV_CONTAINER_OID XSI_JOB_IMAGE_SIZE = 0x70001;     // "<default>": the scene's
constexpr HLV_CONTAINER_OID XSI_JOB_LIC_PROCESSING = 0x70002; // "1"
constexpr HLV_CONTAINER_OID XSI_JOB_USE_GPU = 0x70003;        // "true"
constexpr HLV_CONTAINER_OID XSI_JOB_GPU_RENDERER = 0x70004;   // "REDSHIFT"
constexpr HLV_CONTAINER_OID XSI_JOB_GPU_PER_SLICE = 0x70005;  // "1", or "0" for every GPU

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudXSIJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudXSIRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (2: the image sizes), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudXSIOptionList(int key);
