// Two requests of the project upload task: reporting a job's new state, and
// asking for the synchronisation status of a job's project with patient
// retries while the server prepares it. Both run on the caller's thread with
// a connection handle of their own (result forms: requests.h).
#pragma once

#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;

// The state a job enters when its upload is done and it joins the render queue.
constexpr uint32_t ZQV_CLOUD_JOB_STATE_RENDER_QUEUE = 9;

// 255: QID 0x70024, the new state (a JOB_STATE value) 0x10025; the answer's
// status is not looked at. Entering ZQV_CLOUD_JOB_STATE_RENDER_QUEUE also
// posts one UI event (type 9, title "Render Queue", number 0, text "Upload
// completed successfully. Adding to render queue", the QID and the display
// name). 1 when the request was sent; 3 for a null host or no connection.
ZQV_CLOUD_STATUS zqvCloudReportJobState(const char* host, uint32_t port, const char* qid,
                                        const char* displayName, uint32_t state);

// 215: the job's JobId 0x70024; the container held in the answer's binary
// 0x60026. Up to setting cloudapi.project_status_attempts (12) attempts, with
// a pause of cloudapi.project_status_pause_ms (15 s, scaled) after each but
// the last. The first container an attempt yields (the caller frees it), or
// null after the last failed attempt.
HLV_CONTAINER* zqvCloudSyncthingProjectStatus(const char* host, uint32_t port, HLV_CONTAINER* job);
