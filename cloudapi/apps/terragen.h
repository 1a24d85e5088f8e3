// Job builder of Terragen (application id 14): its options record (an
// anonymous record of seven strings), its render command over 46 option
// rows and its one choice list, the image formats (key 0).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

// The options record: strings, declared without names.
constexpr HLV_CONTAINER_OID TERRAGEN_JOB_RENDER_PROFILE = 0x70000;  // the render node to render
constexpr HLV_CONTAINER_OID TERRAGEN_JOB_OUT_FILENAME = 0x70001;    // output file name prefix
constexpr HLV_CONTAINER_OID TERRAGEN_JOB_OUT_FORMAT = 0x70002;      // image format ("exr")
constexpr HLV_CONTAINER_OID TERRAGEN_JOB_OUT_NUM_DIGITS = 0x70003;  // frame digits, "%u"
constexpr HLV_CONTAINER_OID TERRAGEN_JOB_IMAGE_WIDTH = 0x70004;     // pixels, "%u"
constexpr HLV_CONTAINER_OID TERRAGEN_JOB_IMAGE_HEIGHT = 0x70005;
constexpr HLV_CONTAINER_OID TERRAGEN_JOB_OUT_EX_FRAMES = 0x70006;   // extra output file name prefix

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudTerragenJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudTerragenRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0: the image formats), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudTerragenOptionList(int key);
