// Display names of the service's state and kind enumerations. Every
// function returns a static text: the value's name, a decimal placeholder
// for a value inside the enumeration's range that has no known name, and
// the enumeration's own "unknown" text ("?", "??" or "???") outside it.
#pragma once

#include <cstdint>

const char* jobStateName(uint32_t state);            // JOB_STATE 0..19
const char* jobSyncStateName(uint32_t state);        // JOB_SYNC_STATE 0..12
const char* sliceStateName(uint32_t state);          // SLICE_STATE 0..9
const char* renderStateName(uint32_t state);         // RENDER_STATE 0..13
const char* completionStatusName(uint32_t status);   // 1..19
const char* jobEventTypeName(uint32_t type);         // JOB_EVENT_TYPE 0..30
const char* deliveryMethodName(uint32_t method);     // DELIVERY_METHOD 0..9
const char* deliveryMethodKey(uint32_t method);      // the same, as option keys
const char* leaseTypeName(uint32_t type);            // LEASE_TYPE
const char* renderFarmStateName(uint32_t state);     // RENDER_FARM_STATE 1..6
const char* benchmarkTypeName(uint32_t type);        // BENCHMARK_TYPE 1..23
const char* gpuRendererName(uint32_t renderer);      // GPU_RENDERER 0..13
const char* rendererName(uint32_t renderer);         // RENDERER_TYPE 1..11
const char* analysisStateName(uint32_t state);       // ANALYSIS_STATE 1..7
const char* eventLevelName(uint32_t level);          // CLOUD_EVENT_LEVEL 0..4
const char* activityTypeName(uint32_t type);         // USER_ACTIVITY_TYPE 0..20
const char* activityLevelName(uint32_t level);       // USER_ACTIVITY_LEVEL 0..1
const char* tqErrorName(uint32_t result);            // TARVELON_TQ_ERROR 1..6
const char* pluginStateName(uint32_t state);         // PLUGIN_INSTALL_STATE 0..3
const char* syncStateName(uint32_t state);           // SYNC_STATE 0..5
const char* syncTransferStateName(uint32_t state);   // SYNC_TRANSFER_STATE 0..7
const char* nodeStateName(uint32_t state);           // NODE_STATE 0..9
const char* nodeHealthName(uint32_t health);         // NODE_HEALTH 0..4
const char* resourceTypeName(uint32_t kind);         // RESOURCE_TYPE 0..1
const char* transferSessionStateName(uint32_t state);  // 1..3
const char* ftpProfileTypeName(uint32_t type);       // FTP_PROFILE_TYPE 1..4
const char* xportTypeName(uint32_t type);            // XPORT_TYPE 0..5
const char* transferTypeName(uint32_t type);         // TRANSFER_TYPE 0..6
const char* udmStateName(uint32_t state);            // UDM_TRANSFER_STATE 0..20
const char* udmAdmissionReasonName(uint32_t reason);  // UDM_ADMISSION_REASON 0..8
const char* udmTransferTypeName(uint32_t type);      // UDM_TRANSFER_TYPE 0..7
const char* udmSyncOpName(uint32_t op);              // UDM_SYNC_OP 0..14
const char* asperaChecksumName(uint32_t checksum);   // ASPERA_CHECKSUM 0..5
const char* asperaCipherName(uint32_t cipher);       // ASPERA_CIPHER 0..3
const char* asperaPolicyName(uint32_t policy);       // ASPERA_POLICY 0..3
