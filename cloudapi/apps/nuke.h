// Job builder of Nuke (application id 23): its options record "NUKE JOB" of
// one named string, the Write nodes to render, and its render command over
// 40 option rows. Nuke has no choice lists.
#pragma once

#include "halvex/container/container.h"

class CStore;

constexpr HLV_CONTAINER_OID NUKE_JOB_WRITE_NODES = 0x70000;  // names as typed; empty: all nodes

// A new, empty "NUKE JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudNukeJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudNukeRenderCommand(HLV_CONTAINER* job, CStore* store);
