// The pieces of the frame's state that only zqvCloudInit puts in place.
// Internal to the cloud API.
#pragma once

#include <cstdint>

struct HLV_HASH;
struct HLV_LOG;

void _zqvCloudSetClientType(uint32_t clientType);
void _zqvCloudSetDirectoryLogin(uint32_t mark);
// The upload list, the UI event list, the job-profile cache and the
// heartbeat list, in that order.
void _zqvCloudCreateLists();
void _zqvCloudSetEventNotifyTable(HLV_HASH* table);
// Installs the log observer and registers the channels.
void _zqvCloudInstallLog(HLV_LOG* log);
// The event-notification table's entries (events.cpp); tests add one with
// _zqvCloudEventNotifyAdd.
HLV_HASH* _zqvCloudEventNotifyCreate();
// Adds an entry (the key is copied); 1, or 0 before zqvCloudInit.
int _zqvCloudEventNotifyAdd(const char* key, void (*callback)(const char*, uint64_t, uint64_t,
                                                              uint64_t, uint64_t),
                            uint64_t value1, uint64_t value2, uint64_t value3);
