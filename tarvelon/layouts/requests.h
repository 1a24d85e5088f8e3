// Anonymous request and answer layouts: containers without a layout name
// whose objects are known by id only. Each builder returns a new container
// owned by the caller (free it with hlvContainerFree), or null.
#pragma once

#include "halvex/container/container.h"

// The general request record (48 slots) that most service requests fill.
HLV_CONTAINER* tarvelonContainerRequest();
// Connection and login record (98 slots): the login request, the sign-in
// answer, the stored login and the demo-account request.
HLV_CONTAINER* tarvelonContainerConnection();
HLV_CONTAINER* tarvelonContainerEventNotify();           // 10 slots, UI events
HLV_CONTAINER* tarvelonContainerFileCatalystBandwidth();  // 9 slots
HLV_CONTAINER* tarvelonContainerFileChunk();              // 4 slots
HLV_CONTAINER* tarvelonContainerFtpProfile();             // 8 slots
HLV_CONTAINER* tarvelonContainerFtpTest();                // 30 slots, message 311
HLV_CONTAINER* tarvelonContainerHeartbeat();              // 10 slots
HLV_CONTAINER* tarvelonContainerJobProfileRequest();      // 8 slots, message 299
HLV_CONTAINER* tarvelonContainerJobSearch();              // 54 slots, search criteria
HLV_CONTAINER* tarvelonContainerJobSearchRequest();       // 11 slots, message 497
HLV_CONTAINER* tarvelonContainerJobTransferRequest();     // 31 slots
HLV_CONTAINER* tarvelonContainerOperationRequest();       // 9 slots
HLV_CONTAINER* tarvelonContainerPackEntry();              // 4 slots
HLV_CONTAINER* tarvelonContainerPpiResult();              // 6 slots
HLV_CONTAINER* tarvelonContainerQueueListRequest();       // 59 slots, message 247
HLV_CONTAINER* tarvelonContainerQueueStatusRequest();     // 8 slots
HLV_CONTAINER* tarvelonContainerRateSample();             // 3 slots
HLV_CONTAINER* tarvelonContainerRenderPoolRequest();      // 8 slots
HLV_CONTAINER* tarvelonContainerRequeueRequest();         // 14 slots, messages 523, 524
HLV_CONTAINER* tarvelonContainerRootProjectRequest();     // 9 slots, message 477
HLV_CONTAINER* tarvelonContainerSliceListRequest();       // message 268
HLV_CONTAINER* tarvelonContainerSseInit();                // 4 slots, push registration
HLV_CONTAINER* tarvelonContainerSyncFile();               // 5 slots
HLV_CONTAINER* tarvelonContainerSyncFileList();           // 4 slots
HLV_CONTAINER* tarvelonContainerUdmStats();               // 23 slots
HLV_CONTAINER* tarvelonContainerUdmSyncRequest();         // 17 slots
HLV_CONTAINER* tarvelonContainerUserEvent();              // 15 slots
HLV_CONTAINER* tarvelonContainerUserTransfer();           // 17 slots
