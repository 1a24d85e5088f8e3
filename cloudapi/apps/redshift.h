// Job builder of Redshift (application id 32): its options record
// "REDSHIFT JOB" of five named strings, its render command over 44 option
// rows and its one choice list, the image formats (key 0). A Redshift job
// names no scene: its SceneFile is "None" and the line names the project.
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

constexpr HLV_CONTAINER_OID REDSHIFT_JOB_NONE = 0x70000;  // always "None"
constexpr HLV_CONTAINER_OID REDSHIFT_JOB_IMAGE_FORMAT = 0x70001;
constexpr HLV_CONTAINER_OID REDSHIFT_JOB_IMAGE_WIDTH = 0x70002;
constexpr HLV_CONTAINER_OID REDSHIFT_JOB_IMAGE_HEIGHT = 0x70003;
constexpr HLV_CONTAINER_OID REDSHIFT_JOB_AUTO_DETECT = 0x70004;  // "TRUE" or "FALSE"

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudRedshiftJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudRedshiftRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0: the image formats), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudRedshiftOptionList(int key);
